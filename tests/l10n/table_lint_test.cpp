// Mechanical rules over the seven message tables: the form every table shares,
// and each language's own writing conventions (a table of rules by locale).

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "l10n/message_lookup.h"
#include "l10n/message_table.h"

using namespace corvanta::l10n;
using namespace Qt::StringLiterals;

namespace {

// app/l10n in the source tree. __FILE__ may be relative to the build
// directory, the one above the test binary that holds CMakeCache.txt.
QString l10nDir()
{
    QString file = QStringLiteral(__FILE__);
    if (QFileInfo(file).isRelative()) {
        QDir build(QCoreApplication::applicationDirPath());
        // Climbs from the directory of the test binary towards the root. cdUp() fails at the root,
        // which ends the loop when no CMakeCache.txt is found; the path is then wrong and opening
        // the files fails the tests that read them.
        while (!build.exists(u"CMakeCache.txt"_s) && build.cdUp()) { }
        file = build.filePath(file);
    }
    // Two levels up from tests/l10n is the top of the source tree. The closing slash matters,
    // since callers append "data/" or "tools/" directly.
    return QFileInfo(file).absolutePath() + u"/../../app/l10n/"_s;
}

using KeySet = std::set<QString>;

// One table's rows as whole texts; a template's slots read {0}, {1}.
struct Texts {
    QString locale;
    // Holds only the rows the table has, so a gap is a missing key and not an empty text.
    std::map<QString, QString> text;
    // The keys whose messages take arguments; fixedWhere leaves them out.
    KeySet templates;

    // at() throws for a key the table lacks, which ends the running test. The convention checks
    // index rows by name and so need a complete table.
    const QString& operator[](const QString& key) const { return text.at(key); }
    // Goes over templates too, with their slots in the text. Use it for rules that hold for each
    // row, and fixedWhere for the rest.
    KeySet keysWhere(const std::function<bool(const QString& key, const QString& text)>& test) const
    {
        KeySet keys;
        for (const auto& [key, value] : text)
            if (test(key, value))
                keys.insert(key);
        return keys;
    }
    // The same search without the templates, whose first or last characters may belong to a slot.
    KeySet fixedWhere(const std::function<bool(const QString&)>& test) const
    {
        return keysWhere(
            [&](const QString& key, const QString& value) { return !templates.count(key) && test(value); });
    }
};

Texts textsOf(const MessageTable& table)
{
    // Passing the slot names as the arguments turns a template back into readable text: the pieces
    // "vor " and slot 0 come out as "vor {0}".
    const QString slotTexts[] = { u"{0}"_s, u"{1}"_s };
    Texts texts { table.tableLocaleName(), {}, {} };
    const auto keys = messageKeys();
    for (int i = 0; i < int(keys.size()); ++i) {
        // Skipping gaps keeps a partial table from looking like one filled with English.
        if (!table.hasEntry(i))
            continue;
        texts.text[QString(keys[i])] = *table.message(i, slotTexts);
        if (table.argumentCount(i) > 0)
            texts.templates.insert(QString(keys[i]));
    }
    return texts;
}

Texts textsOf(const char* locale)
{
    // An unknown name gives an empty Texts, without even a locale.
    // EachLanguageFollowsItsConventions stops on that before it indexes a row.
    const MessageTable* table = findMessageTable(QString::fromLatin1(locale));
    return table ? textsOf(*table) : Texts {};
}

// Blanks separate the keys, however many there are. The words are read as Latin-1, which is enough
// for keys in plain ASCII.
KeySet keySet(const char* words)
{
    const QStringList list = QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts);
    return KeySet(list.begin(), list.end());
}

// The first set is taken by value and extended, so the caller's own set stays as it was.
KeySet unite(KeySet a, const KeySet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// What actual has beyond expected and lacks of it; empty when they are equal.
std::string difference(const KeySet& actual, const KeySet& expected)
{
    // set_difference needs both ranges sorted in the same order, which std::set guarantees. For
    // actual {a, b} and expected {b, c} the result is "unexpected: a missing: c".
    QStringList extra, missing;
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    QString out;
    if (!extra.isEmpty())
        out += u"unexpected: "_s + extra.join(u' ') + u' ';
    if (!missing.isEmpty())
        out += u"missing: "_s + missing.join(u' ');
    return out.toStdString();
}

// Expects a variable named texts where it is used, and reports its locale. The argument what is
// put after the last << without parentheses, so it may itself be a chain such as a << " not as "
// << b.
#define EXPECT_KEYS(actual, expected, what)                                                                            \
    EXPECT_EQ(difference(actual, expected), "") << qPrintable(texts.locale) << ": " << what

// The keys of the rows in a data file, in file order.
QStringList rowKeys(const QString& locale)
{
    // The data file is read instead of the built-in table because a table is reached by key index
    // and can't tell in which order its rows were written.
    QFile file(l10nDir() + u"data/"_s + locale + u".txt"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    QStringList keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // A comment has to start in the first column. The key is what stands before the first
        // blank; the text after it isn't looked at here.
        if (!line.trimmed().isEmpty() && !line.startsWith(u'#'))
            keys << line.section(u' ', 0, 0);
    }
    return keys;
}

// ---- the simplified to traditional Chinese conversion (app/l10n/tools)

struct Conversion {
    // Simplified to traditional, one UTF-16 unit to one. These are converted wherever they occur
    // outside a word entry.
    QHash<QChar, QChar> chars;
    QHash<QChar, QChar> inWord;  // converted only by a word entry
    std::map<QString, QString> words;
    // Replacements by key, in the order of the file, made after the general conversion.
    QHash<QString, std::vector<std::pair<QString, QString>>> fixes;
    // kept rows are taken over from the simplified table unchanged; own rows have a wording that
    // the conversion doesn't give.
    KeySet kept, own;

    // Both maps count, since a character that needs a word entry is a simplified one too.
    bool isSimplified(QChar c) const { return chars.contains(c) || inWord.contains(c); }
    bool isTraditional(QChar c) const
    {
        // A character can be the target of one pair and the source of another. It then counts as
        // simplified, so that its use in a simplified text isn't reported.
        return (chars.values().contains(c) || inWord.values().contains(c)) && !isSimplified(c);
    }

    QString convert(const QString& key, const QString& simplified) const
    {
        // Checked first, so words, characters and fixes all leave a kept row alone.
        if (kept.count(key))
            return simplified;
        QString out = text(simplified);
        // Each fix works on the converted text and on what the fixes before it left. Its left side
        // is therefore written in the converted form, and the order of a key's fix rows can
        // matter.
        for (const auto& [from, to] : fixes.value(key))
            out.replace(from, to);
        return out;
    }

    // Words, then characters; no per-key fixes. An inWord character met on
    // its own stays as it is and is added to stray.
    QString text(const QString& simplified, QString* stray = nullptr) const
    {
        QString out;
        for (qsizetype at = 0; at < simplified.size();) {
            // The longest word that starts here, else the character alone.
            const std::pair<const QString, QString>* word = nullptr;
            // Every entry is tried and the longest match is kept. With words for AB and ABC, the
            // text ABCD uses the entry for ABC and then goes on at D. Two entries of one length
            // can't both match at one place, as the map holds a word once.
            for (const auto& entry : words)
                if (QStringView(simplified).mid(at).startsWith(entry.first)
                    && (!word || entry.first.size() > word->first.size()))
                    word = &entry;
            if (word) {
                out += word->second;
                // Moves past the whole word, so its characters aren't converted a second time one
                // by one.
                at += word->first.size();
            } else {
                // Tells the caller about a character that should have been covered by a word.
                // checkTraditionalChinese uses this to find words missing from the list.
                if (stray && inWord.contains(simplified[at]))
                    *stray += simplified[at];
                // The second argument is the default: a character without a pair is copied as it
                // is, which covers Latin letters, digits and marks.
                out += chars.value(simplified[at], simplified[at]);
                ++at;
            }
        }
        return out;
    }
};

Conversion readConversion()
{
    Conversion conversion;
    QFile file(l10nDir() + u"tools/zh_tw_conversion.txt"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Fields are separated by blanks, so none of them can contain one.
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (w.isEmpty() || w[0].startsWith(u'#'))
            continue;
        // The two strings are paired by position: the character at i in the first becomes the one
        // at i in the second. Strings of unequal length don't fit this form and end up in the
        // failure branch below.
        if ((w[0] == u"char"_s || w[0] == u"inword"_s) && w.size() == 3 && w[1].size() == w[2].size()) {
            for (qsizetype i = 0; i < w[1].size(); ++i) {
                // Looks in both maps, so a character listed under char and again under inword is
                // reported too. Without this the later pair would win, or the character would have
                // two meanings.
                EXPECT_FALSE(conversion.isSimplified(w[1][i])) << "given twice: " << qPrintable(QString(w[1][i]));
                (w[0] == u"char"_s ? conversion.chars : conversion.inWord).insert(w[1][i], w[2][i]);
            }
        } else if (w[0] == u"word"_s && w.size() == 3) {
            conversion.words[w[1]] = w[2];
        } else if (w[0] == u"fix"_s && w.size() == 4) {
            // Appended, which keeps the fixes of a key in file order for convert().
            conversion.fixes[w[1]].push_back({ w[2], w[3] });
        } else if ((w[0] == u"kept"_s || w[0] == u"own"_s) && w.size() > 1) {
            (w[0] == u"kept"_s ? conversion.kept : conversion.own).insert(w.begin() + 1, w.end());
        } else {
            // A row that can't be read fails the test, but reading goes on, so one run reports all
            // such rows.
            ADD_FAILURE() << "cannot read: " << qPrintable(line);
        }
    }
    return conversion;
}

// ---- Chinese writing conventions (both tables)

struct ChineseConventions {
    KeySet fullWidthCommaRows;  // besides the server-failure and not-logged-in rows
    // These rows are only counted, not named: moving a comma from one row to another goes
    // unnoticed, adding or removing such a row doesn't.
    int asciiCommaRows;
    // Starts with the comma that joins it to the base text, as do the clauses of the other
    // languages.
    QString serverFailure;  // what follows the text of the key less "ServerError"
    QString notLoggedIn;  // the text of notLoggedIn
    QString cannot;  // what joins it to the action
    KeySet blankRows;  // blanks beside Latin words
    // Rows that end in ":" with no blank after it, unlike the English "Create time: ".
    KeySet asciiColonEndRows;
    KeySet fullWidthColonRows;
    KeySet asciiColonRows;  // inside, no blank after it
};

// The rows with the names of the languages. They may hold characters of the other Chinese script,
// so checkSimplifiedChinese leaves them out of its character test.
const char* const kLanguageNames = "en ja ko ru vi zh_CN zh_TW";
// A failure, an ASCII colon and a blank, then the cause.
const KeySet kCauseRows = keySet(
    "getCommissionFailedEmptyResponse getInviteCodeFailedEmptyData getInviteCodeFailedEmptyResponse "
    "getInviteCodeFailedFormatError getInviteCodeFailedMissingFields getKnowledgeDetailFailedEmptyData "
    "getKnowledgeDetailFailedEmptyResponse getKnowledgeDetailFailedFormatError getKnowledgeListFailedEmptyData "
    "getKnowledgeListFailedEmptyResponse getKnowledgeListFailedFormatError getPlanDetailFailedFormatError");

// The 18 "...ServerError" rows are their base row (its closing colon
// dropped) followed by the table's server-failure clause; the 29
// "notLoggedInCannot..." rows go with notLoggedIn. Gives the two key sets.
std::pair<KeySet, KeySet> checkServerAndLoginRows(
    const Texts& texts, const QString& serverFailure, const QString& notLoggedIn)
{
    // The rows are found by the form of their keys, so a new key ending in ServerError comes under
    // the rule by itself.
    const KeySet serverRows
        = texts.keysWhere([](const QString& k, const QString&) { return k.endsWith(u"ServerError"); });
    const KeySet cannotRows
        = texts.keysWhere([](const QString& k, const QString&) { return k.startsWith(u"notLoggedInCannot"); });
    // The counts keep the loops from passing over sets that have shrunk or are empty. Adding such
    // a key means changing the number here.
    EXPECT_EQ(serverRows.size(), 18u);
    EXPECT_EQ(cannotRows.size(), 29u);
    for (const QString& key : serverRows) {
        // "ServerError" has 11 letters, so checkOrderStatusFailedServerError leads to
        // checkOrderStatusFailed. That base row has to exist, or the lookup throws.
        QString base = texts[key.chopped(11)];
        // In zh_TW the base text 檢查訂單狀態失敗: loses its colon, and adding ，服務器返回異常數據 gives the
        // expected row. Only an ASCII colon is dropped; a full-width one would stay and show up as
        // a difference.
        if (base.endsWith(u':'))
            base.chop(1);
        EXPECT_EQ(texts[key], base + serverFailure) << qPrintable(key);
    }
    EXPECT_EQ(texts[u"notLoggedIn"_s], notLoggedIn);
    return { serverRows, cannotRows };
}

void checkChinese(const Texts& texts, const ChineseConventions& c)
{
    const Texts english = textsOf(englishMessageTable());
    // Makes a test for one substring. It looks for the exact character, so the full-width and
    // ASCII forms of a mark are searched for separately.
    const auto contains = [](const char16_t* what) { return [what](const QString& t) { return t.contains(what); }; };

    const auto [serverRows, cannotRows] = checkServerAndLoginRows(texts, c.serverFailure, c.notLoggedIn);
    for (const QString& key : cannotRows) {
        EXPECT_TRUE(texts[key].startsWith(c.notLoggedIn + c.cannot)) << qPrintable(key);
        // Longer than the prefix, so the row has to say what can't be done and not stop after the
        // clause.
        EXPECT_GT(texts[key].size(), c.notLoggedIn.size() + c.cannot.size()) << qPrintable(key);
    }

    // Commas: one form per row, never followed by a blank.
    EXPECT_KEYS(texts.fixedWhere(contains(u"，")), unite(unite(serverRows, cannotRows), c.fullWidthCommaRows),
        "full-width commas");
    EXPECT_EQ(texts.fixedWhere(contains(u",")).size(), size_t(c.asciiCommaRows)) << qPrintable(texts.locale);
    // The two searches above would each accept a row that mixes the forms, so the mixture is ruled
    // out on its own.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u',') && t.contains(u'，'); }), KeySet {},
        "both comma forms");
    // Templates are included here, since a blank after a comma is wrong beside a slot as well.
    EXPECT_KEYS(
        texts.keysWhere([](const QString&, const QString& t) { return t.contains(u", ") || t.contains(u"， "); }),
        KeySet {}, "comma and blank");

    // Other marks.
    const KeySet questions = texts.fixedWhere(contains(u"？"));
    // The number is the same for both Chinese tables; a reworded question changes it.
    EXPECT_EQ(questions.size(), 16u) << qPrintable(texts.locale);
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u'？') && !t.endsWith(u'？'); }), KeySet {},
        "？ inside a text");
    EXPECT_KEYS(texts.fixedWhere(contains(u"?")), keySet("resetTip"), "ASCII question mark");
    EXPECT_TRUE(texts[u"resetTip"_s].endsWith(u'?'));
    // Named one by one although the count covers them: if one of these gained a ？ while another
    // row lost its own, the total would still be 16.
    for (const char* key : { "fileIsUpdate", "hasCacheChange", "profileHasUpdate" })
        EXPECT_FALSE(questions.count(QString::fromLatin1(key))) << key;
    EXPECT_KEYS(
        texts.fixedWhere(contains(u"！")), keySet("buySuccessDesc renewalTrafficNotice resetPackageNotice"), "！");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u'！'); }),
        keySet("renewalTrafficNotice resetPackageNotice"), "ending in ！");
    EXPECT_KEYS(texts.fixedWhere(contains(u"!")), keySet("getApiRequestFailed"), "ASCII exclamation mark");
    EXPECT_TRUE(texts[u"getApiRequestFailed"_s].endsWith(u'!'));
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u'（') && t.contains(u'）'); }),
        keySet("autoUpdateInterval inviteCodeInput inviteCodeInputDesc inviteCodeInputRequired"), "parentheses");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u'(') || t.contains(u')'); }), KeySet {},
        "ASCII parentheses");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u"/ ") || t.contains(u" /"); }), KeySet {},
        "blank beside a solidus");
    // The English table decides which rows end in three dots, so adding them to an English text
    // asks for the same here.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }),
        english.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }), "ending in ...");
    EXPECT_KEYS(texts.fixedWhere(contains(u"…")), KeySet {}, "ellipsis character");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u'。'); }),
        keySet("campusNetworkNote desc developerModeEnableTip messageTestTip webView2NotInstalledDesc"),
        "ending in 。");
    // Dropping the last character leaves a closing 。 out: "A。" doesn't count, "A。B。" does. This is
    // why campusNetworkNote can stand both here and in the list above.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.chopped(1).contains(u'。'); }),
        keySet("campusNetworkNote cancelOrderDesc changePlanConfirm changePlanConfirmDesc "
               "paymentConfirmDescription"),
        "。 between sentences");
    EXPECT_KEYS(texts.fixedWhere(contains(u"；")), keySet("paymentConfirmDescription"), "；");

    // Colons.
    const auto colons = [](const QString& t) { return t.contains(u':') || t.contains(u'：'); };
    // The four sets together are the rows that may hold a colon at all. The loops after this check
    // the form in each of them.
    EXPECT_KEYS(texts.fixedWhere(colons),
        unite(unite(kCauseRows, c.asciiColonEndRows), unite(c.fullWidthColonRows, c.asciiColonRows)), "colons");
    // Exactly one colon with its blank, so a cause that brings a second ": " along fails.
    for (const QString& key : kCauseRows)
        EXPECT_EQ(texts[key].count(u": "_s), 1) << qPrintable(key);
    for (const QString& key : c.asciiColonEndRows)
        EXPECT_TRUE(texts[key].endsWith(u':')) << qPrintable(key);
    // These rows are already known to hold a colon of some kind; without an ASCII one it has to be
    // the full-width one.
    for (const QString& key : c.fullWidthColonRows)
        EXPECT_FALSE(texts[key].contains(u':')) << qPrintable(key);
    // A colon with neither a blank nor the end of the text after it, which sets these apart from
    // the cause rows and the prefix rows.
    for (const QString& key : c.asciiColonRows)
        EXPECT_TRUE(texts[key].contains(u':') && !texts[key].contains(u": ") && !texts[key].endsWith(u':'))
            << qPrintable(key);

    // Blanks: only U+0020, only beside Latin words and after a cause's colon; no
    // text begins with one and only profileHasUpdate ends with one.
    EXPECT_KEYS(texts.fixedWhere(contains(u" ")), unite(unite(c.blankRows, kCauseRows), keySet("profileHasUpdate vi")),
        "blanks");
    // U+3000 is the wide ideographic blank and U+00A0 the no-break one. They look like ordinary
    // blanks, and the search for U+0020 above doesn't see them.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u'\u3000') || t.contains(u'\u00a0'); }),
        KeySet {}, "other blanks");
    EXPECT_KEYS(texts.keysWhere([](const QString&, const QString& t) { return t.startsWith(u' '); }), KeySet {},
        "leading blank");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u' '); }), keySet("profileHasUpdate"),
        "trailing blank");
    // 17 characters and the closing blank, in both tables; two blanks at the end would pass the
    // check before this one but not this.
    EXPECT_EQ(texts[u"profileHasUpdate"_s].size(), 18);
    EXPECT_KEYS(texts.fixedWhere(contains(u"TUN")), KeySet {}, "TUN is translated");
}

// The values go to the fields of ChineseConventions by position. Most are key sets, so two lists
// that changed places would still compile and only show up as failing checks.
const ChineseConventions kSimplified {
    keySet("apiServiceDisposed cacheCorrupt campusConfigNotFound cannotConnectToServer configDataTooLarge "
           "configLoading createOrderFailedNetwork domainIpResolutionFailed fileIsUpdate "
           "getWithdrawConfigFailedFormatError loginFailedEmptyData loginFailedFormatError loginFailedRetry "
           "loginStatusExpired maxRetriesReached networkConnectionFailed networkConnectionTimeout networkException "
           "onlyStatisticsProxyDesc operationTooFrequent parsePlanDetailFailed planNotExistRedirectToPlans "
           "refreshTooFrequent requestTimeout resetPageChangesTip responseDataTooLarge scriptModeDesc "
           "serverResponseTimeout standardModeDesc themeDesc"),
    47,
    u"，服务器返回异常数据"_s,
    u"未登录"_s,
    u"，无法"_s,
    keySet("apiServiceDisposed configServiceDisposed destinationIPASN downloadWebView2 intranetIP "
           "webView2NotInstalled webView2NotInstalledDesc"),
    keySet("createTime paidTime failedGetOrderInfo failedGetPaymentMethod openPaymentPageFailed"),
    keySet("configParseFailed connectivity"),
    keySet("createInviteCodeFailedEmptyResponse createInviteCodeFailedInvalidResponse fetchEmailWhitelistConfigFailed "
           "campusNetworkNote"),
};

// The two tables differ in more than script: connectivity ends in an ASCII colon here and has a
// full-width one in zh_CN, and intranetIP is written without a blank and is missing from the blank
// rows.
const ChineseConventions kTraditional {
    keySet("apiServiceDisposed cannotConnectToServer configDataTooLarge configLoading createOrderFailedNetwork "
           "domainIpResolutionFailed getWithdrawConfigFailedFormatError loginFailedEmptyData loginFailedFormatError "
           "loginFailedRetry loginStatusExpired maxRetriesReached networkConnectionFailed networkConnectionTimeout "
           "networkException operationTooFrequent parsePlanDetailFailed planNotExistRedirectToPlans "
           "refreshTooFrequent requestTimeout resetPageChangesTip responseDataTooLarge scriptModeDesc "
           "serverResponseTimeout standardModeDesc"),
    53,
    u"，服務器返回異常數據"_s,
    u"未登錄"_s,
    u"，無法"_s,
    keySet("apiServiceDisposed configServiceDisposed destinationIPASN downloadWebView2 webView2NotInstalled "
           "webView2NotInstalledDesc"),
    keySet("createTime paidTime failedGetOrderInfo failedGetPaymentMethod openPaymentPageFailed "
           "checkOrderStatusFailed connectivity"),
    keySet("configParseFailed"),
    keySet("createInviteCodeFailedEmptyResponse createInviteCodeFailedInvalidResponse fetchEmailWhitelistConfigFailed "
           "campusNetworkNote"),
};

// A term and every key whose text holds it: a row missing from the list, or
// listed without the term, fails.
struct TermRows {
    const char16_t* term;
    const char* keys;
};

void checkTermRows(const Texts& texts, std::initializer_list<TermRows> table)
{
    // Plain substring search over all rows, templates included. A term that is part of a longer
    // word counts as well, so the lists name rows by their characters, not by meaning.
    for (const TermRows& row : table)
        EXPECT_KEYS(texts.keysWhere([&](const QString&, const QString& t) { return t.contains(row.term); }),
            keySet(row.keys), qPrintable(QString::fromUtf16(row.term)));
}

void checkSimplifiedChinese(const Texts& texts)
{
    checkChinese(texts, kSimplified);
    // Where two words stand for one thing, such as 内核 and 核心 for the core, both are listed to pin
    // which row uses which. Unifying a row means moving its key from one list to the other.
    checkTermRows(texts,
        {
            { u"账户", "accountInfo accountManagement balance transferToBalance" },
            { u"覆盖", "changePlanConfirmDesc overrideDnsDesc overrideOriginRules recoveryStrategy_override" },
            { u"内核", "core coreConnectTimeout coreInfo coreNoAnswer desc externalControllerDesc" },
            { u"核心", "confirmForceCrashCore coreConfigChangeDetected coreStatus forceRestartCoreTip restartCoreTip" },
            { u"订阅计划", "planNotExistRedirectToPlans" },
            { u"返佣记录",
                "commissionRecords getCommissionFailed getCommissionFailedEmptyResponse noCommissionRecords "
                "notLoggedInCannotGetCommission" },
            { u"返佣金额", "commissionAmount" },
            { u"穿透模式",
                "campusConfigNotFound campusNetworkDisableFailed campusNetworkDisabled campusNetworkEnableFailed "
                "campusNetworkEnabled campusNetworkLaunched campusNetworkMode campusNetworkNote "
                "disablingCampusNetwork enablingCampusNetwork" },
        });
    // Written in simplified characters: none of the conversion's traditional
    // ones, apart from the language names.
    const Conversion conversion = readConversion();
    const KeySet names = keySet(kLanguageNames);
    EXPECT_KEYS(texts.keysWhere([&](const QString& k, const QString& t) {
        return !names.count(k) && std::any_of(t.begin(), t.end(), [&](QChar c) { return conversion.isTraditional(c); });
    }),
        KeySet {}, "traditional characters");
}

void checkTraditionalChinese(const Texts& texts)
{
    checkChinese(texts, kTraditional);
    const Conversion conversion = readConversion();
    const Texts simplified = textsOf("zh_CN");
    // The traditional table is checked against the simplified one: a row is either marked own or
    // has to be the conversion of its zh_CN row. A change to a zh_CN text therefore asks for the
    // same change here or for a mark in the conversion file.
    for (const auto& [key, text] : texts.text) {
        if (conversion.own.count(key)) {
            // An own row isn't compared with a conversion, so this is the check that keeps
            // simplified characters out of it.
            EXPECT_FALSE(std::any_of(text.begin(), text.end(), [&](QChar c) { return conversion.isSimplified(c); }))
                << "simplified character in " << qPrintable(key);
            // Keeps the list of own rows short: once the conversion yields the same text, the mark
            // has to go.
            EXPECT_NE(text, conversion.convert(key, simplified[key]))
                << qPrintable(key) << " is marked own but equals its conversion";
        } else {
            EXPECT_EQ(text, conversion.convert(key, simplified[key])) << qPrintable(key);
            // An inword character outside every word entry would be left simplified.
            QString stray;
            // convert() leaves a kept row as it is, so an unconverted character there is expected
            // and isn't collected.
            if (!conversion.kept.count(key))
                conversion.text(simplified[key], &stray);
            EXPECT_EQ(stray, QString()) << "in no word of the conversion, in " << qPrintable(key);
        }
    }
    // These spellings vary between rows, and the lists hold them in place: registerFailed has 注冊,
    // while the other three rows about registering have 註冊.
    checkTermRows(texts,
        {
            { u"继", "apiServiceDisposed" },
            { u"注冊", "registerFailed" },
            { u"註冊", "register registerAccount registerSuccess" },
            { u"聯係", "parsePlanDetailFailed" },
        });
    // Mainland terms everywhere but in the rows worded otherwise, which use Taiwan terms.
    const struct {
        const char16_t* term;
        size_t rows;
    } counts[] = { { u"網絡", 11 }, { u"服務器", 29 }, { u"設置", 14 }, { u"登錄", 47 }, { u"鏈接", 5 }, { u"默認", 3 },
        { u"獲取", 71 }, { u"聯繫", 4 }, { u"劃轉佣金", 3 } };
    // The numbers count rows, not uses: a text that holds the term twice adds one. Templates are
    // counted too.
    for (const auto& [term, rows] : counts)
        EXPECT_EQ(texts.keysWhere([&](const QString&, const QString& t) { return t.contains(term); }).size(), rows)
            << qPrintable(QString::fromUtf16(term));
    // The lookbehind leaves out 返傭. In 返傭金額 the characters 傭金 stand next to each other by chance,
    // across the border of two words, and that row isn't counted.
    static const QRegularExpression commission(u"(?<!返)傭金"_s);
    EXPECT_EQ(texts.keysWhere([](const QString&, const QString& t) { return t.contains(commission); }).size(), 6u);
    for (const char16_t* term : { u"網路", u"伺服器", u"設定", u"登入", u"連結", u"預設", u"取得", u"區域網", u"堆疊" })
        for (const QString& key : texts.keysWhere([&](const QString&, const QString& t) { return t.contains(term); }))
            EXPECT_TRUE(conversion.own.count(key))
                << qPrintable(key) << " uses " << qPrintable(QString::fromUtf16(term));
}

// One rendering per term: every row whose English text has the word holds
// the table's term for it (any case), and none of them the other rendering.
void checkOneRendering(const Texts& texts, const char16_t* englishWord, const char16_t* term, const char16_t* other)
{
    const Texts english = textsOf(englishMessageTable());
    const KeySet rows = english.keysWhere(
        [&](const QString&, const QString& t) { return t.contains(englishWord, Qt::CaseInsensitive); });
    // With no matching English row the check below would pass without testing anything, so a
    // misspelt or vanished word fails here.
    EXPECT_FALSE(rows.empty()) << qPrintable(QString::fromUtf16(englishWord));
    // Collects the rows that break the rule in either way: the term is absent, or the other
    // rendering is there, even beside the right one.
    EXPECT_KEYS(texts.keysWhere([&](const QString& k, const QString& t) {
        return rows.count(k) && (!t.contains(term, Qt::CaseInsensitive) || t.contains(other, Qt::CaseInsensitive));
    }),
        KeySet {}, qPrintable(QString::fromUtf16(englishWord)) << " not as " << qPrintable(QString::fromUtf16(term)));
}

// ---- Japanese and Korean writing conventions

// The keys that share one fixed text although their English texts differ are
// exactly these groups.
void checkSharedTexts(const Texts& texts, std::initializer_list<const char*> groups)
{
    // English decides what counts as sharing: keys with equal English texts may share a
    // translation without being listed.
    const Texts english = textsOf(englishMessageTable());
    std::map<QString, KeySet> byText;
    for (const auto& [key, text] : texts.text)
        if (!texts.templates.count(key))
            byText[text].insert(key);
    std::set<KeySet> expected;
    for (const char* group : groups)
        expected.insert(keySet(group));
    // Keys are grouped by their translation first, then the different English texts in each group
    // are counted. "Log" and "Logs" in one group give two, so that group has to be listed.
    for (const auto& [text, keys] : byText) {
        std::set<QString> englishTexts;
        for (const QString& key : keys)
            englishTexts.insert(english[key]);
        // erase() gives 0 when the group isn't expected, and takes it off the list when it is. The
        // keys have to agree exactly: a third key joining a listed pair is reported here, and the
        // pair is reported again below as left over.
        if (englishTexts.size() > 1 && !expected.erase(keys))
            ADD_FAILURE() << qPrintable(texts.locale) << ": unexpected shared text " << qPrintable(text) << " of "
                          << qPrintable(QStringList(keys.begin(), keys.end()).join(u' '));
    }
    // What is left was listed but no longer shares one text, so an outdated group fails as well.
    for (const KeySet& keys : expected)
        ADD_FAILURE() << qPrintable(texts.locale)
                      << ": not one shared text: " << qPrintable(QStringList(keys.begin(), keys.end()).join(u' '));
}

void checkJapanese(const Texts& texts)
{
    const Texts english = textsOf(englishMessageTable());
    const auto contains = [](const char16_t* what) { return [what](const QString& t) { return t.contains(what); }; };
    // The ranges are the full-width digits, capitals and small letters, then half-width katakana
    // with its marks. Static, so the pattern is built once and can be used in the lambda without a
    // capture.
    static const QRegularExpression widthForms(u"[\uff10-\uff19\uff21-\uff3a\uff41-\uff5a\uff65-\uff9f]"_s);
    EXPECT_KEYS(texts.keysWhere([](const QString&, const QString& t) { return t.contains(widthForms); }), KeySet {},
        "half-width katakana or full-width digits and Latin letters");
    static const QRegularExpression asciiMarks(u"[,?!()]"_s);
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(asciiMarks); }), KeySet {},
        "ASCII comma, question mark, exclamation mark or parenthesis");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u'。'); }),
        keySet("campusNetworkNote desc developerModeEnableTip messageTestTip webView2NotInstalledDesc"),
        "ending in 。");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }),
        english.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }), "ending in ...");
    EXPECT_KEYS(texts.fixedWhere(contains(u"…")), KeySet {}, "ellipsis character");

    // Colons: ： inside the failure-and-cause rows and the note, and ending
    // connectivity; : only ending the prefix texts.
    const KeySet insideColonRows = unite(kCauseRows,
        keySet("configParseFailed createInviteCodeFailedEmptyResponse "
               "createInviteCodeFailedInvalidResponse fetchEmailWhitelistConfigFailed campusNetworkNote"));
    // 12 cause rows and the 5 named here. A key that stood in both lists would make the union
    // smaller and fail.
    EXPECT_EQ(insideColonRows.size(), 17u);
    EXPECT_KEYS(texts.fixedWhere(contains(u"：")), unite(insideColonRows, keySet("connectivity")), "full-width colon");
    // Together with the check above: one ： in each row, and text after it.
    for (const QString& key : insideColonRows)
        EXPECT_TRUE(texts[key].count(u'：') == 1 && !texts[key].endsWith(u'：')) << qPrintable(key);
    EXPECT_TRUE(texts[u"connectivity"_s].endsWith(u'：'));
    const KeySet asciiColonRows = keySet(
        "checkOrderStatusFailed createTime failedGetOrderInfo failedGetPaymentMethod openPaymentPageFailed paidTime");
    // Colons of the two widths have separate lists, and the loop below allows the ASCII one at the
    // very end only.
    EXPECT_KEYS(texts.fixedWhere(contains(u":")), asciiColonRows, "ASCII colon");
    for (const QString& key : asciiColonRows)
        EXPECT_TRUE(texts[key].count(u':') == 1 && texts[key].endsWith(u':')) << qPrintable(key);

    EXPECT_KEYS(texts.fixedWhere(contains(u" ")),
        keySet("apiServiceDisposed configServiceDisposed destinationIPASN downloadWebView2 entries vi "
               "webView2NotInstalled webView2NotInstalledDesc"),
        "blanks");
    EXPECT_KEYS(
        texts.fixedWhere([](const QString& t) { return t.startsWith(u' '); }), keySet("entries"), "leading blank");

    // The clause starts with 、, as Japanese joins it to the base text without a full-width comma.
    const auto [serverRows, cannotRows]
        = checkServerAndLoginRows(texts, u"、サーバーが異常データを返しました"_s, u"ログインしていません"_s);
    // Japanese puts the verb last, so the fixed parts stand at both ends of the row and the action
    // between them.
    for (const QString& key : cannotRows)
        EXPECT_TRUE(texts[key].startsWith(u"ログインしていません、"_s) && texts[key].endsWith(u"できません"_s))
            << qPrintable(key);

    checkSharedTexts(texts,
        { "noIcon none subjectToPackageDescription", "check confirm", "closeTicket ticketClosed",
            "confirmChangePlan confirmModify", "connection connections", "delete remove",
            "emailInput pleaseInputYourEmail", "getUserInfoFailed loadUserInfoFailed", "hours time", "just justNow",
            "log logs", "refresh update", "request requests", "reset resetPrice", "send submit", "show view" });
}

void checkKorean(const Texts& texts)
{
    EXPECT_EQ(texts[u"ko"_s], u"한국어"_s);
    EXPECT_EQ(texts[u"zh_TW"_s], u"中文繁體"_s);
    // English has blanks at the edges of fragments, as in " Ago" and " entries". The Korean fixed
    // texts have none.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.startsWith(u' ') || t.endsWith(u' '); }), KeySet {},
        "blank at an edge");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u':'); }),
        keySet("checkOrderStatusFailed connectivity createTime failedGetOrderInfo failedGetPaymentMethod "
               "openPaymentPageFailed paidTime"),
        "ending in a colon");
    // Searches templates as well, so a full-width colon beside a slot is found too.
    EXPECT_KEYS(texts.keysWhere([](const QString&, const QString& t) { return t.contains(u'：'); }), KeySet {},
        "full-width colon");
    // 재설정 is the chosen word for a reset, and 초기화 must not appear in those rows. In other rows 초기화
    // is free to stand.
    checkOneRendering(texts, u"reset", u"재설정", u"초기화");
    // Short Korean texts often cover two English ones, singular and plural for instance. A pair
    // given separate wordings has to leave this list.
    checkSharedTexts(texts,
        { "check confirm confirmLogout", "connection connections", "emailInput pleaseInputYourEmail", "hours time",
            "just justNow", "log logs", "noExpired unlimited", "noInfo noMessage", "none subjectToPackageDescription",
            "profile profiles", "request requests", "toggle transfer" });
}

// ---- Russian and Vietnamese writing conventions

void checkRussian(const Texts& texts)
{
    // Fragments keep the English edge blanks, with the two exceptions quoted here.
    const struct {
        const char* key;
        QString text;
    } fragments[] = { { "ago", u" назад"_s }, { "entries", u" записей"_s }, { "createTime", u"Создан: "_s },
        { "paidTime", u"Оплачен: "_s }, { "failedGetPaymentMethod", u"Ошибка: "_s },
        { "openPaymentPageFailed", u"Ошибка: "_s }, { "failedGetOrderInfo", u"Ошибка заказа"_s },
        { "connectivity", u"Связь："_s } };
    // The texts are compared whole, blanks included, because a fragment is shown next to another
    // text.
    for (const auto& f : fragments)
        EXPECT_EQ(texts[QString::fromLatin1(f.key)], f.text) << f.key;
    EXPECT_KEYS(
        texts.fixedWhere([](const QString& t) { return t.startsWith(u' '); }), keySet("ago entries"), "leading blank");
    // The same four rows as the fragments above that end in a blank, so both places change
    // together.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u' '); }),
        keySet("createTime failedGetPaymentMethod openPaymentPageFailed paidTime"), "trailing blank");
    // The English word is also the forbidden rendering, so a row that keeps it in Latin letters
    // beside the Russian one fails.
    checkOneRendering(texts, u"fallback", u"резерв", u"fallback");
    // Many groups hold because the Russian texts are short: failedGetPaymentMethod and
    // openPaymentPageFailed both read "Ошибка: ". Making one text of a group more exact splits it,
    // and the group then has to be changed here.
    checkSharedTexts(texts,
        { "account accountInfo", "alreadyExpired expired", "app application", "autoLaunch autoRun", "buy buyNow",
            "cancelOrderFailed orderCancelFailed", "canceled orderCancelSuccess orderCanceled",
            "cannotGetConfigError getMessageFailed getPlanDetailFailed getWithdrawConfigFailed gettingPlanInfoFailed "
            "loadUserInfoFailed",
            "checkError checkOrderStatusFailed paymentCheckFailed", "checking loadingServerConnection",
            "collectionMethod selectPaymentMethod", "commissionRate currentCommissionBalance handlingAmount",
            "completed orderCompleted", "confirm confirmChangePlan confirmWithdraw", "content ticketContent",
            "copyInviteCodeFailed createInviteCodeFailed loadingFailed", "couponCode useCoupon",
            "create createAccount createTicket", "createInviteCodeSuccess createdAt ticketCreatedSuccessfully",
            "createOrderFailed failedGetOrderInfo", "deduction orderDeduction", "delete remove",
            "disableWithdraw noAvailable", "discountAmount sale", "email emailInput", "exit logout",
            "failedGetPaymentMethod openPaymentPageFailed", "finalPrice paymentTotal",
            "getWithdraw loading loadingConfig", "just justNow", "myTicketsDesc onlineCustomerService",
            "noNotice noNoticeDesc", "noPlan noSubscription", "noPlanUse unknownPlan",
            "orderPaidWaiting paymentConfirmDescription", "orderPayment pay", "paySuccess paymentSuccess",
            "pleaseInputEmail pleaseInputYourEmail", "pleaseInputEmailCode pleaseInputGiftCardCode",
            "redo retry tryAgainGetConfig", "refresh renewSubscription update", "register registerAccount",
            "reset resetPrice", "send submit", "ticketClosed ticketStatusClosed", "traffic trafficDetail",
            "unknown unknownPeriod unknownStatus unknownTime" });
}

void checkVietnamese(const Texts& texts)
{
    const Texts english = textsOf(englishMessageTable());
    const auto contains = [](const char16_t* what) { return [what](const QString& t) { return t.contains(what); }; };
    // Picks keys by a pattern on the English fixed text, with no regard to case. The checks below
    // use it to ask which rows ought to hold a Vietnamese term.
    const auto englishWhere = [&](QStringView pattern) {
        const QRegularExpression re(pattern.toString(), QRegularExpression::CaseInsensitiveOption);
        return english.fixedWhere([&](const QString& t) { return t.contains(re); });
    };
    // Takes named exceptions out of a set. The set comes by value, and a name that isn't in it is
    // ignored.
    const auto without = [](KeySet keys, const char* gone) {
        for (const QString& key : keySet(gone))
            keys.erase(key);
        return keys;
    };

    // Letters: the tone mark of an open oa or uy on its first vowel.
    static const QRegularExpression newTonePlace(u"o[àáảãạ](?!\\p{L})|(?<!q)u[ỳýỷỹỵ](?!\\p{L})"_s);
    // The pattern wants the mark on the second vowel with no letter after it: "hoà" and "thuý" are
    // reported, "hòa" is not. "hoàn" passes because a letter follows, and "quý" because the u
    // belongs to qu. Lowering the text first covers capitals too.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.toLower().contains(newTonePlace); }), KeySet {},
        "tone mark of oa or uy");

    // Capitals: at the start but for the unit words; inside a sentence only Latin
    // words, Việt, quoted labels and the word after the note label.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t[0].isLower(); }),
        keySet("ago days entries hours minutes months seconds years"), "lower case at the start");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) {
        const QStringList words = t.split(u' ');
        // Starts at the second word, as the first one may have a capital.
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString& w = words[i];
            // The empty check comes first, since two blanks in a row give an empty word and w[0]
            // would then be out of range. A quoted label starts with its quotation mark, not a
            // capital, and so passes. Words of plain ASCII are let through whatever they are,
            // including Vietnamese ones without accents.
            if (w.isEmpty() || !w[0].isUpper() || w == u"Việt"
                || std::all_of(w.begin(), w.end(), [](QChar c) { return c.unicode() < 0x80; }))
                continue;
            // A new sentence starts after ".", "?" or "!", and the text after "Lưu ý:" starts with
            // a capital as well. The test of i comes before words[i - 2] to keep the index in
            // range.
            const QString& before = words[i - 1];
            if (before.endsWith(u'.') || before.endsWith(u'?') || before.endsWith(u'!')
                || (before == u"ý:" && i >= 2 && words[i - 2] == u"Lưu"))
                continue;
            return true;
        }
        return false;
    }),
        KeySet {}, "capital inside a sentence");

    // Punctuation: ASCII marks, one blank after and none before.
    static const QRegularExpression otherMarks(u"[\u00ab\u00bb\u2000-\u206f\u3000-\u303f\uff00-\uffef]"_s);
    EXPECT_KEYS(
        texts.fixedWhere([](const QString& t) { return t.contains(otherMarks); }), KeySet {}, "mark that is not ASCII");
    // The lookahead needs some character after the mark, so "a,b" is reported while "a, b" and a
    // text ending in ":" pass. The full stop isn't in the set.
    static const QRegularExpression noBlankAfter(u"[,;:](?=[^ ])"_s);
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(noBlankAfter); }), KeySet {},
        "comma, semicolon or colon without a blank after it");
    static const QRegularExpression blankBefore(u" [,:;.?!]"_s);
    EXPECT_KEYS(
        texts.fixedWhere([](const QString& t) { return t.contains(blankBefore); }), KeySet {}, "blank before a mark");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u"/ ") || t.contains(u" /"); }), KeySet {},
        "blank beside a solidus");
    // Also reports a parenthesis at the very start of a text, since there is no blank before it.
    static const QRegularExpression openingParenthesis(u"(?<! )\\("_s);
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(openingParenthesis); }), KeySet {},
        "parenthesis without a blank before it");
    EXPECT_KEYS(texts.fixedWhere(contains(u";")), keySet("paymentConfirmDescription"), "semicolon");
    EXPECT_KEYS(
        texts.keysWhere([](const QString&, const QString& t) { return t.startsWith(u' ') || t.endsWith(u' '); }),
        KeySet {}, "blank at an edge");

    // Endings.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u'.') && !t.endsWith(u"..."); }),
        keySet("campusNetworkNote desc developerModeEnableTip messageTestTip webView2NotInstalledDesc"),
        "ending in a full stop");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }),
        english.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }), "ending in ...");
    // Counted together with the next check: 18 rows with a question mark, each of them at the end.
    EXPECT_EQ(texts.fixedWhere(contains(u"?")).size(), 18u);
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u'?') && !t.endsWith(u'?'); }), KeySet {},
        "? inside a text");

    // Failures, causes and colons.
    EXPECT_KEYS(texts.fixedWhere(contains(u"thất bại")),
        without(englishWhere(u"fail"), "failedToExtractDomain openPaymentPageFailed"), "thất bại");
    // The two rows taken out above say that something can't be done instead of that it failed, and
    // this pins their opening.
    for (const char* key : { "failedToExtractDomain", "openPaymentPageFailed" })
        EXPECT_TRUE(texts[QString::fromLatin1(key)].startsWith(u"Không thể")) << key;
    const KeySet causeRows = unite(kCauseRows,
        keySet("configParseFailed createInviteCodeFailedEmptyResponse createInviteCodeFailedInvalidResponse "
               "fetchEmailWhitelistConfigFailed"));
    // One "thất bại: " per row: the failure, the colon and a blank, then the cause.
    for (const QString& key : causeRows)
        EXPECT_EQ(texts[key].count(u"thất bại: "_s), 1) << qPrintable(key);
    // Prefix rows whose last character is the colon, without the blank that English has after it
    // in "Create time: ".
    const KeySet colonEndRows = keySet("checkOrderStatusFailed connectivity createTime failedGetOrderInfo "
                                       "failedGetPaymentMethod openPaymentPageFailed paidTime");
    EXPECT_KEYS(
        texts.fixedWhere(contains(u":")), unite(unite(causeRows, colonEndRows), keySet("campusNetworkNote")), "colons");
    for (const QString& key : colonEndRows)
        EXPECT_TRUE(texts[key].endsWith(u':')) << qPrintable(key);
    EXPECT_TRUE(texts[u"campusNetworkNote"_s].startsWith(u"Lưu ý: "));

    const auto [serverRows, cannotRows]
        = checkServerAndLoginRows(texts, u", máy chủ trả về dữ liệu bất thường"_s, u"Chưa đăng nhập"_s);
    for (const QString& key : cannotRows) {
        EXPECT_TRUE(texts[key].startsWith(u"Chưa đăng nhập, không thể "_s)) << qPrintable(key);
        // The opening "Chưa đăng nhập, không thể " is 26 characters long, blank included, so a
        // longer text has something after it.
        EXPECT_GT(texts[key].size(), 26) << qPrintable(key);
    }

    // Please, and the words kept in Latin letters.
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u"vui lòng", Qt::CaseInsensitive); }),
        unite(without(englishWhere(u"please"), "unknownNetworkError"),
            keySet("createInviteCodeBusy noRefresh scancodetopay orderPaidWaiting paymentCheckFailed")),
        "vui lòng");
    // The word boundary stands only in front, so "node" also selects rows with "nodes". The two
    // exceptions are taken out for each of the six words, whichever of them the row contains.
    for (const char16_t* word : { u"proxy", u"node", u"script", u"email", u"clipboard", u"loopback" }) {
        const QString w = QString::fromUtf16(word);
        for (const QString& key : without(englishWhere(u"\\b"_s + w), "desc sendEmailCodeFailed"))
            EXPECT_TRUE(texts[key].contains(w, Qt::CaseInsensitive)) << qPrintable(key) << " lacks " << qPrintable(w);
    }

    // Fixed renderings: every row whose English text carries the term, but the
    // exceptions.
    const struct {
        // A regular expression matched without regard to case. Boundaries are set where a longer
        // word would be caught by mistake; "config" has none and so takes in "configuration" as
        // well.
        const char16_t* english;
        const char16_t* rendering;
        // How many English fixed texts match. It guards the pattern and changes when an English
        // text gains or loses the term.
        size_t rows;
        // Rows that match in English but are worded without the rendering.
        const char* except;
    } renderings[] = {
        { u"\\bticket", u"yêu cầu hỗ trợ", 29, "" },
        { u"campus network", u"chế độ xuyên suốt", 10, "" },
        { u"knowledge", u"tài liệu", 13, "" },
        { u"commission", u"hoa hồng", 15, "" },
        { u"\\bcore\\b|kernel", u"lõi", 10, "" },
        { u"withdraw", u"rút tiền", 13, "" },
        { u"override", u"ghi đè", 11, "" },
        { u"\\bsettings?\\b", u"cài đặt", 11, "" },
        { u"gift card", u"thẻ quà tặng", 5, "" },
        { u"hotkey", u"phím tắt", 4, "" },
        { u"delay|latency", u"độ trễ", 6, "" },
        { u"balance", u"số dư", 7, "" },
        { u"\\bprofiles?\\b", u"cấu hình", 17, "profileDesc" },
        { u"config", u"cấu hình", 37, "configServiceDisposed" },
        { u"\\bplans?\\b", u"gói", 24, "confirmChangePlan" },
        { u"\\borders?\\b", u"đơn hàng", 35, "orderPaidSuccess" },
        { u"invit\\w* code", u"mã mời", 23, "copyInviteCodeFailed" },
        { u"coupon", u"mã giảm giá", 7, "useCoupon" },
        { u"traffic", u"lưu lượng", 14, "resetPrice" },
        { u"\\brules?\\b", u"quy tắc", 16, "respectRulesDesc" },
        { u"\\bpa(y|id|yment)", u"thanh toán", 36, "amountToPay paymentCheckFailed" },
    };
    for (const auto& r : renderings) {
        const KeySet rows = englishWhere(r.english);
        EXPECT_EQ(rows.size(), r.rows) << qPrintable(QString::fromUtf16(r.english));
        const QString rendering = QString::fromUtf16(r.rendering);
        // The rows without the rendering have to be exactly the exceptions. A listed exception
        // that starts to use the term fails too, so the list can't go stale.
        EXPECT_KEYS(texts.keysWhere([&](const QString& k, const QString& t) {
            return rows.count(k) && !t.contains(rendering, Qt::CaseInsensitive);
        }),
            keySet(r.except), qPrintable(rendering));
    }
    // The exception of the coupon row above: it has to use this other word, not merely lack the
    // usual one.
    EXPECT_TRUE(texts[u"useCoupon"_s].contains(u"phiếu giảm giá"));

    // One text for keys whose English texts differ, and the keys with one English
    // text whose Vietnamese texts differ: exactly these.
    checkSharedTexts(texts,
        { "add more", "app application", "colorSchemes palette", "confirm confirmLogout", "connection connections",
            "emailInput pleaseInputYourEmail", "just justNow", "log logs", "my profileDesc", "noExpired unlimited",
            "noInfo noMessage", "profile profiles", "request requests", "send submit", "shrink tight" });
    // The reverse of checkSharedTexts: keys are grouped by their English text, and a group with
    // more than one Vietnamese text is collected.
    std::map<QString, KeySet> byEnglish;
    // The condition holds for every text, so this walks all fixed rows and leaves out just the
    // templates.
    for (const QString& key : english.fixedWhere([](const QString&) { return true; }))
        byEnglish[english[key]].insert(key);
    std::set<KeySet> differing;
    for (const auto& [text, keys] : byEnglish) {
        std::set<QString> own;
        for (const QString& key : keys)
            own.insert(texts[key]);
        // The whole group is kept, not only the keys that stand out, so a third key with the same
        // English text would have to be named in the list below.
        if (own.size() > 1)
            differing.insert(keys);
    }
    std::set<KeySet> expectedDiffering;
    for (const char* pair :
        { "halfYear halfYearPrice", "icon onlyIcon", "month monthPrice", "noIcon subjectToPackageDescription",
            "quarter quarterPrice", "systemProxyDesc vpnSystemProxyDesc", "threeYear threeYearPrice",
            "twoYear twoYearPrice", "unknown unknownStatus", "unknownPlan unknownPlanName", "year yearPrice" })
        expectedDiffering.insert(keySet(pair));
    // Compared as a whole, so both a new difference and one that has gone fail. The message
    // doesn't say which group it was.
    EXPECT_TRUE(differing == expectedDiffering) << "keys with one English text and differing Vietnamese texts";
}

// Per language: whether the table must be complete (a partial table is checked
// for the order of its rows only), the keys whose rows may hold the English
// text (none named: not checked yet) and the checks of its own conventions.
struct LanguageRules {
    const char* locale;
    bool complete;
    // With nullptr, EnglishOnlyWhereAllowed passes over the language.
    const char* sameAsEnglish;
    // Called with a table known to hold rows; nullptr where there are no rules, as for English.
    void (*conventions)(const Texts&);
};

// For a complete table the third column has to be exact. Korean lists neither ko nor zh_TW,
// because it writes them 한국어 and 中文繁體 where English has 한국인 and 中文繁体.
const LanguageRules kRules[] = {
    { "en", true, nullptr, nullptr },
    { "ja", true, "en ja ko ru vi zh_CN zh_TW action_tun tun url", checkJapanese },
    { "ko", true, "en ja ru vi zh_CN url", checkKorean },
    { "ru", true, "en ja ko ru vi zh_CN zh_TW action_tun email logcat tun url", checkRussian },
    { "vi", true, "en ja ko ru vi zh_CN email fallback internet script tab url", checkVietnamese },
    { "zh_CN", true, "en ja ko ru vi zh_CN zh_TW fallback url", checkSimplifiedChinese },
    { "zh_TW", true, "en ja ko ru vi zh_CN fallback url", checkTraditionalChinese },
};

}  // namespace

TEST(TableLint, RulesCoverEveryTable)
{
    // Equal numbers and a table for each rule together mean that no table is without one, as long
    // as no locale is listed twice. A new table fails here until it has a row in kRules.
    ASSERT_EQ(builtInMessageTables().size(), std::size(kRules));
    for (const LanguageRules& rules : kRules)
        EXPECT_NE(findMessageTable(QString::fromLatin1(rules.locale)), nullptr) << rules.locale;
}

TEST(TableLint, RowsFollowTheKeyOrder)
{
    QStringList keys;
    for (const QLatin1StringView key : messageKeys())
        keys << QString(key);
    for (const LanguageRules& rules : kRules) {
        const QStringList rows = rowKeys(QString::fromLatin1(rules.locale));
        // One before the first position. indexOf gives -1 for an unknown key, which isn't greater
        // than this, so even an unknown first row fails.
        qsizetype last = -1;
        for (const QString& key : rows) {
            const qsizetype at = keys.indexOf(key);
            EXPECT_GT(at, last) << rules.locale << ": " << qPrintable(key) << " unknown, repeated or out of order";
            // The highest position so far is kept after a failure, so that a row that comes too
            // late doesn't make the correct rows after it fail as well.
            last = std::max(last, at);
        }
        if (rules.complete) {
            // Order alone would let gaps through; a complete table has to have each key.
            EXPECT_EQ(rows, keys) << rules.locale;
        }
    }
}

TEST(TableLint, TextsHaveTheSharedForm)
{
    static const QRegularExpression slot(u"\\{[0-9]+\\}"_s);
    const Texts english = textsOf(englishMessageTable());
    for (const MessageTable& table : builtInMessageTables()) {
        const Texts texts = textsOf(table);
        for (const auto& [key, text] : texts.text) {
            const std::string where = (texts.locale + u' ' + key).toStdString();
            // Composed form, so an accented letter is one character where Unicode has one. The
            // comparisons and patterns of the other tests depend on this.
            EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C)) << where;
            // Control characters, the next-line character U+0085 and the Unicode line and
            // paragraph separators are refused, so a text stays on one line.
            EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar c) {
                return c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x85 || c.unicode() == 0x2028
                    || c.unicode() == 0x2029;
            })) << where;
            EXPECT_FALSE(text.isEmpty()) << where;
            // Fixed texts hold no slot; templates hold the English slots, each once.
            QStringList found, englishSlots;
            for (const auto& m : slot.globalMatch(text))
                found << m.captured();
            for (const auto& m : slot.globalMatch(english[key]))
                englishSlots << m.captured();
            // Sorted because a language may put the slots in another order: {1} before {0} is
            // accepted. Duplicates survive sorting, so a slot used twice still fails.
            found.sort();
            englishSlots.sort();
            EXPECT_EQ(found, englishSlots) << where;
            // Both counts are 0 or 1, so this says that a key is a template in both tables or in
            // neither.
            EXPECT_EQ(texts.templates.count(key), english.templates.count(key)) << where;
        }
    }
}

// No row is left in English but those its language allows.
TEST(TableLint, EnglishOnlyWhereAllowed)
{
    const Texts english = textsOf(englishMessageTable());
    for (const LanguageRules& rules : kRules) {
        if (!rules.sameAsEnglish)
            continue;
        const Texts texts = textsOf(rules.locale);
        // Compares whole texts, templates included.
        const KeySet same = texts.keysWhere([&](const QString& k, const QString& t) { return english[k] == t; });
        const KeySet allowed = keySet(rules.sameAsEnglish);
        if (rules.complete) {
            // Exact in both directions: a row left in English fails, and so does an allowed row
            // that has since been translated, until it is taken off the list.
            EXPECT_KEYS(same, allowed, "rows equal to English");
        } else {
            // A partial table may not have reached its allowed rows yet, so only rows beyond the
            // list are reported.
            KeySet extra;
            std::set_difference(
                same.begin(), same.end(), allowed.begin(), allowed.end(), std::inserter(extra, extra.end()));
            EXPECT_KEYS(extra, KeySet {}, "rows equal to English");
        }
    }
}

TEST(TableLint, EachLanguageFollowsItsConventions)
{
    for (const LanguageRules& rules : kRules) {
        if (!rules.conventions)
            continue;
        // Adds the locale to each failure inside the loop, also to checks that don't print it
        // themselves.
        SCOPED_TRACE(rules.locale);
        const Texts texts = textsOf(rules.locale);
        // The checks index rows by key and would throw on an empty table. ASSERT leaves the whole
        // test, so the languages after this one aren't checked either.
        ASSERT_FALSE(texts.text.empty());
        rules.conventions(texts);
    }
}

// Irregular rows (doubled characters, mixed scripts, trailing blanks) stay exactly
// as written, and the active locale hands them out unchanged.
TEST(TableLint, ChineseRowsAsWritten)
{
    // Text that looks like a slip is pinned here as it stands: 的的 in desc, the blank at the end of
    // profileHasUpdate, simplified characters in the zh_TW row networkException. Changing such a
    // row means changing it here too.
    const struct {
        const char* locale;
        const char* key;
        QString text;
    } cases[] = {
        { "zh_CN", "ago", u"前"_s },
        { "zh_CN", "entries", u"个条目"_s },
        { "zh_CN", "createTime", u"创建时间:"_s },
        { "zh_CN", "profileHasUpdate", u"配置文件已经修改,是否关闭自动更新 "_s },
        { "zh_CN", "resetTip", u"确定要重置吗?"_s },
        { "zh_CN", "desc", u"基于ClashMeta内核开发的的多平台客户端。"_s },
        { "zh_CN", "zh_TW", u"中文繁体"_s },
        { "zh_CN", "ko", u"한국인"_s },
        { "zh_TW", "zh_TW", u"中文繁體"_s },
        { "zh_TW", "zh_CN", u"中文简体"_s },
        { "zh_TW", "entries", u"個條目"_s },
        { "zh_TW", "checkOrderStatusFailed", u"檢查訂單狀態失敗:"_s },
        { "zh_TW", "checkOrderStatusFailedServerError", u"檢查訂單狀態失敗，服務器返回異常數據"_s },
        { "zh_TW", "connectivity", u"連通性:"_s },
        { "zh_TW", "networkException", u"网络异常，请检查连接后重试"_s },
        { "zh_TW", "apiServiceDisposed", u"ApiService 已被釋放，無法继續使用"_s },
        { "zh_TW", "registerFailed", u"注冊失敗"_s },
        { "zh_TW", "intranetIP", u"內網IP"_s },
    };
    for (const auto& c : cases) {
        // Goes through loading and lookup instead of reading the table, so nothing on that way may
        // trim or convert a text.
        loadLocalizedMessages(*parseLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(localizedText({}, QString::fromLatin1(c.key)), c.text) << c.locale << " " << c.key;
    }
    // The active locale is shared by all lookups and outlives this test, so it is set back to
    // English at the end.
    loadLocalizedMessages(*parseLocale(u"en"_s));
}
