// The key list, the English table and the lookup's fallbacks.

#include <vector>

#include <QStringList>
#include <gtest/gtest.h>

#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "l10n/message_lookup.h"
#include "l10n/message_table.h"

using namespace corvanta::l10n;
using namespace Qt::StringLiterals;

namespace {

// The optional is dereferenced unchecked, so name has to be one that parseLocale accepts: a text
// of four parts such as "a_b_c_d" gives no locale.
void load(const char* name)
{
    loadLocalizedMessages(*parseLocale(QString::fromLatin1(name)));
}

// The keys whose messages take arguments, in the order of messageKeys(). EnglishHasTheKeysInOrder
// gathers the same list by walking the keys and compares the two as lists, so a new template
// belongs at its sorted place here.
const QStringList kTemplateKeys{
    u"charNotAllowedTip"_s, u"chatFileNotFound"_s,   u"chatFileNotRegular"_s,   u"chatFileUnreadable"_s,
    u"clearDataDatabaseFailed"_s, u"clearDataNotDeleted"_s, u"clearDataPreferencesFailed"_s,
    u"clearDataProfilesFailed"_s,
    u"daysAgo"_s,          u"deleteMultipTip"_s,      u"deleteTip"_s,          u"details"_s,
    u"emptyTip"_s,         u"existsTip"_s,            u"folderNotCreated"_s,   u"getCustomerServiceConfigFailed"_s,
    u"hoursAgo"_s,         u"initCrispChatFailed"_s,  u"minutesAgo"_s,         u"monthsAgo"_s,
    u"nullTip"_s,          u"numberTip"_s,            u"openPaymentAppAsk"_s,  u"pleaseWaitSeconds"_s,
    u"portTip"_s,
    u"refreshFailed"_s,    u"remainingDaysPrefix"_s,  u"requestFailedRetries"_s,
    u"retryWithCount"_s,   u"scriptTimedOut"_s,       u"selectedCountTitle"_s,
    u"trafficResetDate"_s, u"updateApiNoDownloadLink"_s,
    u"urlTip"_s,           u"yearsAgo"_s};

}  // namespace

TEST(Catalogue, EnglishHasTheKeysInOrder)
{
    const auto keys = messageKeys();
    // 950 keys, and the texts pages showed as they were written: "Close",
    // "Invalid url", "Landing proxy", "Timeout", the refused character and
    // the failures the controller, the links, the logout, the chat upload and
    // the script editor once put together in English.
    ASSERT_EQ(keys.size(), 950u);
    EXPECT_EQ(keys.front(), "HistoryDoc"_L1);
    EXPECT_EQ(keys[1], "PleasebuyPlan"_L1);
    EXPECT_EQ(keys.back(), "zoom"_L1);
    // Strictly less, so a repeated key fails as well as a misplaced one. The comparison goes by
    // code unit, which puts capitals before small letters: "HistoryDoc" comes first and "zoom"
    // last.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(QString(keys[i - 1]).compare(QString(keys[i])), 0) << "at " << i;

    const MessageTable& english = englishMessageTable();
    EXPECT_EQ(english.tableLocaleName(), u"en"_s);
    QStringList templates;
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(english.hasEntry(int(i))) << keys[i].data();
        if (english.argumentCount(int(i)) > 0)
            templates << QString(keys[i]);
        // The lookup has to undo the list: the key at position i gives i back.
        EXPECT_EQ(messageKeyIndex(QString(keys[i])), int(i));
    }
    EXPECT_EQ(templates, kTemplateKeys);
    // Case counts in the lookup: "about" is a key, "About" is not.
    EXPECT_EQ(messageKeyIndex(u"About"_s), std::nullopt);
    EXPECT_EQ(messageKeyIndex(u""_s), std::nullopt);
}

TEST(Catalogue, EveryTableHasTheSameTemplates)
{
    const MessageTable& english = englishMessageTable();
    ASSERT_EQ(builtInMessageTables().size(), 7u);
    for (const MessageTable& table : builtInMessageTables()) {
        // Pointers are compared, so the search has to hand out the table in the built-in list
        // itself, not an equal copy.
        EXPECT_EQ(findMessageTable(table.tableLocaleName()), &table);
        for (const QString& key : kTemplateKeys) {
            const int index = *messageKeyIndex(key);
            EXPECT_TRUE(table.hasEntry(index)) << qPrintable(table.tableLocaleName()) << " " << qPrintable(key);
            EXPECT_EQ(table.argumentCount(index), english.argumentCount(index)) << qPrintable(key);
        }
    }
    // Names are matched whole and with their case: zh_CN and zh_TW have tables, bare zh has none.
    EXPECT_EQ(findMessageTable(u"zh"_s), nullptr);
    EXPECT_EQ(findMessageTable(u"EN"_s), nullptr);
}

TEST(Catalogue, EnglishTextsAreStoredExactly)
{
    load("en");
    const LocalizedMessages m;
    // Blanks at the edges and the full-width colon U+FF1A belong to the texts. scanCodeToPay and
    // scancodetopay differ only in case, yet are two keys with texts of their own.
    const struct {
        const char* key;
        QString text;
    } cases[] = {
        {"ago", u" Ago"_s},
        {"entries", u" entries"_s},
        {"createTime", u"Create time: "_s},
        {"openPaymentPageFailed", u"Failed to open payment page:"_s},
        {"connectivity", u"Connectivity\uFF1A"_s},
        {"scanCodeToPay", u"Scan code to pay"_s},
        {"scancodetopay", u"After scanning the QR code, click \"I have paid\""_s},
        {"tip", u"tip"_s},
        {"dashboard", u"Home"_s},
        {"rule", u"Smart"_s},
        {"expand", u"Standard"_s},
        {"cancelOrderDesc",
         u"System did not detect payment success,continuing to cancel will close this order. Do you want to continue?"_s},
        {"connecting", u"Connecting..."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localizedText({}, QString::fromLatin1(c.key)), c.text) << c.key;
    EXPECT_EQ(m.auto_(), u"Auto"_s);
    EXPECT_EQ(m.register_(), u"Register"_s);
    EXPECT_EQ(m.paidTime(), u"Paid time: "_s);
}

// A locale name, a page name or a mode name is looked up as its own text.
TEST(Catalogue, DynamicKeys)
{
    load("en_GB");
    EXPECT_EQ(localizedText(u"zh_CN"_s), u"中文简体"_s);
    EXPECT_EQ(localizedText(u"zh_TW"_s), u"中文繁体"_s);
    EXPECT_EQ(localizedText(u"ko"_s), u"한국인"_s);
    EXPECT_EQ(localizedText(u"dashboard"_s), u"Home"_s);
    EXPECT_EQ(localizedText(u"tonalSpotScheme"_s), u"TonalSpot"_s);
    EXPECT_EQ(localizedText(u"about"_s, u""_s), u"About"_s);  // an empty key is no key
    EXPECT_EQ(localizedText(u"Not a key"_s), u"Not a key"_s);
    EXPECT_EQ(localizedText(u"ZH_CN"_s), u"ZH_CN"_s);

    load("fr");  // no table: the key itself
    EXPECT_EQ(localizedText(u"zh_CN"_s), u"zh_CN"_s);
    EXPECT_EQ(localizedText(u"direct"_s), u"direct"_s);
}

// Whatever a table lacks, a getter shows the English text.
TEST(Catalogue, MissingEntriesFallBackToEnglish)
{
    const MessageTable& english = englishMessageTable();
    const QString args[] = {u"A"_s, u"B"_s};
    for (const MessageTable& table : builtInMessageTables()) {
        load(qPrintable(table.tableLocaleName()));
        for (int i = 0; i < int(messageKeys().size()); ++i) {
            // Both arguments are passed for each key, including fixed texts and templates with one
            // slot. The expected text comes straight from a table, while messageText goes through
            // the loaded locale.
            const auto expected = table.hasEntry(i) ? table.message(i, args) : english.message(i, args);
            ASSERT_EQ(messageText(i, {args[0], args[1]}), *expected) << messageKeys()[i].data();
        }
    }
}

TEST(Catalogue, LookupInATableWithGaps)
{
    // A piece is a text, its length and a slot number. Slot -1 marks literal text; the last piece
    // has no text and stands for argument 0.
    const MessagePiece pieces[] = {{u"Über", 4, -1}, {u"vor ", 4, -1}, {nullptr, 0, 0}};
    std::vector<quint32> starts(messageKeys().size() + 1, 0);
    const int about = *messageKeyIndex(u"about"_s);
    const int daysAgo = *messageKeyIndex(u"daysAgo"_s);
    // Entry i owns the pieces from starts[i] up to starts[i + 1], hence one start more than there
    // are keys. The starts are 0 up to and including about, 1 from there up to daysAgo, and 3
    // after it. So about gets piece 0, daysAgo gets pieces 1 and 2, and the other keys get an
    // empty range, which is a gap.
    for (size_t i = 0; i < starts.size(); ++i)
        starts[i] = quint32(i > size_t(about)) + 2 * quint32(i > size_t(daysAgo));
    const MessageTable table("de"_L1, pieces, starts);

    EXPECT_EQ(lookupMessage(&table, u"About"_s, u"about"_s, {}), u"Über"_s);
    // A gap gives back the first argument, the text to fall back on.
    EXPECT_EQ(lookupMessage(&table, u"Account"_s, u"account"_s, {}), u"Account"_s);
    // Without a name the text itself serves as the key.
    EXPECT_EQ(lookupMessage(&table, u"about"_s, {}, {}), u"Über"_s);
    EXPECT_EQ(lookupMessage(&table, u"5 days ago"_s, u"daysAgo"_s, {u"5"_s}), u"vor 5"_s);
    // An argument that isn't supplied is written as "null"; the lookup doesn't fail.
    EXPECT_EQ(lookupMessage(&table, u"x"_s, u"daysAgo"_s, {}), u"vor null"_s);
    EXPECT_EQ(lookupMessage(nullptr, u"About"_s, u"about"_s, {}), u"About"_s);
}
