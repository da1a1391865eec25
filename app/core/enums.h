/*
 * Declares the enums and, for each, a compile-time table that ties its values to text, so that
 * generic code in base can encode, decode and print them. An enum and its table are two separate
 * lists that must be changed together and kept in the same order; enums.cpp checks that order when
 * it is compiled. The few functions declared between them add rules that the tables do not hold,
 * such as width limits and platform support. The tables come last, in the outer namespace, because
 * they specialize a template that belongs to base. Nothing here holds mutable state.
 */
#pragma once
// The closed value sets shared by the configuration, the core protocol, the
// profile and rule records and the state records. Each has a traits table
// (base/enum_traits.h) with its value names and wire names in declaration
// order: encode with base::enumToJson, decode strictly with
// base::decodeEnum, print with base::enumText ("DnsMode.fakeIp").

#include <QString>
#include <QStringView>
#include <vector>

#include "base/enum_traits.h"
#include "base/log.h"

namespace corvanta::core {

// The application logger's levels are the core's: one enum for both.
using LogLevel = base::LogLevel;

// The platform tables in enums.cpp are written in these values and compared with currentPlatform.
// They are ordinary runtime values, not preprocessor switches, so code for the other platforms
// still compiles.
enum class SupportPlatform { Windows, MacOS, Linux, Android };
// These values double as indexes into groupTypeConfigNames in enums.cpp: Selector is 0 for
// "select", Relay is 4 for "relay". Inserting or moving a value means changing that array as well
// as the traits table.
enum class GroupType { Selector, URLTest, Fallback, LoadBalance, Relay };
enum class Mode { rule, global, direct };
// Ordered from narrow to wide, the order in which viewModeForWidth tests its limits.
enum class ViewMode { mobile, laptop, desktop };
// Declared in ascending size, so the numeric value counts the steps up from B: KB is 1 and GB is
// 3.
enum class TrafficUnit { B, KB, MB, GB, TB };
// Shares the names mobile and desktop with ViewMode but not their numbers: desktop is 1 here and 2
// there. Convert between the two by name, never by cast.
enum class NavigationItemMode { mobile, desktop, more };
// The number 1 means delay here but name in AccessSortType, so the two sort orders cannot be
// exchanged through their integers.
enum class ProxiesSortType { none, delay, name };
enum class TunStack { gvisor, system, mixed };
enum class AccessControlMode { acceptSelected, rejectSelected };
enum class AccessSortType { none, name, time };
enum class ProfileType { file, url };
// The C++ values are 0 and 1, but the wire numbers in the traits table are 0 and -1. A cast to int
// is therefore not a substitute for encoding. For the two configuration requests,
// convertActionResultData turns a reply that is not success into an error Result whose message
// comes from the reply's data.
enum class ResultType { success, error };
// The type names of core events. A reply line with an empty id is read as an event in
// CoreService::handleActionResult, and one whose data does not decode is logged and dropped
// without reaching the dispatcher.
enum class CoreEventType { log, delay, request, loaded, crash };
enum class FindProcessMode { always, off };
// The trailing underscore is there because delete is a C++ keyword. It stays out of the text: the
// traits table names this value "delete".
enum class ChipType { action, delete_ };
enum class CommonCardType { plain, filled };
enum class ProxiesType { tab, list };
enum class ProxiesLayout { loose, standard, tight };
enum class ProxyCardType { expand, shrink, min };
// Two of these have hyphenated wire names that cannot be C++ identifiers, so the table below
// carries both spellings.
enum class DnsMode { normal, fakeIp, redirHost, hosts };
enum class ExternalControllerStatus { close, open };
enum class ProxiesIconStyle { none, standard, icon };
enum class RouteMode { bypassPrivate, config };
// The requests that can be sent to the core; the chosen value is written into the request line and
// also starts the request id. Two values get special handling in core_service_requests.cpp:
// replies to getConfig and getConfigBytes become a Result, while the data of other replies is
// passed on as it came. A new method that should also answer with a Result has to be added to that
// test.
enum class ActionMethod {
    message, initClash, getIsInit, forceGc, shutdown, validateConfig, validateConfigBytes, updateConfig,
    getConfig, getConfigBytes, getProxies, changeProxy, getTraffic, getTotalTraffic, resetTraffic,
    asyncTestDelay, getConnections, closeConnections, resetConnections, closeConnection, getExternalProviders,
    getExternalProvider, updateGeoData, updateExternalProvider, sideLoadExternalProvider, startLog, stopLog,
    startListener, stopListener, getCountryCode, getMemory, crash, setupConfig, deleteFile, setState,
    startTun, stopTun, getRunTime, updateDns, getAndroidVpnOptions, getCurrentProfileName,
};
// Has success and error like ResultType, but with other numbers: success is 1 here and 0 there,
// since none comes first.
enum class AuthorizeCode { none, success, error };
// Some names, such as updateConfig and changeProxy, also occur in ActionMethod. The scoped types
// keep them apart, so a tag cannot be passed where a core request is expected.
enum class FunctionTag {
    updateConfig, updateStatus, updateGroups, applyProfile, savePreferences, changeProxy, handleWill,
    updateDelay, autoLaunch, renderPause, logs, loadedProvider,
};
// A new widget needs a row in the traits table, and a case in dashboardWidgetPlatforms if it is
// not meant for every platform. Without that case it is offered everywhere.
enum class DashboardWidget {
    outboundMode, trafficUsage, tunButton, vpnButton, systemProxyButton, intranetIp, campusNetwork,
    scriptsButton, addedRulesButton, landingProxyButton,
};
// The name standard also occurs in ProxiesLayout, ProxiesIconStyle and OverwriteType, with the
// value 0 in some and 1 in others, so it means something only together with its type.
enum class GeodataLoader { standard, memconservative };
enum class PageLabel { dashboard, proxies, logs, resources, plans, profile, more };
// Underscores stand where the rule words have hyphens, since a hyphen cannot be part of an
// identifier. The order is visible outside this header: editorRuleActions returns its values in
// this sequence. DOMAIN is also the fallback of ruleActionFromWord, so a caller that gets DOMAIN
// back cannot tell a real match from an unknown word.
enum class RuleAction {
    DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX, IP_ASN, GEOIP,
    SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE, IN_USER, IN_NAME,
    PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_NAME, PROCESS_NAME_REGEX, UID, NETWORK, DSCP, RULE_SET, AND, OR,
    NOT, SUB_RULE, MATCH,
};
enum class OverwriteType { standard, script };
// MATCH here is a different value from RuleAction::MATCH, which is the action of a rule and not
// its target.
enum class RuleTarget { DIRECT, REJECT, MATCH };
// Unlike delete, override is special to C++ only in certain positions, so it can be an enumerator
// without a trailing underscore.
enum class RestoreStrategy { compatible, override };
enum class Language { yaml, javaScript, json };
// QueryTag and LoadingTag each hold the single value proxies, but as separate types they cannot be
// swapped by mistake in a call.
enum class QueryTag { proxies };
enum class LoadingTag { proxies };
// The first value is zero, so a value-initialized CoreStatus{} reads as connecting, not
// disconnected. Reordering would change that default.
enum class CoreStatus { connecting, connected, disconnected };
enum class RuleScene { added, disabled, custom };
enum class Brightness { light, dark };

// The platform this build presents itself as to the tables below.
inline constexpr SupportPlatform currentPlatform = SupportPlatform::MacOS;

// Up to 600 is mobile, up to 840 laptop, wider desktop.
ViewMode viewModeForWidth(double width);

// Platforms on which a dashboard widget is offered; the dashboard offers the
// ones that hold currentPlatform.
std::vector<SupportPlatform> dashboardWidgetPlatforms(DashboardWidget widget);
// True when currentPlatform is in the widget's list: with MacOS, tunButton and systemProxyButton
// are offered and vpnButton is not.
bool isDashboardWidgetOffered(DashboardWidget widget);
// outboundMode, trafficUsage, systemProxyButton, tunButton.
std::vector<DashboardWidget> defaultDashboardWidgets();

// The rule word of a rule line ("DOMAIN-SUFFIX"); also RuleAction's wire name.
QString ruleWord(RuleAction action);
// A word that is no rule word reads as DOMAIN.
RuleAction ruleActionFromWord(QStringView word);
// What the rule editor offers: every value but MATCH, RULE_SET and SUB_RULE.
std::vector<RuleAction> editorRuleActions();

// The names configuration text uses for group types ("select", "url-test").
QString groupTypeConfigName(GroupType type);
// Throws std::invalid_argument listing the five names for any other text.
GroupType groupTypeFromConfigName(QStringView name);
// URLTest and Fallback: the core picks their current member itself.
bool coreChoosesMember(GroupType type);

}  // namespace corvanta::core

namespace corvanta {

// This and the specializations below sit in corvanta, not in corvanta::core, because a template
// may be specialized only from a namespace that encloses it, and core does not enclose base.
// LogLevel itself is declared in base/log.h, so code that encodes it needs this header for the
// table. The using enum line lets the rows name values without a prefix; it also makes them
// members of the struct, so no enumerator may be called typeName or entries.
template <>
struct base::EnumTraits<base::LogLevel> {
    using enum base::LogLevel;
    // The bare type name without its namespace, as used in printed text such as "DnsMode.fakeIp".
    // It is a separate literal, so renaming the enum does not change it.
    static constexpr std::string_view typeName = "LogLevel";
    // Each row holds the value, then its name, then a wire form where one is given. The array
    // takes its length from the rows, and a static constexpr member is implicitly inline, so
    // including this header in many files still gives one definition.
    static constexpr EnumEntry<base::LogLevel> entries[] = {
        {debug, "debug"}, {info, "info"}, {warning, "warning"}, {error, "error"}, {silent, "silent"},
    };
};

template <>
struct base::EnumTraits<core::SupportPlatform> {
    using enum core::SupportPlatform;
    static constexpr std::string_view typeName = "SupportPlatform";
    // The names keep the capitals of the enumerators, so "MacOS" is the spelling here, not
    // "macos".
    static constexpr EnumEntry<core::SupportPlatform> entries[] = {
        {Windows, "Windows"}, {MacOS, "MacOS"}, {Linux, "Linux"}, {Android, "Android"},
    };
};

template <>
struct base::EnumTraits<core::GroupType> {
    using enum core::GroupType;
    static constexpr std::string_view typeName = "GroupType";
    // These names differ from the ones in configuration text: Selector is "Selector" here but
    // "select" through groupTypeConfigName. Choose the conversion by where the text comes from.
    static constexpr EnumEntry<core::GroupType> entries[] = {
        {Selector, "Selector"}, {URLTest, "URLTest"}, {Fallback, "Fallback"}, {LoadBalance, "LoadBalance"},
        {Relay, "Relay"},
    };
};

template <>
struct base::EnumTraits<core::Mode> {
    using enum core::Mode;
    static constexpr std::string_view typeName = "Mode";
    static constexpr EnumEntry<core::Mode> entries[] = {
        {rule, "rule"}, {global, "global"}, {direct, "direct"},
    };
};

template <>
struct base::EnumTraits<core::ViewMode> {
    using enum core::ViewMode;
    static constexpr std::string_view typeName = "ViewMode";
    static constexpr EnumEntry<core::ViewMode> entries[] = {
        {mobile, "mobile"}, {laptop, "laptop"}, {desktop, "desktop"},
    };
};

template <>
struct base::EnumTraits<core::TrafficUnit> {
    using enum core::TrafficUnit;
    static constexpr std::string_view typeName = "TrafficUnit";
    static constexpr EnumEntry<core::TrafficUnit> entries[] = {
        {B, "B"}, {KB, "KB"}, {MB, "MB"}, {GB, "GB"}, {TB, "TB"},
    };
};

template <>
struct base::EnumTraits<core::NavigationItemMode> {
    using enum core::NavigationItemMode;
    static constexpr std::string_view typeName = "NavigationItemMode";
    static constexpr EnumEntry<core::NavigationItemMode> entries[] = {
        {mobile, "mobile"}, {desktop, "desktop"}, {more, "more"},
    };
};

template <>
struct base::EnumTraits<core::ProxiesSortType> {
    using enum core::ProxiesSortType;
    static constexpr std::string_view typeName = "ProxiesSortType";
    static constexpr EnumEntry<core::ProxiesSortType> entries[] = {
        {none, "none"}, {delay, "delay"}, {name, "name"},
    };
};

template <>
struct base::EnumTraits<core::TunStack> {
    using enum core::TunStack;
    static constexpr std::string_view typeName = "TunStack";
    static constexpr EnumEntry<core::TunStack> entries[] = {
        {gvisor, "gvisor"}, {system, "system"}, {mixed, "mixed"},
    };
};

template <>
struct base::EnumTraits<core::AccessControlMode> {
    using enum core::AccessControlMode;
    static constexpr std::string_view typeName = "AccessControlMode";
    static constexpr EnumEntry<core::AccessControlMode> entries[] = {
        {acceptSelected, "acceptSelected"}, {rejectSelected, "rejectSelected"},
    };
};

template <>
struct base::EnumTraits<core::AccessSortType> {
    using enum core::AccessSortType;
    static constexpr std::string_view typeName = "AccessSortType";
    static constexpr EnumEntry<core::AccessSortType> entries[] = {
        {none, "none"}, {name, "name"}, {time, "time"},
    };
};

template <>
struct base::EnumTraits<core::ProfileType> {
    using enum core::ProfileType;
    static constexpr std::string_view typeName = "ProfileType";
    static constexpr EnumEntry<core::ProfileType> entries[] = {
        {file, "file"}, {url, "url"},
    };
};

template <>
struct base::EnumTraits<core::ResultType> {
    using enum core::ResultType;
    static constexpr std::string_view typeName = "ResultType";
    // The third field is a number, not text, so success travels as 0 and error as -1 while their
    // names remain available for printing.
    static constexpr EnumEntry<core::ResultType> entries[] = {
        {success, "success", base::WireNumber{0}}, {error, "error", base::WireNumber{-1}},
    };
};

template <>
struct base::EnumTraits<core::CoreEventType> {
    using enum core::CoreEventType;
    static constexpr std::string_view typeName = "CoreEventType";
    static constexpr EnumEntry<core::CoreEventType> entries[] = {
        {log, "log"}, {delay, "delay"}, {request, "request"}, {loaded, "loaded"}, {crash, "crash"},
    };
};

template <>
struct base::EnumTraits<core::FindProcessMode> {
    using enum core::FindProcessMode;
    static constexpr std::string_view typeName = "FindProcessMode";
    static constexpr EnumEntry<core::FindProcessMode> entries[] = {
        {always, "always"}, {off, "off"},
    };
};

template <>
struct base::EnumTraits<core::ChipType> {
    using enum core::ChipType;
    static constexpr std::string_view typeName = "ChipType";
    // The one row here whose text differs from its enumerator, which has to be spelled delete_ in
    // code.
    static constexpr EnumEntry<core::ChipType> entries[] = {
        {action, "action"}, {delete_, "delete"},
    };
};

template <>
struct base::EnumTraits<core::CommonCardType> {
    using enum core::CommonCardType;
    static constexpr std::string_view typeName = "CommonCardType";
    static constexpr EnumEntry<core::CommonCardType> entries[] = {
        {plain, "plain"}, {filled, "filled"},
    };
};

template <>
struct base::EnumTraits<core::ProxiesType> {
    using enum core::ProxiesType;
    static constexpr std::string_view typeName = "ProxiesType";
    static constexpr EnumEntry<core::ProxiesType> entries[] = {
        {tab, "tab"}, {list, "list"},
    };
};

template <>
struct base::EnumTraits<core::ProxiesLayout> {
    using enum core::ProxiesLayout;
    static constexpr std::string_view typeName = "ProxiesLayout";
    static constexpr EnumEntry<core::ProxiesLayout> entries[] = {
        {loose, "loose"}, {standard, "standard"}, {tight, "tight"},
    };
};

template <>
struct base::EnumTraits<core::ProxyCardType> {
    using enum core::ProxyCardType;
    static constexpr std::string_view typeName = "ProxyCardType";
    static constexpr EnumEntry<core::ProxyCardType> entries[] = {
        {expand, "expand"}, {shrink, "shrink"}, {min, "min"},
    };
};

template <>
struct base::EnumTraits<core::DnsMode> {
    using enum core::DnsMode;
    static constexpr std::string_view typeName = "DnsMode";
    // Rows with a third field have a wire name of their own: fakeIp prints with its C++ spelling
    // but is encoded as "fake-ip", and redirHost as "redir-host". normal and hosts need no second
    // spelling.
    static constexpr EnumEntry<core::DnsMode> entries[] = {
        {normal, "normal"}, {fakeIp, "fakeIp", "fake-ip"}, {redirHost, "redirHost", "redir-host"},
        {hosts, "hosts"},
    };
};

template <>
struct base::EnumTraits<core::ExternalControllerStatus> {
    using enum core::ExternalControllerStatus;
    static constexpr std::string_view typeName = "ExternalControllerStatus";
    // The wire text for open is a loopback host and port, not the word "open", so editing that
    // literal changes the encoded value. The same host with another port is not one of the two
    // wire forms.
    static constexpr EnumEntry<core::ExternalControllerStatus> entries[] = {
        {close, "close", ""}, {open, "open", "127.0.0.1:9090"},
    };
};

template <>
struct base::EnumTraits<core::ProxiesIconStyle> {
    using enum core::ProxiesIconStyle;
    static constexpr std::string_view typeName = "ProxiesIconStyle";
    static constexpr EnumEntry<core::ProxiesIconStyle> entries[] = {
        {none, "none"}, {standard, "standard"}, {icon, "icon"},
    };
};

template <>
struct base::EnumTraits<core::RouteMode> {
    using enum core::RouteMode;
    static constexpr std::string_view typeName = "RouteMode";
    static constexpr EnumEntry<core::RouteMode> entries[] = {
        {bypassPrivate, "bypassPrivate"}, {config, "config"},
    };
};

template <>
struct base::EnumTraits<core::ActionMethod> {
    using enum core::ActionMethod;
    static constexpr std::string_view typeName = "ActionMethod";
    // methodName reads these texts for request ids and log lines. The text "getConfigBytes" is
    // also repeated as a literal in parseConfigReply, which uses it to recognize a large
    // configuration reply before decoding it. If the wire name changed here alone, such replies
    // would take the ordinary whole-line parse and lose the handling that keeps large lists as
    // text.
    static constexpr EnumEntry<core::ActionMethod> entries[] = {
        {message, "message"}, {initClash, "initClash"}, {getIsInit, "getIsInit"}, {forceGc, "forceGc"},
        {shutdown, "shutdown"}, {validateConfig, "validateConfig"},
        {validateConfigBytes, "validateConfigBytes"}, {updateConfig, "updateConfig"}, {getConfig, "getConfig"},
        {getConfigBytes, "getConfigBytes"}, {getProxies, "getProxies"}, {changeProxy, "changeProxy"},
        {getTraffic, "getTraffic"}, {getTotalTraffic, "getTotalTraffic"}, {resetTraffic, "resetTraffic"},
        {asyncTestDelay, "asyncTestDelay"}, {getConnections, "getConnections"},
        {closeConnections, "closeConnections"}, {resetConnections, "resetConnections"},
        {closeConnection, "closeConnection"}, {getExternalProviders, "getExternalProviders"},
        {getExternalProvider, "getExternalProvider"}, {updateGeoData, "updateGeoData"},
        {updateExternalProvider, "updateExternalProvider"},
        {sideLoadExternalProvider, "sideLoadExternalProvider"}, {startLog, "startLog"}, {stopLog, "stopLog"},
        {startListener, "startListener"}, {stopListener, "stopListener"}, {getCountryCode, "getCountryCode"},
        {getMemory, "getMemory"}, {crash, "crash"}, {setupConfig, "setupConfig"}, {deleteFile, "deleteFile"},
        {setState, "setState"}, {startTun, "startTun"}, {stopTun, "stopTun"}, {getRunTime, "getRunTime"},
        {updateDns, "updateDns"}, {getAndroidVpnOptions, "getAndroidVpnOptions"},
        {getCurrentProfileName, "getCurrentProfileName"},
    };
};

template <>
struct base::EnumTraits<core::AuthorizeCode> {
    using enum core::AuthorizeCode;
    static constexpr std::string_view typeName = "AuthorizeCode";
    static constexpr EnumEntry<core::AuthorizeCode> entries[] = {
        {none, "none"}, {success, "success"}, {error, "error"},
    };
};

template <>
struct base::EnumTraits<core::FunctionTag> {
    using enum core::FunctionTag;
    static constexpr std::string_view typeName = "FunctionTag";
    // updateConfig and changeProxy have the same text as in ActionMethod's table, so the text
    // alone does not tell which enum it came from; the type given to the decoder does.
    static constexpr EnumEntry<core::FunctionTag> entries[] = {
        {updateConfig, "updateConfig"}, {updateStatus, "updateStatus"}, {updateGroups, "updateGroups"},
        {applyProfile, "applyProfile"}, {savePreferences, "savePreferences"}, {changeProxy, "changeProxy"},
        {handleWill, "handleWill"}, {updateDelay, "updateDelay"}, {autoLaunch, "autoLaunch"},
        {renderPause, "renderPause"}, {logs, "logs"}, {loadedProvider, "loadedProvider"},
    };
};

template <>
struct base::EnumTraits<core::DashboardWidget> {
    using enum core::DashboardWidget;
    static constexpr std::string_view typeName = "DashboardWidget";
    static constexpr EnumEntry<core::DashboardWidget> entries[] = {
        {outboundMode, "outboundMode"}, {trafficUsage, "trafficUsage"}, {tunButton, "tunButton"},
        {vpnButton, "vpnButton"}, {systemProxyButton, "systemProxyButton"}, {intranetIp, "intranetIp"},
        {campusNetwork, "campusNetwork"}, {scriptsButton, "scriptsButton"},
        {addedRulesButton, "addedRulesButton"}, {landingProxyButton, "landingProxyButton"},
    };
};

template <>
struct base::EnumTraits<core::GeodataLoader> {
    using enum core::GeodataLoader;
    static constexpr std::string_view typeName = "GeodataLoader";
    static constexpr EnumEntry<core::GeodataLoader> entries[] = {
        {standard, "standard"}, {memconservative, "memconservative"},
    };
};

template <>
struct base::EnumTraits<core::PageLabel> {
    using enum core::PageLabel;
    static constexpr std::string_view typeName = "PageLabel";
    static constexpr EnumEntry<core::PageLabel> entries[] = {
        {dashboard, "dashboard"}, {proxies, "proxies"}, {logs, "logs"}, {resources, "resources"},
        {plans, "plans"}, {profile, "profile"}, {more, "more"},
    };
};

template <>
struct base::EnumTraits<core::RuleAction> {
    using enum core::RuleAction;
    static constexpr std::string_view typeName = "RuleAction";
    // Each row spells out its wire text, even where it equals the name, and ruleActionFromWord
    // compares with that field directly. The two columns differ in their separators:
    // PROCESS_PATH_REGEX is written "PROCESS-PATH-REGEX" in a rule line. ruleWord reads the same
    // column, so a word it produces leads back to the same action. Keep the wire texts unique,
    // because the lookup returns the first row that matches.
    static constexpr EnumEntry<core::RuleAction> entries[] = {
        {DOMAIN, "DOMAIN", "DOMAIN"}, {DOMAIN_SUFFIX, "DOMAIN_SUFFIX", "DOMAIN-SUFFIX"},
        {DOMAIN_KEYWORD, "DOMAIN_KEYWORD", "DOMAIN-KEYWORD"}, {DOMAIN_REGEX, "DOMAIN_REGEX", "DOMAIN-REGEX"},
        {GEOSITE, "GEOSITE", "GEOSITE"}, {IP_CIDR, "IP_CIDR", "IP-CIDR"}, {IP_CIDR6, "IP_CIDR6", "IP-CIDR6"},
        {IP_SUFFIX, "IP_SUFFIX", "IP-SUFFIX"}, {IP_ASN, "IP_ASN", "IP-ASN"}, {GEOIP, "GEOIP", "GEOIP"},
        {SRC_GEOIP, "SRC_GEOIP", "SRC-GEOIP"}, {SRC_IP_ASN, "SRC_IP_ASN", "SRC-IP-ASN"},
        {SRC_IP_CIDR, "SRC_IP_CIDR", "SRC-IP-CIDR"}, {SRC_IP_SUFFIX, "SRC_IP_SUFFIX", "SRC-IP-SUFFIX"},
        {DST_PORT, "DST_PORT", "DST-PORT"}, {SRC_PORT, "SRC_PORT", "SRC-PORT"}, {IN_PORT, "IN_PORT", "IN-PORT"},
        {IN_TYPE, "IN_TYPE", "IN-TYPE"}, {IN_USER, "IN_USER", "IN-USER"}, {IN_NAME, "IN_NAME", "IN-NAME"},
        {PROCESS_PATH, "PROCESS_PATH", "PROCESS-PATH"},
        {PROCESS_PATH_REGEX, "PROCESS_PATH_REGEX", "PROCESS-PATH-REGEX"},
        {PROCESS_NAME, "PROCESS_NAME", "PROCESS-NAME"},
        {PROCESS_NAME_REGEX, "PROCESS_NAME_REGEX", "PROCESS-NAME-REGEX"}, {UID, "UID", "UID"},
        {NETWORK, "NETWORK", "NETWORK"}, {DSCP, "DSCP", "DSCP"}, {RULE_SET, "RULE_SET", "RULE-SET"},
        {AND, "AND", "AND"}, {OR, "OR", "OR"}, {NOT, "NOT", "NOT"}, {SUB_RULE, "SUB_RULE", "SUB-RULE"},
        {MATCH, "MATCH", "MATCH"},
    };
};

template <>
struct base::EnumTraits<core::OverwriteType> {
    using enum core::OverwriteType;
    static constexpr std::string_view typeName = "OverwriteType";
    static constexpr EnumEntry<core::OverwriteType> entries[] = {
        {standard, "standard"}, {script, "script"},
    };
};

template <>
struct base::EnumTraits<core::RuleTarget> {
    using enum core::RuleTarget;
    static constexpr std::string_view typeName = "RuleTarget";
    // These are complete words in capitals, and "MATCH" is also a rule word in RuleAction's table.
    // In a rule line its position, not its spelling, has to decide which enum applies.
    static constexpr EnumEntry<core::RuleTarget> entries[] = {
        {DIRECT, "DIRECT"}, {REJECT, "REJECT"}, {MATCH, "MATCH"},
    };
};

template <>
struct base::EnumTraits<core::RestoreStrategy> {
    using enum core::RestoreStrategy;
    static constexpr std::string_view typeName = "RestoreStrategy";
    static constexpr EnumEntry<core::RestoreStrategy> entries[] = {
        {compatible, "compatible"}, {override, "override"},
    };
};

template <>
struct base::EnumTraits<core::Language> {
    using enum core::Language;
    static constexpr std::string_view typeName = "Language";
    // The text for javaScript keeps its inner capital, so "javascript" is a different string from
    // the one in this row.
    static constexpr EnumEntry<core::Language> entries[] = {
        {yaml, "yaml"}, {javaScript, "javaScript"}, {json, "json"},
    };
};

template <>
struct base::EnumTraits<core::QueryTag> {
    using enum core::QueryTag;
    static constexpr std::string_view typeName = "QueryTag";
    static constexpr EnumEntry<core::QueryTag> entries[] = {
        {proxies, "proxies"},
    };
};

template <>
struct base::EnumTraits<core::LoadingTag> {
    using enum core::LoadingTag;
    static constexpr std::string_view typeName = "LoadingTag";
    static constexpr EnumEntry<core::LoadingTag> entries[] = {
        {proxies, "proxies"},
    };
};

template <>
struct base::EnumTraits<core::CoreStatus> {
    using enum core::CoreStatus;
    static constexpr std::string_view typeName = "CoreStatus";
    // The rows follow the enum, which starts with connecting, and not the order in which a
    // connection would pass through the states.
    static constexpr EnumEntry<core::CoreStatus> entries[] = {
        {connecting, "connecting"}, {connected, "connected"}, {disconnected, "disconnected"},
    };
};

template <>
struct base::EnumTraits<core::RuleScene> {
    using enum core::RuleScene;
    static constexpr std::string_view typeName = "RuleScene";
    static constexpr EnumEntry<core::RuleScene> entries[] = {
        {added, "added"}, {disabled, "disabled"}, {custom, "custom"},
    };
};

template <>
struct base::EnumTraits<core::Brightness> {
    using enum core::Brightness;
    static constexpr std::string_view typeName = "Brightness";
    static constexpr EnumEntry<core::Brightness> entries[] = {
        {light, "light"}, {dark, "dark"},
    };
};

}  // namespace corvanta
