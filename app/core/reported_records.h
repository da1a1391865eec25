#pragma once
// What the core reports, pushed as events or returned by requests: log
// lines, latency results, traffic samples, connections, providers, and the
// proxy map with the groups read from it. JSON keys are the core's own.
//
//   auto delay = base::fromJson<Delay>(event.data);   // value 120.7 reads 120
//   auto log = base::fromJson<Log>(data);             // dateTime is now, never read

#include <cstdint>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "base/number.h"
#include "base/ordered_map.h"
#include "base/record.h"
#include "core/enums.h"
#include "core/subscription_info.h"

namespace corvanta::core {

// The current local time as a log line stores it: "2024-05-01 10:00:00".
QString logTimeNow();

struct Log {
    LogLevel logLevel = LogLevel::info;
    QString payload;
    QString dateTime = logTimeNow();

    static constexpr std::string_view typeName = "Log";
    static constexpr auto fields = std::tuple{
        base::field("logLevel", &Log::logLevel).key("LogLevel"),
        base::field("payload", &Log::payload).key("Payload"),
        base::field("dateTime", &Log::dateTime).writeOnly(),
    };
    bool operator==(const Log&) const = default;
};

// value: none never tested, 0 under test, negative failed, else milliseconds.
struct Delay {
    QString name;
    QString url;
    std::optional<int> value;

    static constexpr std::string_view typeName = "Delay";
    static constexpr auto fields = std::tuple{
        base::field("name", &Delay::name).required(),
        base::field("url", &Delay::url).required(),
        base::field("value", &Delay::value),
    };
    bool operator==(const Delay&) const = default;
};

// Bytes; the numbers keep their JSON form.
struct Traffic {
    base::Number up;
    base::Number down;

    static constexpr std::string_view typeName = "Traffic";
    static constexpr auto fields = std::tuple{
        base::field("up", &Traffic::up),
        base::field("down", &Traffic::down),
    };
    bool operator==(const Traffic&) const = default;
};

// Addresses and matching facts of a connection; ports are text.
struct Metadata {
    std::int64_t uid = 0;
    QString network;
    QString sourceIP;
    QString sourcePort;
    QString destinationIP;
    QString destinationPort;
    QString host;
    std::optional<DnsMode> dnsMode;
    QString process;
    QString processPath;
    QString remoteDestination;
    std::vector<QString> sourceGeoIP;
    std::vector<QString> destinationGeoIP;
    QString destinationIPASN;
    QString sourceIPASN;
    QString specialRules;
    QString specialProxy;

    static constexpr std::string_view typeName = "Metadata";
    static constexpr auto fields = std::tuple{
        base::field("uid", &Metadata::uid),
        base::field("network", &Metadata::network),
        base::field("sourceIP", &Metadata::sourceIP),
        base::field("sourcePort", &Metadata::sourcePort),
        base::field("destinationIP", &Metadata::destinationIP),
        base::field("destinationPort", &Metadata::destinationPort),
        base::field("host", &Metadata::host),
        base::field("dnsMode", &Metadata::dnsMode),
        base::field("process", &Metadata::process),
        base::field("processPath", &Metadata::processPath),
        base::field("remoteDestination", &Metadata::remoteDestination),
        base::field("sourceGeoIP", &Metadata::sourceGeoIP),
        base::field("destinationGeoIP", &Metadata::destinationGeoIP),
        base::field("destinationIPASN", &Metadata::destinationIPASN),
        base::field("sourceIPASN", &Metadata::sourceIPASN),
        base::field("specialRules", &Metadata::specialRules),
        base::field("specialProxy", &Metadata::specialProxy),
    };
    bool operator==(const Metadata&) const = default;
};

// One connection the core tracks.
struct TrackerInfo {
    QString id;
    std::int64_t upload = 0;
    std::int64_t download = 0;
    QDateTime start;
    Metadata metadata;
    std::vector<QString> chains;
    QString rule;
    QString rulePayload;
    std::optional<std::int64_t> downloadSpeed;
    std::optional<std::int64_t> uploadSpeed;

    static constexpr std::string_view typeName = "TrackerInfo";
    static constexpr auto fields = std::tuple{
        base::field("id", &TrackerInfo::id).required(),
        base::field("upload", &TrackerInfo::upload),
        base::field("download", &TrackerInfo::download),
        base::field("start", &TrackerInfo::start).required(),
        base::field("metadata", &TrackerInfo::metadata).required(),
        base::field("chains", &TrackerInfo::chains).required(),
        base::field("rule", &TrackerInfo::rule).required(),
        base::field("rulePayload", &TrackerInfo::rulePayload).required(),
        base::field("downloadSpeed", &TrackerInfo::downloadSpeed),
        base::field("uploadSpeed", &TrackerInfo::uploadSpeed),
    };
    bool operator==(const TrackerInfo&) const = default;
};

// A proxy or rule provider of the running configuration.
struct ExternalProvider {
    QString name;
    QString type;
    std::optional<QString> path;
    int count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    QString vehicleType;
    QDateTime updateAt;

    static constexpr std::string_view typeName = "ExternalProvider";
    static constexpr auto fields = std::tuple{
        base::field("name", &ExternalProvider::name).required(),
        base::field("type", &ExternalProvider::type).required(),
        base::field("path", &ExternalProvider::path),
        base::field("count", &ExternalProvider::count).required(),
        // Read from the core's capitalised keys, written by SubscriptionInfo's own writer.
        base::field("subscriptionInfo", &ExternalProvider::subscriptionInfo)
            .key("subscription-info")
            .readWith(&readCoreSubscriptionInfo),
        base::field("vehicleType", &ExternalProvider::vehicleType).key("vehicle-type").required(),
        base::field("updateAt", &ExternalProvider::updateAt).key("update-at").required(),
    };
    bool operator==(const ExternalProvider&) const = default;
};

// A member of a group: a proxy, or a nested group (type is then a GroupType name).
struct Proxy {
    QString name;
    QString type;
    std::optional<QString> now;

    static constexpr std::string_view typeName = "Proxy";
    static constexpr auto fields = std::tuple{
        base::field("name", &Proxy::name).required(),
        base::field("type", &Proxy::type).required(),
        base::field("now", &Proxy::now),
    };
    bool operator==(const Proxy&) const = default;
};

struct Group {
    GroupType type = GroupType::Selector;
    std::vector<Proxy> all;
    std::optional<QString> now;
    std::optional<bool> hidden;
    std::optional<QString> testUrl;
    QString icon;
    QString name;

    static constexpr std::string_view typeName = "Group";
    static constexpr auto fields = std::tuple{
        base::field("type", &Group::type).required(),
        base::field("all", &Group::all),
        base::field("now", &Group::now),
        base::field("hidden", &Group::hidden),
        base::field("testUrl", &Group::testUrl),
        base::field("icon", &Group::icon),
        base::field("name", &Group::name).required(),
    };
    bool operator==(const Group&) const = default;
};

// The answer to the proxy query: every proxy and group by name, and all
// names in the core's order.
struct ProxiesData {
    base::OrderedMap<QString, base::Json> proxies;
    std::vector<QString> all;

    static constexpr std::string_view typeName = "ProxiesData";
    static constexpr auto fields = std::tuple{
        base::field("proxies", &ProxiesData::proxies).required(),
        base::field("all", &ProxiesData::all).required(),
    };
    bool operator==(const ProxiesData&) const = default;
};

}  // namespace corvanta::core
