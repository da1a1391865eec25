// Locale texts, names, the choice of a supported locale and loading.

#include <QObject>
#include <gtest/gtest.h>

#include "l10n/locale.h"
#include "l10n/locale_names.h"
#include "l10n/locale_notifier.h"
#include "l10n/message_loader.h"
#include "l10n/message_lookup.h"
#include "l10n/message_table.h"

using namespace corvanta::l10n;
using namespace Qt::StringLiterals;

namespace {

// A script or country left out is nullopt, which is not equal to an empty text: parsing "en_"
// gives the country "", parsing "en" gives none.
Locale locale(const char* language, std::optional<QString> script = {}, std::optional<QString> country = {})
{
    return Locale{QString::fromLatin1(language), std::move(script), std::move(country)};
}

// Names the table that lookups use for the active locale, or "none" when they have no table and
// fall back to the key itself.
QString servingTable()
{
    const MessageTable* table = messageTableForLookup();
    return table ? table->tableLocaleName() : u"none"_s;
}

}  // namespace

TEST(Locale, ParseAndTextForm)
{
    // The text is split at "_" alone: one part is the language, two are language and country,
    // three have the script between them, and four are refused. "EN-us" has no "_", so the whole
    // of it becomes the language.
    EXPECT_EQ(parseLocale(std::nullopt), std::nullopt);
    EXPECT_EQ(parseLocale(u"a_b_c_d"_s), std::nullopt);
    EXPECT_EQ(parseLocale(u""_s), locale(""));
    EXPECT_EQ(parseLocale(u"zh_CN"_s), locale("zh", {}, u"CN"_s));
    EXPECT_EQ(parseLocale(u"zh_Hant_TW"_s), locale("zh", u"Hant"_s, u"TW"_s));
    EXPECT_EQ(parseLocale(u"en_"_s), locale("en", {}, u""_s));
    EXPECT_EQ(parseLocale(u"EN-us"_s), locale("EN-us"));

    EXPECT_EQ(locale("zh", u"Hant"_s, u"TW"_s).toString(), u"zh_Hant_TW"_s);
    // Empty parts are left out together with their "_", so text and locale don't always
    // round-trip: "en_" is written back as "en".
    EXPECT_EQ(locale("zh", u""_s, u"TW"_s).toString(), u"zh_TW"_s);
    EXPECT_EQ(locale("en", {}, u""_s).toString(), u"en"_s);
    QStringList texts;
    for (const Locale& l : supportedLocales())
        texts << l.toString();
    EXPECT_EQ(texts, (QStringList{u"en"_s, u"ja"_s, u"ko"_s, u"ru"_s, u"vi"_s, u"zh_CN"_s, u"zh_TW"_s}));
}

// Only the language code counts; script and country are never looked at.
TEST(Locale, SupportedByLanguageOnly)
{
    const struct {
        Locale locale;
        bool supported;
    } cases[] = {
        {locale("en", {}, u"US"_s), true},  {locale("zh", {}, u"HK"_s), true},
        {locale("ja"), true},               {locale("zh", u"Hant"_s, u"MO"_s), true},
        {locale("vi", {}, u""_s), true},    {locale("pt", {}, u"BR"_s), false},
        {locale("EN"), false},              {locale(""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSupportedLocale(c.locale), c.supported) << qPrintable(c.locale.toString());
}

TEST(Locale, CanonicalName)
{
    // "-" becomes "_" and a two-letter second part is put in capitals, while a longer one such as
    // Hant stays. The case of the language is kept, as in "EN_us", and "C" has a fixed name of its
    // own.
    const struct {
        QString name, canonical;
    } cases[] = {
        {u"en"_s, u"en"_s},           {u"en_us"_s, u"en_US"_s},     {u"zh-tw"_s, u"zh_TW"_s},
        {u"zh_Hant"_s, u"zh_Hant"_s}, {u"zh-Hant"_s, u"zh_Hant"_s}, {u"C"_s, u"en_ISO"_s},
        {u"english"_s, u"english"_s}, {u"fil-ph"_s, u"fil_PH"_s},   {u"zh_Hant_TW"_s, u"zh_Hant_TW"_s},
        {u"EN_us"_s, u"EN_US"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canonicalLocaleName(c.name), c.canonical) << qPrintable(c.name);
}

TEST(Locale, FallbackSearchOrder)
{
    QStringList tried;
    // Refusing each name makes the search run to its end, so tried records the full order.
    const auto record = [&tried](const QString& name) {
        tried << name;
        return false;
    };
    EXPECT_EQ(resolveLocaleName(u"IW-il"_s, record, u"none"_s), u"none"_s);
    // The name as given comes first, then its canonical form, then the lower-case language. "iw"
    // is the old code for Hebrew and "he" the current one, which is why both are tried. Repeated
    // names show that the search doesn't drop duplicates.
    EXPECT_EQ(tried, (QStringList{u"IW-il"_s, u"IW_IL"_s, u"iw"_s, u"IW-il"_s, u"he"_s, u"IW_IL"_s, u"fallback"_s}));
    const auto isJa = [](const QString& name) { return name == u"ja"_s; };
    // "JA" is found through its lower-case language. "japanese" matches nothing, and with no
    // fallback name the result is nullopt.
    EXPECT_EQ(resolveLocaleName(u"JA"_s, isJa, std::nullopt), u"ja"_s);
    EXPECT_EQ(resolveLocaleName(u"japanese"_s, isJa, std::nullopt), std::nullopt);
}

// The setting's text as stored: the supported locale it resolves to, and
// what loading it directly makes active and which table then serves.
TEST(Locale, ResolutionAndLoading)
{
    const struct {
        QString stored, resolved, active, table;
    } cases[] = {
        {u"ja_JP"_s, u"ja"_s, u"ja_JP"_s, u"ja"_s},
        {u"en_GB"_s, u"en"_s, u"en_GB"_s, u"en"_s},
        {u"zh"_s, u"zh_CN"_s, u"zh"_s, u"none"_s},
        {u"zh_HK"_s, u"zh_TW"_s, u"zh_HK"_s, u"none"_s},
        {u"zh_Hant_"_s, u"zh_TW"_s, u"zh"_s, u"none"_s},
        {u"zh_Hant_TW"_s, u"zh_TW"_s, u"zh_Hant_TW"_s, u"none"_s},
        {u"zh_TW"_s, u"zh_TW"_s, u"zh_TW"_s, u"zh_TW"_s},
        {u"C"_s, u"en"_s, u"en_ISO"_s, u"en"_s},
        {u"de"_s, u"en"_s, u"de"_s, u"none"_s},
        {u"en_"_s, u"en"_s, u"en"_s, u"en"_s},
        {u"ko_kr"_s, u"ko"_s, u"ko_KR"_s, u"ko"_s},
    };
    for (const auto& c : cases) {
        const Locale stored = *parseLocale(c.stored);
        // The preferred locale ru is there to show that it isn't used once a setting is stored:
        // "de" has no table and gives en, not ru.
        EXPECT_EQ(resolveLocale(stored, {locale("ru")}).toString(), c.resolved) << qPrintable(c.stored);
        // The stored locale is loaded here, not the resolved one. That is why zh_HK resolves to
        // zh_TW but is served by no table, while en_GB still reaches the table of its language,
        // en.
        loadLocalizedMessages(stored);
        EXPECT_EQ(activeLocaleName(), c.active) << qPrintable(c.stored);
        EXPECT_EQ(servingTable(), c.table) << qPrintable(c.stored);
    }
}

TEST(Locale, SystemPreferredLocalesInOrder)
{
    // The first preferred locale with a supported language wins: de_DE and fr are passed over and
    // ja_Jpan_JP gives ja. When none fits, or the list is empty, the result is en.
    const struct {
        QList<Locale> preferred;
        QString resolved;
    } cases[] = {
        {{locale("de", {}, u"DE"_s), locale("fr"), locale("ja", u"Jpan"_s, u"JP"_s)}, u"ja"_s},
        {{locale("en", {}, u"GB"_s), locale("zh", {}, u"CN"_s)}, u"en"_s},
        {{locale("de"), locale("zh", u"Hant"_s, u"HK"_s)}, u"zh_TW"_s},
        {{locale("zh", u"Hans"_s, u"CN"_s)}, u"zh_CN"_s},
        {{locale("und")}, u"en"_s},
        {{}, u"en"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveLocale(std::nullopt, c.preferred).toString(), c.resolved) << qPrintable(c.resolved);
    EXPECT_FALSE(systemPreferredLocales().isEmpty());
}

TEST(Locale, LoadIsDoneWhenTheCallReturns)
{
    int changed = 0;
    // The context object of the connection. It is declared after changed and so destroyed before
    // it, which cuts the connection before the counter goes away.
    QObject receiver;
    QObject::connect(&localeNotifier(), &LocaleNotifier::localeChanged, &receiver, [&changed] { ++changed; });
    const LocalizedMessages m = loadLocalizedMessages(locale("ja", {}, u"JP"_s));
    // The signal has been delivered by the time the call returns; no event loop runs here.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(activeLocaleName(), u"ja_JP"_s);
    EXPECT_EQ(m.daysAgo(1), u"1 日前"_s);
    EXPECT_EQ(localizedMessages().daysAgo(2), u"2 日前"_s);

    loadLocalizedMessages(locale("ko"));
    EXPECT_EQ(m.daysAgo(3), u"3일 전"_s);  // any accessor gives the active locale's texts
    loadLocalizedMessages(locale("ja"));
    // Three loads, three signals.
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(activeLocaleName(), u"ja"_s);
    EXPECT_EQ(m.daysAgo(4), u"4 日前"_s);
}
