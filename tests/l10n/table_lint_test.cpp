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
        while (!build.exists(u"CMakeCache.txt"_s) && build.cdUp()) { }
        file = build.filePath(file);
    }
    return QFileInfo(file).absolutePath() + u"/../../app/l10n/"_s;
}

using KeySet = std::set<QString>;

// One table's rows as whole texts; a template's slots read {0}, {1}.
struct Texts {
    QString locale;
    std::map<QString, QString> text;
    KeySet templates;

    const QString& operator[](const QString& key) const { return text.at(key); }
    KeySet keysWhere(const std::function<bool(const QString& key, const QString& text)>& test) const
    {
        KeySet keys;
        for (const auto& [key, value] : text)
            if (test(key, value))
                keys.insert(key);
        return keys;
    }
    KeySet fixedWhere(const std::function<bool(const QString&)>& test) const
    {
        return keysWhere(
            [&](const QString& key, const QString& value) { return !templates.count(key) && test(value); });
    }
};

Texts textsOf(const MessageTable& table)
{
    const QString slotTexts[] = { u"{0}"_s, u"{1}"_s };
    Texts texts { table.tableLocaleName(), {}, {} };
    const auto keys = messageKeys();
    for (int i = 0; i < int(keys.size()); ++i) {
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
    const MessageTable* table = findMessageTable(QString::fromLatin1(locale));
    return table ? textsOf(*table) : Texts {};
}

KeySet keySet(const char* words)
{
    const QStringList list = QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts);
    return KeySet(list.begin(), list.end());
}

KeySet unite(KeySet a, const KeySet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// What actual has beyond expected and lacks of it; empty when they are equal.
std::string difference(const KeySet& actual, const KeySet& expected)
{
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

#define EXPECT_KEYS(actual, expected, what)                                                                            \
    EXPECT_EQ(difference(actual, expected), "") << qPrintable(texts.locale) << ": " << what

// The keys of the rows in a data file, in file order.
QStringList rowKeys(const QString& locale)
{
    QFile file(l10nDir() + u"data/"_s + locale + u".txt"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    QStringList keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith(u'#'))
            keys << line.section(u' ', 0, 0);
    }
    return keys;
}

// ---- the simplified to traditional Chinese conversion (app/l10n/tools)

struct Conversion {
    QHash<QChar, QChar> chars;
    std::map<QString, QString> words;
    QHash<QString, std::vector<std::pair<QString, QString>>> fixes;
    KeySet kept, own;

    QString convert(const QString& key, const QString& simplified) const
    {
        if (kept.count(key))
            return simplified;
        QString out;
        for (qsizetype at = 0; at < simplified.size();) {
            // The longest word that starts here, else the character alone.
            const std::pair<const QString, QString>* word = nullptr;
            for (const auto& entry : words)
                if (QStringView(simplified).mid(at).startsWith(entry.first)
                    && (!word || entry.first.size() > word->first.size()))
                    word = &entry;
            if (word) {
                out += word->second;
                at += word->first.size();
            } else {
                out += chars.value(simplified[at], simplified[at]);
                ++at;
            }
        }
        for (const auto& [from, to] : fixes.value(key))
            out.replace(from, to);
        return out;
    }
};

Conversion readConversion()
{
    Conversion conversion;
    QFile file(l10nDir() + u"tools/zh_tw_conversion.txt"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (w.isEmpty() || w[0].startsWith(u'#'))
            continue;
        if (w[0] == u"char"_s && w.size() == 3 && w[1].size() == w[2].size()) {
            for (qsizetype i = 0; i < w[1].size(); ++i) {
                EXPECT_FALSE(conversion.chars.contains(w[1][i])) << "given twice: " << qPrintable(QString(w[1][i]));
                conversion.chars.insert(w[1][i], w[2][i]);
            }
        } else if (w[0] == u"word"_s && w.size() == 3) {
            conversion.words[w[1]] = w[2];
        } else if (w[0] == u"fix"_s && w.size() == 4) {
            conversion.fixes[w[1]].push_back({ w[2], w[3] });
        } else if ((w[0] == u"kept"_s || w[0] == u"own"_s) && w.size() > 1) {
            (w[0] == u"kept"_s ? conversion.kept : conversion.own).insert(w.begin() + 1, w.end());
        } else {
            ADD_FAILURE() << "cannot read: " << qPrintable(line);
        }
    }
    return conversion;
}

// ---- Chinese writing conventions (both tables)

struct ChineseConventions {
    KeySet fullWidthCommaRows;  // besides the server-failure and not-logged-in rows
    int asciiCommaRows;
    QString serverFailure;  // what follows the text of the key less "ServerError"
    QString notLoggedIn;  // the text of notLoggedIn
    QString cannot;  // what joins it to the action
    KeySet blankRows;  // blanks beside Latin words
    KeySet asciiColonEndRows;
    KeySet fullWidthColonRows;
    KeySet asciiColonRows;  // inside, no blank after it
};

const char* const kLanguageNames = "en ja ko ru vi zh_CN zh_TW";
// A failure, an ASCII colon and a blank, then the cause.
const KeySet kCauseRows = keySet(
    "getCommissionFailedEmptyResponse getInviteCodeFailedEmptyData getInviteCodeFailedEmptyResponse "
    "getInviteCodeFailedFormatError getInviteCodeFailedMissingFields getKnowledgeDetailFailedEmptyData "
    "getKnowledgeDetailFailedEmptyResponse getKnowledgeDetailFailedFormatError getKnowledgeListFailedEmptyData "
    "getKnowledgeListFailedEmptyResponse getKnowledgeListFailedFormatError getPlanDetailFailedFormatError");

void checkChinese(const Texts& texts, const ChineseConventions& c)
{
    const Texts english = textsOf(englishMessageTable());
    const auto contains = [](const char16_t* what) { return [what](const QString& t) { return t.contains(what); }; };

    const KeySet serverRows
        = texts.keysWhere([](const QString& k, const QString&) { return k.endsWith(u"ServerError"); });
    const KeySet cannotRows
        = texts.keysWhere([](const QString& k, const QString&) { return k.startsWith(u"notLoggedInCannot"); });
    EXPECT_EQ(serverRows.size(), 18u);
    EXPECT_EQ(cannotRows.size(), 29u);
    for (const QString& key : serverRows) {
        QString base = texts[key.chopped(11)];
        if (base.endsWith(u':'))
            base.chop(1);
        EXPECT_EQ(texts[key], base + c.serverFailure) << qPrintable(key);
    }
    EXPECT_EQ(texts[u"notLoggedIn"_s], c.notLoggedIn);
    for (const QString& key : cannotRows) {
        EXPECT_TRUE(texts[key].startsWith(c.notLoggedIn + c.cannot)) << qPrintable(key);
        EXPECT_GT(texts[key].size(), c.notLoggedIn.size() + c.cannot.size()) << qPrintable(key);
    }

    // Commas: one form per row, never followed by a blank.
    EXPECT_KEYS(texts.fixedWhere(contains(u"，")), unite(unite(serverRows, cannotRows), c.fullWidthCommaRows),
        "full-width commas");
    EXPECT_EQ(texts.fixedWhere(contains(u",")).size(), size_t(c.asciiCommaRows)) << qPrintable(texts.locale);
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u',') && t.contains(u'，'); }), KeySet {},
        "both comma forms");
    EXPECT_KEYS(
        texts.keysWhere([](const QString&, const QString& t) { return t.contains(u", ") || t.contains(u"， "); }),
        KeySet {}, "comma and blank");

    // Other marks.
    const KeySet questions = texts.fixedWhere(contains(u"？"));
    EXPECT_EQ(questions.size(), 16u) << qPrintable(texts.locale);
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u'？') && !t.endsWith(u'？'); }), KeySet {},
        "？ inside a text");
    EXPECT_KEYS(texts.fixedWhere(contains(u"?")), keySet("resetTip"), "ASCII question mark");
    EXPECT_TRUE(texts[u"resetTip"_s].endsWith(u'?'));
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
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }),
        english.fixedWhere([](const QString& t) { return t.endsWith(u"..."); }), "ending in ...");
    EXPECT_KEYS(texts.fixedWhere(contains(u"…")), KeySet {}, "ellipsis character");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u'。'); }),
        keySet("campusNetworkNote desc developerModeEnableTip messageTestTip webView2NotInstalledDesc"),
        "ending in 。");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.chopped(1).contains(u'。'); }),
        keySet("campusNetworkNote cancelOrderDesc changePlanConfirm changePlanConfirmDesc "
               "paymentConfirmDescription"),
        "。 between sentences");
    EXPECT_KEYS(texts.fixedWhere(contains(u"；")), keySet("paymentConfirmDescription"), "；");

    // Colons.
    const auto colons = [](const QString& t) { return t.contains(u':') || t.contains(u'：'); };
    EXPECT_KEYS(texts.fixedWhere(colons),
        unite(unite(kCauseRows, c.asciiColonEndRows), unite(c.fullWidthColonRows, c.asciiColonRows)), "colons");
    for (const QString& key : kCauseRows)
        EXPECT_EQ(texts[key].count(u": "_s), 1) << qPrintable(key);
    for (const QString& key : c.asciiColonEndRows)
        EXPECT_TRUE(texts[key].endsWith(u':')) << qPrintable(key);
    for (const QString& key : c.fullWidthColonRows)
        EXPECT_FALSE(texts[key].contains(u':')) << qPrintable(key);
    for (const QString& key : c.asciiColonRows)
        EXPECT_TRUE(texts[key].contains(u':') && !texts[key].contains(u": ") && !texts[key].endsWith(u':'))
            << qPrintable(key);

    // Blanks: only U+0020, only beside Latin words and after a cause's colon; no
    // text begins with one and only profileHasUpdate ends with one.
    EXPECT_KEYS(texts.fixedWhere(contains(u" ")), unite(unite(c.blankRows, kCauseRows), keySet("profileHasUpdate vi")),
        "blanks");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.contains(u'\u3000') || t.contains(u'\u00a0'); }),
        KeySet {}, "other blanks");
    EXPECT_KEYS(texts.keysWhere([](const QString&, const QString& t) { return t.startsWith(u' '); }), KeySet {},
        "leading blank");
    EXPECT_KEYS(texts.fixedWhere([](const QString& t) { return t.endsWith(u' '); }), keySet("profileHasUpdate"),
        "trailing blank");
    EXPECT_EQ(texts[u"profileHasUpdate"_s].size(), 18);
    EXPECT_KEYS(texts.fixedWhere(contains(u"TUN")), KeySet {}, "TUN is translated");
}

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

// Keys whose rows hold a term, as the Part lists them.
struct TermRows {
    const char16_t* term;
    const char* keys;
};

void checkTermRows(const Texts& texts, std::initializer_list<TermRows> table)
{
    for (const TermRows& row : table)
        EXPECT_KEYS(texts.keysWhere([&](const QString&, const QString& t) { return t.contains(row.term); }),
            keySet(row.keys), qPrintable(QString::fromUtf16(row.term)));
}

void checkSimplifiedChinese(const Texts& texts)
{
    checkChinese(texts, kSimplified);
    checkTermRows(texts,
        {
            { u"账户", "accountInfo accountManagement balance transferToBalance" },
            { u"覆盖", "changePlanConfirmDesc overrideDnsDesc overrideOriginRules recoveryStrategy_override" },
            { u"内核", "core coreInfo desc externalControllerDesc" },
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
    const QList<QChar> traditional = conversion.chars.values();
    const KeySet names = keySet(kLanguageNames);
    EXPECT_KEYS(texts.keysWhere([&](const QString& k, const QString& t) {
        return !names.count(k) && std::any_of(t.begin(), t.end(), [&](QChar c) {
            return traditional.contains(c) && !conversion.chars.contains(c);
        });
    }),
        KeySet {}, "traditional characters");
}

void checkTraditionalChinese(const Texts& texts)
{
    checkChinese(texts, kTraditional);
    const Conversion conversion = readConversion();
    const Texts simplified = textsOf("zh_CN");
    for (const auto& [key, text] : texts.text) {
        if (conversion.own.count(key)) {
            EXPECT_FALSE(std::any_of(text.begin(), text.end(), [&](QChar c) { return conversion.chars.contains(c); }))
                << "simplified character in " << qPrintable(key);
            EXPECT_NE(text, conversion.convert(key, simplified[key]))
                << qPrintable(key) << " is marked own but equals its conversion";
        } else {
            EXPECT_EQ(text, conversion.convert(key, simplified[key])) << qPrintable(key);
        }
    }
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
    for (const auto& [term, rows] : counts)
        EXPECT_EQ(texts.keysWhere([&](const QString&, const QString& t) { return t.contains(term); }).size(), rows)
            << qPrintable(QString::fromUtf16(term));
    static const QRegularExpression commission(u"(?<!返)傭金"_s);
    EXPECT_EQ(texts.keysWhere([](const QString&, const QString& t) { return t.contains(commission); }).size(), 6u);
    for (const char16_t* term : { u"網路", u"伺服器", u"設定", u"登入", u"連結", u"預設", u"取得", u"區域網", u"堆疊" })
        for (const QString& key : texts.keysWhere([&](const QString&, const QString& t) { return t.contains(term); }))
            EXPECT_TRUE(conversion.own.count(key))
                << qPrintable(key) << " uses " << qPrintable(QString::fromUtf16(term));
}

// Per language: whether the table must be complete (a partial table is checked
// for the order of its rows only), the keys whose rows may hold the English
// text (none named: not checked yet) and the checks of its own conventions.
struct LanguageRules {
    const char* locale;
    bool complete;
    const char* sameAsEnglish;
    void (*conventions)(const Texts&);
};

const LanguageRules kRules[] = {
    { "en", true, nullptr, nullptr },
    { "ja", false, nullptr, nullptr },
    { "ko", false, nullptr, nullptr },
    { "ru", false, nullptr, nullptr },
    { "vi", false, nullptr, nullptr },
    { "zh_CN", true, "en ja ko ru vi zh_CN zh_TW fallback url", checkSimplifiedChinese },
    { "zh_TW", true, "en ja ko ru vi zh_CN fallback url", checkTraditionalChinese },
};

}  // namespace

TEST(TableLint, RulesCoverEveryTable)
{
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
        qsizetype last = -1;
        for (const QString& key : rows) {
            const qsizetype at = keys.indexOf(key);
            EXPECT_GT(at, last) << rules.locale << ": " << qPrintable(key) << " unknown, repeated or out of order";
            last = std::max(last, at);
        }
        if (rules.complete) {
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
            EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C)) << where;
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
            found.sort();
            englishSlots.sort();
            EXPECT_EQ(found, englishSlots) << where;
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
        const KeySet same = texts.keysWhere([&](const QString& k, const QString& t) { return english[k] == t; });
        const KeySet allowed = keySet(rules.sameAsEnglish);
        if (rules.complete) {
            EXPECT_KEYS(same, allowed, "rows equal to English");
        } else {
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
        SCOPED_TRACE(rules.locale);
        const Texts texts = textsOf(rules.locale);
        ASSERT_FALSE(texts.text.empty());
        rules.conventions(texts);
    }
}

// Rows whose quirks the tables keep, as the active locale shows them.
TEST(TableLint, ChineseQuirksAsShown)
{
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
        loadLocalizedMessages(*parseLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(localizedText({}, QString::fromLatin1(c.key)), c.text) << c.locale << " " << c.key;
    }
    loadLocalizedMessages(*parseLocale(u"en"_s));
}
