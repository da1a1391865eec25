/*
 * Reads configuration records from JSON text, writes them back and compares the results field by
 * field. Most cases pass a literal through readConfig, which parses it and hands the tree to
 * readConfigOrDefault, and then look at the fields of the Config that comes out. Cases about the
 * stored form go the other way with base::toJson, and throughText joins both directions through
 * real text. There is no fixture and no shared state, so the cases can run in any order. Key
 * orders, defaults and error texts are spelled out as literals, so a change to the stored form
 * fails here.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/record_hash.h"
#include "base/record_json.h"
#include "base/record_text.h"
#include "core/config.h"
#include "core/migration_data.h"

using namespace corvanta;
using namespace corvanta::core;
using base::Json;
using base::parseJson;

namespace {

// Takes the whole path from text to record. An exception from the parser and one from the reader
// look alike to the callers, so the literals passed in must be valid JSON.
Config readConfig(const char* text)
{
    return readConfigOrDefault(parseJson(text));
}

// Write, encode as text, decode and read again: what a restart does.
template <typename T>
T throughText(const T& value)
{
    return base::fromJson<T>(parseJson(base::dumpJson(base::toJson(value))));
}

// Keys come out in the order the object holds them. The expected lists are not alphabetical, so
// these comparisons only pass while Json keeps insertion order.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// When reading succeeds the result is dropped and a fixed text returned, so a comparison with an
// expected message fails readably instead of passing by accident.
std::string errorOf(const char* text)
{
    try {
        readConfig(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ConfigTest, NothingEmptyOrNonObjectReadsAsDefault)
{
    const Config defaults;
    EXPECT_EQ(readConfigOrDefault(std::nullopt), defaults);
    EXPECT_EQ(readConfigOrDefault(Json()), defaults);
    EXPECT_EQ(readConfig("{}"), defaults);
    // A wrong type is forgiven only at the top level in this form: 42 reads as the defaults, while
    // 5 as the value of themeProps throws, as TolerantAndStrictFields shows.
    EXPECT_EQ(readConfig("42"), defaults);
    EXPECT_EQ(readConfig("[1, 2]"), defaults);
    EXPECT_FALSE(defaults.currentProfileId.has_value());
    EXPECT_FALSE(defaults.davProps.has_value());
    // A default Config carries a primary colour, but a ThemeProps read from an empty object
    // carries none. The two sources of defaults differ, so one cannot replace the other.
    EXPECT_EQ(defaults.themeProps.primaryColor, defaultPrimaryColor);
    EXPECT_EQ(defaults.appSettingProps.testUrl, QStringLiteral("http://cp.cloudflare.com/generate_204"));
}

TEST(ConfigTest, NumbersTruncateAndNullsTakeDefaults)
{
    const Config config = readConfig(R"({"currentProfileId": 12.7, "overrideDns": null,
        "windowProps": {"width": 800}, "appSettingProps": null})");
    // The fraction is cut, not rounded: 12.7 gives 12, where rounding would give 13.
    EXPECT_EQ(config.currentProfileId, 12);
    EXPECT_FALSE(config.overrideDns);
    EXPECT_EQ(config.windowProps.width, 800.0);
    EXPECT_EQ(config.appSettingProps, AppSettingProps{});

    // An empty windowProps has zero sizes but no position, so an unset top or left can be told
    // apart from a window placed at 0.
    const Config empty = readConfig(R"({"windowProps": {}})");
    EXPECT_EQ(empty.windowProps.width, 0.0);
    EXPECT_EQ(empty.windowProps.height, 0.0);
    EXPECT_FALSE(empty.windowProps.top.has_value());
    EXPECT_FALSE(empty.windowProps.left.has_value());
}

TEST(ConfigTest, WritesEveryKeyInOrderAndDropsUnknownOnes)
{
    // Stray keys sit at four depths and are the only content, so the record read equals the
    // defaults and the written form must match that of a plain Config.
    const Json written = base::toJson(readConfig(R"({"stray": 1, "appSettingProps": {"stray": 2},
        "patchClashConfig": {"tun": {"stray": 3}, "dns": {"fallback-filter": {"stray": 4}}}})"));
    EXPECT_EQ(written, base::toJson(Config{}));
    EXPECT_EQ(keysOf(written),
              (std::vector<std::string>{"currentProfileId", "overrideDns", "appSettingProps", "davProps",
                                        "networkProps", "vpnProps", "themeProps", "proxiesStyleProps",
                                        "windowProps", "patchClashConfig"}));
    // An unset davProps is written as an explicit null rather than left out, which keeps the list
    // of top-level keys complete.
    EXPECT_TRUE(written["davProps"].is_null());
    EXPECT_EQ(keysOf(written["appSettingProps"]),
              (std::vector<std::string>{"locale", "dashboardWidgets", "onlyStatisticsProxy", "autoLaunch",
                                        "silentLaunch", "autoRun", "openLogs", "closeConnections", "testUrl",
                                        "isAnimateToPage", "autoCheckUpdate", "showLabel", "disclaimerAccepted",
                                        "crashlyticsTip", "crashlytics", "minimizeOnExit", "hidden",
                                        "developerMode", "restoreStrategy", "showTrayTitle"}));
    EXPECT_EQ(written["appSettingProps"]["dashboardWidgets"],
              parseJson(R"(["outboundMode", "trafficUsage", "systemProxyButton", "tunButton"])"));
}

TEST(ConfigTest, TolerantAndStrictFields)
{
    struct Case {
        const char* json;
        bool throws;
    };
    // How a bad value is treated depends on the field. Inside themeProps it brings back the whole
    // default theme, and one bad entry in dashboardWidgets replaces the entire list: ["tunButton",
    // "clock"] gives the default widgets, not a list with tunButton alone. A value of the wrong
    // shape, such as a plain string for the list, throws instead.
    const Case cases[] = {
        {R"({"themeProps": {"themeMode": "sepia"}})", false},
        {R"({"themeProps": {"schemeVariant": "pastel"}})", false},
        {R"({"themeProps": {"pureBlack": "yes"}})", false},
        {R"({"themeProps": 5})", true},
        {R"({"appSettingProps": {"dashboardWidgets": ["tunButton", "clock"]}})", false},
        {R"({"appSettingProps": {"dashboardWidgets": ["tunButton", 3]}})", false},
        {R"({"appSettingProps": {"dashboardWidgets": "tunButton"}})", true},
        {R"({"appSettingProps": {"restoreStrategy": "merge"}})", true},
        {R"({"appSettingProps": 1})", true},
        {R"({"networkProps": {"bypassDomain": ["localhost", 1]}})", true},
        {R"({"networkProps": {"routeMode": "all"}})", true},
        {R"({"vpnProps": {"accessControlProps": []}})", true},
        {R"({"davProps": {"uri": "https://dav.example", "user": "me"}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.throws) {
            EXPECT_ANY_THROW(readConfig(c.json));
            continue;
        }
        const Config config = readConfig(c.json);
        // Both checks run for each tolerant row: the record that was touched has fallen back, and
        // the other one was left at its default.
        EXPECT_EQ(config.themeProps, defaultThemeProps());
        EXPECT_EQ(config.appSettingProps.dashboardWidgets, defaultDashboardWidgets());
    }
    // The message quotes the rejected value and then lists the accepted names in a fixed order.
    EXPECT_EQ(errorOf(R"({"appSettingProps": {"restoreStrategy": "merge"}})"),
              "`merge` is not one of the supported values: compatible, override");
    EXPECT_EQ(errorOf(R"({"networkProps": {"routeMode": "all"}})"),
              "`all` is not one of the supported values: bypassPrivate, config");
}

TEST(ConfigTest, EmptyListsAndMapsStayEmpty)
{
    // A list that is present but empty is a choice and must not be refilled. For instance,
    // bypassDomain has 17 entries when its key is absent and none when it is given as [].
    const Config config = readConfig(R"({"appSettingProps": {"dashboardWidgets": []},
        "networkProps": {"bypassDomain": []}, "themeProps": {"primaryColors": []},
        "patchClashConfig": {"tun": {"dns-hijack": []}, "dns": {"nameserver-policy": {}, "nameserver": []},
                             "hosts": {}, "rule": []}})");
    EXPECT_TRUE(config.appSettingProps.dashboardWidgets.empty());
    EXPECT_TRUE(config.networkProps.bypassDomain.empty());
    EXPECT_TRUE(config.themeProps.primaryColors.empty());
    EXPECT_TRUE(config.patchClashConfig.tun.dnsHijack.empty());
    EXPECT_TRUE(config.patchClashConfig.dns.nameserverPolicy.empty());
    EXPECT_TRUE(config.patchClashConfig.dns.nameserver.empty());
    EXPECT_EQ(throughText(config), config);
}

TEST(ConfigTest, EveryDashboardWidgetReadsBackByItsOwnName)
{
    // These three widgets are not in the default list, so a silent fallback to the defaults would
    // show up as a mismatch.
    const Config config = readConfig(R"({"appSettingProps": {"dashboardWidgets": ["landingProxyButton",
        "vpnButton", "campusNetwork"]}})");
    EXPECT_EQ(config.appSettingProps.dashboardWidgets,
              (std::vector<DashboardWidget>{DashboardWidget::landingProxyButton, DashboardWidget::vpnButton,
                                            DashboardWidget::campusNetwork}));
    EXPECT_EQ(base::toJson(config)["appSettingProps"]["dashboardWidgets"][0], "landingProxyButton");
}

TEST(ConfigTest, DefaultAndChangedConfigSurviveWriteAndRead)
{
    EXPECT_EQ(throughText(Config{}), Config{});

    Config changed;
    changed.currentProfileId = 999999;
    changed.overrideDns = true;
    changed.appSettingProps.locale = QStringLiteral("ja");
    changed.appSettingProps.restoreStrategy = RestoreStrategy::override;
    // The password stays empty on purpose: writing blanks it, so any other value would make the
    // record read back differ from this one.
    changed.davProps = DAVProps{QStringLiteral("https://dav.example/"), QStringLiteral("me"), QString(),
                                QStringLiteral("other.zip")};
    changed.networkProps.routeMode = RouteMode::bypassPrivate;
    changed.vpnProps.accessControlProps.mode = AccessControlMode::acceptSelected;
    changed.vpnProps.accessControlProps.acceptList = {QStringLiteral("com.example.app")};
    // The default has a colour, so this checks that a cleared colour comes back cleared and is not
    // filled in again.
    changed.themeProps.primaryColor.reset();
    changed.themeProps.themeMode = ThemeMode::dark;
    changed.themeProps.schemeVariant = DynamicSchemeVariant::fruitSalad;
    changed.themeProps.textScale = TextScale{true, 1.25};
    changed.proxiesStyleProps.cardType = ProxyCardType::min;
    changed.windowProps = WindowProps{680.0, 580.0, 10.5, 20.0};
    changed.patchClashConfig.mode = Mode::global;
    const Config reread = readConfigOrDefault(parseJson(base::dumpJson(base::toJson(changed))));
    EXPECT_EQ(reread, changed);
    // Equal records must hash alike. The last check also fails if equality ignored the changed
    // fields.
    EXPECT_EQ(base::hashValue(reread), base::hashValue(changed));
    EXPECT_NE(reread, Config{});
}

TEST(ConfigTest, BackupPasswordNeverStoredOrPrinted)
{
    const Config config = readConfig(
        R"({"davProps": {"uri": "https://dav.example", "user": "me", "password": "hunter2"}})");
    // Stops the case before the optional is dereferenced below.
    ASSERT_TRUE(config.davProps.has_value());
    EXPECT_EQ(config.davProps->password, QStringLiteral("hunter2"));
    // fileName has a default, the password has none: the strict table above rejects a davProps
    // without one. That is why the written form must keep the password key even though its text is
    // blanked.
    EXPECT_EQ(config.davProps->fileName, QStringLiteral("backup.zip"));

    const Json written = base::toJson(config);
    EXPECT_EQ(written["davProps"]["password"], "");
    // Masking has to hold for the nested record inside the whole Config as well as for the record
    // printed alone.
    EXPECT_FALSE(base::textForm(config).contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(base::textForm(*config.davProps).contains(QStringLiteral("password: ***")));
    // The stored form still reads: the key is there, only empty.
    EXPECT_EQ(readConfigOrDefault(written).davProps->password, QString());
}

TEST(ConfigTest, SubRecordReadersOfEmptyObjects)
{
    // Calls the sub-record readers directly, so the defaults seen here are those of each reader
    // and not the ones Config puts in place.
    const NetworkProps network = base::fromJson<NetworkProps>(Json::object());
    EXPECT_TRUE(network.systemProxy);
    // Has to be an assertion that ends the case, since index 16 is read below and exists only with
    // 17 entries.
    ASSERT_EQ(network.bypassDomain.size(), 17u);
    EXPECT_EQ(network.bypassDomain[5], QStringLiteral("localhost"));
    EXPECT_EQ(network.bypassDomain[13], QStringLiteral("172.2*"));
    EXPECT_EQ(network.bypassDomain[16], QStringLiteral("192.168.*"));
    EXPECT_EQ(network.routeMode, RouteMode::config);
    EXPECT_TRUE(network.autoSetSystemDns);
    EXPECT_FALSE(network.appendSystemDns);

    // Null counts as absent here and gives the default record, whereas a list in the same place
    // throws.
    const VpnProps vpn = base::fromJson<VpnProps>(parseJson(R"({"accessControlProps": null})"));
    EXPECT_EQ(vpn.accessControlProps.mode, AccessControlMode::rejectSelected);
    EXPECT_TRUE(vpn.accessControlProps.isFilterSystemApp);
    EXPECT_TRUE(vpn.accessControlProps.isFilterNonInternetApp);

    const ThemeProps theme = base::fromJson<ThemeProps>(Json::object());
    EXPECT_FALSE(theme.primaryColor.has_value());
    EXPECT_EQ(theme.primaryColors,
              (std::vector<std::int64_t>{0xFF795548, 0xFFD8C0C3, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFF1976D2,
                                         0xFF665390}));
    EXPECT_EQ(theme.themeMode, ThemeMode::system);
    EXPECT_EQ(theme.schemeVariant, DynamicSchemeVariant::content);
    EXPECT_FALSE(theme.pureBlack);
    EXPECT_EQ(theme.textScale, (TextScale{false, 1.0}));

    // Colours need 64-bit integers: 4294967295 must stay 0xFFFFFFFF, though it does not fit a
    // signed 32-bit value. List entries truncate like single numbers, so 12.9 becomes 12.
    const auto scaled = base::fromJson<ThemeProps>(parseJson(R"({"textScale": {"enable": true, "scale": 2},
        "primaryColors": [4294967295, 12.9]})"));
    EXPECT_EQ(scaled.textScale, (TextScale{true, 2.0}));
    EXPECT_EQ(scaled.primaryColors, (std::vector<std::int64_t>{0xFFFFFFFF, 12}));

    EXPECT_EQ(base::fromJson<ProxiesStyleProps>(Json::object()),
              (ProxiesStyleProps{ProxiesType::tab, ProxiesSortType::none, ProxiesLayout::standard,
                                 ProxiesIconStyle::standard, ProxyCardType::expand}));
}

TEST(ConfigTest, ThemeEnumsListTheirWireNames)
{
    // Read directly, an unknown variant throws; read as part of a Config, the same text yields the
    // default theme. FAIL returns from the test rather than throwing, so the catch below does not
    // swallow it.
    try {
        base::fromJson<ThemeProps>(parseJson(R"({"schemeVariant": "pastel"})"));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "`pastel` is not one of the supported values: tonalSpot, fidelity, monochrome, "
                               "neutral, vibrant, expressive, content, rainbow, fruitSalad");
    }
    // The stored name is bare, while enumText puts the type name in front; only the first belongs
    // in JSON.
    EXPECT_EQ(base::toJson(ThemeMode::dark), "dark");
    EXPECT_EQ(base::enumText(DynamicSchemeVariant::tonalSpot), QStringLiteral("DynamicSchemeVariant.tonalSpot"));
}

TEST(ConfigTest, NormalizeRebuildsObjectsAndLists)
{
    EXPECT_EQ(normalizeJsonMap(parseJson("[1]")), Json::object());
    EXPECT_EQ(normalizeJsonMap(Json()), Json::object());
    // Keys are given as b before a, and the dumped texts are compared, so a rebuild that sorted
    // keys or dropped the inner null would fail.
    const Json nested = parseJson(R"({"b": [{"c": null}, 2], "a": {"d": "x"}})");
    EXPECT_EQ(base::dumpJson(normalizeJsonMap(nested)), base::dumpJson(nested));
    EXPECT_TRUE(normalizeJsonValue(Json()).is_null());
    EXPECT_EQ(normalizeJsonValue(Json(3)), Json(3));
}

TEST(ConfigTest, MigratedConfigMapReadsLikeAStoredOne)
{
    MigrationData data;
    data.configMap = parseJson(R"({"overrideDns": true})");
    EXPECT_TRUE(readConfigOrDefault(data.configMap).overrideDns);
    // A MigrationData without a map takes the same route and ends at the defaults.
    EXPECT_EQ(readConfigOrDefault(MigrationData{}.configMap), Config{});
}
