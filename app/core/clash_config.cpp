/*
 * Supplies the resolver and filter defaults that the configuration records start from, and the
 * conversions that their field tables call for special values. Stored proxy groups pass through
 * readProxyGroups to proxyGroupFromJson, which checks the type and then hands the object to the
 * record reader; the field table there calls back for the type's name. Errors carry the path of
 * the offending value, down to its index in the list.
 */
#include "core/clash_config.h"

#include "base/record_json.h"

namespace corvanta::core {

namespace {
// Functions, not globals: defaults may be built during static initialisation.
QString dohPrimary()
{
    return QStringLiteral("https://doh.pub/dns-query");
}

QString dohSecondary()
{
    return QStringLiteral("https://dns.alidns.com/dns-query");
}
}  // namespace

std::vector<QString> defaultDefaultNameservers()
{
    // A bare IP address, since this resolver has to look up the host names in the DNS-over-HTTPS
    // URLs and so cannot need a lookup itself.
    return {QStringLiteral("223.5.5.5")};
}

std::vector<QString> defaultNameservers()
{
    return {dohPrimary(), dohSecondary()};
}

std::vector<QString> defaultFallbackNameservers()
{
    return {QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")};
}

std::vector<QString> defaultProxyServerNameservers()
{
    return {dohPrimary()};
}

std::vector<QString> defaultFakeIpFilter()
{
    return {QStringLiteral("*.lan"), QStringLiteral("localhost.ptlogin2.qq.com")};
}

base::OrderedMap<QString, QString> defaultNameserverPolicy()
{
    return {
        {QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114")},
        {QStringLiteral("+.internal.example.com"), QStringLiteral("10.0.0.1")},
        {QStringLiteral("geosite:cn"), dohPrimary()},
    };
}

std::vector<QString> defaultFallbackFilterDomains()
{
    return {QStringLiteral("+.google.com"), QStringLiteral("+.facebook.com"), QStringLiteral("+.youtube.com")};
}

namespace detail {

GroupType readGroupTypeConfigName(const base::Json& value, const base::JsonPath& path)
{
    if (!value.is_string())
        base::detail::throwKind(path, "string", value);
    return groupTypeFromConfigName(QString::fromStdString(value.get_ref<const std::string&>()));
}

base::Json writeGroupTypeConfigName(const GroupType& type)
{
    return groupTypeConfigName(type).toStdString();
}

FindProcessMode readFindProcessModeLeniently(const base::Json& value, const base::JsonPath&)
{
    // Comparing whole JSON values is exact and accepts other kinds: "off" gives off, while "OFF",
    // null or 0 gives always.
    return value == base::Json("off") ? FindProcessMode::off : FindProcessMode::always;
}

std::vector<ProxyGroup> readProxyGroups(const base::Json& value, const base::JsonPath& path)
{
    if (!value.is_array())
        base::detail::throwKind(path, "array", value);
    std::vector<ProxyGroup> out;
    out.reserve(value.size());
    // A group that fails to read throws out of the loop, so no partial list is returned.
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back(proxyGroupFromJson(value[i], path.at(i)));
    return out;
}

}  // namespace detail

ProxyGroup proxyGroupFromJson(const base::Json& value, const base::JsonPath& path)
{
    if (value.is_object()) {
        // A null type counts as missing, so both cases get one message. A value that is not an
        // object skips this test and is left to readRecord.
        const auto it = value.find("type");
        if (it == value.end() || it->is_null())
            throw base::RecordError(path.child("type"), "required value missing");
    }
    return base::readRecord<ProxyGroup>(value, path);
}

ProxyGroup proxyGroupFromJson(const base::Json& value)
{
    return proxyGroupFromJson(value, base::JsonPath{nullptr, ProxyGroup::typeName});
}

}  // namespace corvanta::core
