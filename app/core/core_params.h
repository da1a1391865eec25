/*
 * Plain records that carry the arguments of core requests to the JSON writer. Each one pairs its
 * members with a fields table, where key() gives the JSON name; an entry without it goes out under
 * its first argument. The records check nothing themselves, so whoever fills them answers for the
 * values.
 */
#pragma once
// Parameter records of core requests. Each travels as the JSON text of its
// writer inside "data"; the core's kebab-case keys, never read back here.
//
//   ChangeProxyParams p{QStringLiteral("GLOBAL"), QStringLiteral("DIRECT")};
//   base::dumpJson(base::toJson(p));   // {"group-name":"GLOBAL","proxy-name":"DIRECT"}

#include <QString>

#include "base/ordered_map.h"
#include "base/record.h"
#include "core/clash_config.h"
#include "core/enums.h"

namespace corvanta::core {

struct InitParams {
    QString homeDir;
    int version = 0;  // the operating system's major version

    static constexpr std::string_view typeName = "InitParams";
    // Only homeDir needs key(); version is already spelled as the key to send.
    static constexpr auto fields = std::tuple{
        base::field("homeDir", &InitParams::homeDir).key("home-dir"),
        base::field("version", &InitParams::version),
    };
    bool operator==(const InitParams&) const = default;
};

struct SetupParams {
    base::OrderedMap<QString, QString> selectedMap;  // group name -> selected proxy
    QString testUrl;

    static constexpr std::string_view typeName = "SetupParams";
    // A member added above needs an entry here too, since the writer goes by this table;
    // operator== covers it without one.
    static constexpr auto fields = std::tuple{
        base::field("selectedMap", &SetupParams::selectedMap).key("selected-map"),
        base::field("testUrl", &SetupParams::testUrl).key("test-url"),
    };
    bool operator==(const SetupParams&) const = default;
};

// The part of the patch that can change while the core runs.
struct UpdateParams {
    // None of the members is optional, so a record cannot say "leave this as it is". A member the
    // caller does not set carries its default, such as 7892 for mixedPort.
    Tun tun;
    int mixedPort = 7892;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = true;
    bool tcpConcurrent = true;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    bool unifiedDelay = true;

    static constexpr std::string_view typeName = "UpdateParams";
    static constexpr auto fields = std::tuple{
        base::field("tun", &UpdateParams::tun),
        base::field("mixedPort", &UpdateParams::mixedPort).key("mixed-port"),
        base::field("allowLan", &UpdateParams::allowLan).key("allow-lan"),
        base::field("findProcessMode", &UpdateParams::findProcessMode).key("find-process-mode"),
        base::field("mode", &UpdateParams::mode),
        base::field("logLevel", &UpdateParams::logLevel).key("log-level"),
        base::field("ipv6", &UpdateParams::ipv6),
        base::field("tcpConcurrent", &UpdateParams::tcpConcurrent).key("tcp-concurrent"),
        base::field("externalController", &UpdateParams::externalController).key("external-controller"),
        base::field("unifiedDelay", &UpdateParams::unifiedDelay).key("unified-delay"),
    };
    // Compares every member, tun included, so one changed setting makes two records unequal.
    bool operator==(const UpdateParams&) const = default;
};

// Both members are QString, so braces filled in the wrong order still compile: the group comes
// first, then the proxy.
struct ChangeProxyParams {
    QString groupName;
    QString proxyName;

    static constexpr std::string_view typeName = "ChangeProxyParams";
    static constexpr auto fields = std::tuple{
        base::field("groupName", &ChangeProxyParams::groupName).key("group-name"),
        base::field("proxyName", &ChangeProxyParams::proxyName).key("proxy-name"),
    };
    bool operator==(const ChangeProxyParams&) const = default;
};

// Member order matters here as well: geoType comes first, and swapped values would go out under
// each other's key.
struct UpdateGeoDataParams {
    QString geoType;
    QString geoName;

    static constexpr std::string_view typeName = "UpdateGeoDataParams";
    static constexpr auto fields = std::tuple{
        base::field("geoType", &UpdateGeoDataParams::geoType).key("geo-type"),
        base::field("geoName", &UpdateGeoDataParams::geoName).key("geo-name"),
    };
    bool operator==(const UpdateGeoDataParams&) const = default;
};

}  // namespace corvanta::core
