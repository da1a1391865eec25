#pragma once
// The one persisted application configuration and its parts, stored as JSON
// with camelCase keys under the preferences key "config".
//
//   Config config = readConfigOrDefault(stored);   // nothing or a non-object: defaults
//   Config next = config; next.overrideDns = true; // copy with changes
//   base::toJson(next);                            // every key, in field order
//
// Readers ignore unknown keys and give the default for a missing or null key;
// a value of the wrong kind throws base::RecordError and an unknown enum name
// std::invalid_argument, except in the tolerant fields: a bad "themeProps"
// object or "dashboardWidgets" list reads as its default.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "base/json.h"
#include "base/record.h"
#include "core/clash_config.h"
#include "core/config_enums.h"
#include "core/enums.h"

namespace corvanta::core {

// A public endpoint that answers every plain-HTTP request with 204 and no body.
inline QString defaultTestUrl()
{
    return QStringLiteral("http://cp.cloudflare.com/generate_204");
}

struct AppSettingProps {
    std::optional<QString> locale;  // none: the user chose no language
    std::vector<DashboardWidget> dashboardWidgets = defaultDashboardWidgets();
    bool onlyStatisticsProxy = false;
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool openLogs = false;
    bool closeConnections = true;
    QString testUrl = defaultTestUrl();
    bool isAnimateToPage = true;
    bool autoCheckUpdate = true;
    bool showLabel = true;
    bool disclaimerAccepted = false;
    bool crashlyticsTip = false;
    bool crashlytics = false;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
    bool showTrayTitle = false;

    static constexpr std::string_view typeName = "AppSettingProps";
    static constexpr auto fields = std::tuple{
        base::field("locale", &AppSettingProps::locale),
        base::field("dashboardWidgets", &AppSettingProps::dashboardWidgets).tolerant(),
        base::field("onlyStatisticsProxy", &AppSettingProps::onlyStatisticsProxy),
        base::field("autoLaunch", &AppSettingProps::autoLaunch),
        base::field("silentLaunch", &AppSettingProps::silentLaunch),
        base::field("autoRun", &AppSettingProps::autoRun),
        base::field("openLogs", &AppSettingProps::openLogs),
        base::field("closeConnections", &AppSettingProps::closeConnections),
        base::field("testUrl", &AppSettingProps::testUrl),
        base::field("isAnimateToPage", &AppSettingProps::isAnimateToPage),
        base::field("autoCheckUpdate", &AppSettingProps::autoCheckUpdate),
        base::field("showLabel", &AppSettingProps::showLabel),
        base::field("disclaimerAccepted", &AppSettingProps::disclaimerAccepted),
        base::field("crashlyticsTip", &AppSettingProps::crashlyticsTip),
        base::field("crashlytics", &AppSettingProps::crashlytics),
        base::field("minimizeOnExit", &AppSettingProps::minimizeOnExit),
        base::field("hidden", &AppSettingProps::hidden),
        base::field("developerMode", &AppSettingProps::developerMode),
        base::field("restoreStrategy", &AppSettingProps::restoreStrategy),
        base::field("showTrayTitle", &AppSettingProps::showTrayTitle),
    };
    bool operator==(const AppSettingProps&) const = default;
};

// The last saved size and position of the main window; 0.0 is no saved size.
struct WindowProps {
    double width = 0.0;
    double height = 0.0;
    std::optional<double> top;
    std::optional<double> left;

    static constexpr std::string_view typeName = "WindowProps";
    static constexpr auto fields = std::tuple{
        base::field("width", &WindowProps::width),
        base::field("height", &WindowProps::height),
        base::field("top", &WindowProps::top),
        base::field("left", &WindowProps::left),
    };
    bool operator==(const WindowProps&) const = default;
};

namespace detail {
base::Json writeStoredPassword(const QString& password);
}  // namespace detail

// The remote backup target. The password never reaches the stored JSON: it
// is written as "" (so the required key still reads) and the persistence
// layer keeps the real one in the secret store and puts it back after reading.
struct DAVProps {
    QString uri;
    QString user;
    QString password;
    QString fileName = QStringLiteral("backup.zip");

    static constexpr std::string_view typeName = "DAVProps";
    static constexpr auto fields = std::tuple{
        base::field("uri", &DAVProps::uri).required(),
        base::field("user", &DAVProps::user).required(),
        base::field("password", &DAVProps::password).required().secret().writeWith(&detail::writeStoredPassword),
        base::field("fileName", &DAVProps::fileName),
    };
    bool operator==(const DAVProps&) const = default;
};

std::vector<QString> defaultBypassDomain();

struct NetworkProps {
    bool systemProxy = true;
    std::vector<QString> bypassDomain = defaultBypassDomain();
    RouteMode routeMode = RouteMode::config;
    bool autoSetSystemDns = true;
    bool appendSystemDns = false;

    static constexpr std::string_view typeName = "NetworkProps";
    static constexpr auto fields = std::tuple{
        base::field("systemProxy", &NetworkProps::systemProxy),
        base::field("bypassDomain", &NetworkProps::bypassDomain),
        base::field("routeMode", &NetworkProps::routeMode),
        base::field("autoSetSystemDns", &NetworkProps::autoSetSystemDns),
        base::field("appendSystemDns", &NetworkProps::appendSystemDns),
    };
    bool operator==(const NetworkProps&) const = default;
};

struct AccessControlProps {
    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    std::vector<QString> acceptList;  // application identifiers
    std::vector<QString> rejectList;
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

    static constexpr std::string_view typeName = "AccessControlProps";
    static constexpr auto fields = std::tuple{
        base::field("enable", &AccessControlProps::enable),
        base::field("mode", &AccessControlProps::mode),
        base::field("acceptList", &AccessControlProps::acceptList),
        base::field("rejectList", &AccessControlProps::rejectList),
        base::field("sort", &AccessControlProps::sort),
        base::field("isFilterSystemApp", &AccessControlProps::isFilterSystemApp),
        base::field("isFilterNonInternetApp", &AccessControlProps::isFilterNonInternetApp),
    };
    bool operator==(const AccessControlProps&) const = default;
};

struct VpnProps {
    bool enable = true;
    bool systemProxy = true;
    bool ipv6 = true;
    bool allowBypass = true;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps;

    static constexpr std::string_view typeName = "VpnProps";
    static constexpr auto fields = std::tuple{
        base::field("enable", &VpnProps::enable),
        base::field("systemProxy", &VpnProps::systemProxy),
        base::field("ipv6", &VpnProps::ipv6),
        base::field("allowBypass", &VpnProps::allowBypass),
        base::field("dnsHijacking", &VpnProps::dnsHijacking),
        base::field("accessControlProps", &VpnProps::accessControlProps),
    };
    bool operator==(const VpnProps&) const = default;
};

struct TextScale {
    bool enable = false;
    double scale = 1.0;  // applied when enable is true

    static constexpr std::string_view typeName = "TextScale";
    static constexpr auto fields = std::tuple{
        base::field("enable", &TextScale::enable),
        base::field("scale", &TextScale::scale),
    };
    bool operator==(const TextScale&) const = default;
};

std::vector<std::int64_t> defaultPrimaryColors();

// Colours are 32-bit ARGB values. ThemeProps{} is what an empty stored object
// reads as, which has no primary colour; the default record, with the
// primary colour 0xFF1976D2, is defaultThemeProps().
struct ThemeProps {
    std::optional<std::int64_t> primaryColor;
    std::vector<std::int64_t> primaryColors = defaultPrimaryColors();
    ThemeMode themeMode = ThemeMode::system;
    DynamicSchemeVariant schemeVariant = DynamicSchemeVariant::content;
    bool pureBlack = false;
    TextScale textScale;

    static constexpr std::string_view typeName = "ThemeProps";
    static constexpr auto fields = std::tuple{
        base::field("primaryColor", &ThemeProps::primaryColor),
        base::field("primaryColors", &ThemeProps::primaryColors),
        base::field("themeMode", &ThemeProps::themeMode),
        base::field("schemeVariant", &ThemeProps::schemeVariant),
        base::field("pureBlack", &ThemeProps::pureBlack),
        base::field("textScale", &ThemeProps::textScale),
    };
    bool operator==(const ThemeProps&) const = default;
};

inline constexpr std::int64_t defaultPrimaryColor = 0xFF1976D2;

// Built once and shared.
const ThemeProps& defaultThemeProps();

struct ProxiesStyleProps {
    ProxiesType type = ProxiesType::tab;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
    ProxyCardType cardType = ProxyCardType::expand;

    static constexpr std::string_view typeName = "ProxiesStyleProps";
    static constexpr auto fields = std::tuple{
        base::field("type", &ProxiesStyleProps::type),
        base::field("sortType", &ProxiesStyleProps::sortType),
        base::field("layout", &ProxiesStyleProps::layout),
        base::field("iconStyle", &ProxiesStyleProps::iconStyle),
        base::field("cardType", &ProxiesStyleProps::cardType),
    };
    bool operator==(const ProxiesStyleProps&) const = default;
};

struct Config {
    std::optional<std::int64_t> currentProfileId;
    bool overrideDns = false;  // the patch's DNS replaces the profile's
    AppSettingProps appSettingProps;
    std::optional<DAVProps> davProps;
    NetworkProps networkProps;
    VpnProps vpnProps;
    ThemeProps themeProps = defaultThemeProps();
    ProxiesStyleProps proxiesStyleProps;
    WindowProps windowProps;
    ClashConfig patchClashConfig;

    static constexpr std::string_view typeName = "Config";
    static constexpr auto fields = std::tuple{
        base::field("currentProfileId", &Config::currentProfileId),
        base::field("overrideDns", &Config::overrideDns),
        base::field("appSettingProps", &Config::appSettingProps),
        base::field("davProps", &Config::davProps),
        base::field("networkProps", &Config::networkProps),
        base::field("vpnProps", &Config::vpnProps),
        base::field("themeProps", &Config::themeProps).tolerant(),
        base::field("proxiesStyleProps", &Config::proxiesStyleProps),
        base::field("windowProps", &Config::windowProps),
        base::field("patchClashConfig", &Config::patchClashConfig),
    };
    bool operator==(const Config&) const = default;
};

// A non-object becomes {}; an object is rebuilt with every value normalised.
base::Json normalizeJsonMap(const base::Json& value);
// Objects through normalizeJsonMap, lists element by element, the rest (null
// included) unchanged.
base::Json normalizeJsonValue(const base::Json& value);

// The stored "config" value (or a migrated configMap): absent or null gives
// the default Config, anything else is normalised and read by the Config
// reader, whose errors propagate.
Config readConfigOrDefault(const std::optional<base::Json>& stored);

}  // namespace corvanta::core
