/*
 * Supplies default values for the stored configuration and turns stored JSON back into a Config.
 * Reading takes two steps: the two normalize functions call each other down the tree to rebuild
 * it, then the record reader fills the fields from the result.
 */
#include "core/config.h"

#include "base/record_json.h"

namespace corvanta::core {

namespace detail {
base::Json writeStoredPassword(const QString&)
{
    return base::Json("");
}
}  // namespace detail

std::vector<QString> defaultBypassDomain()
{
    return {
        QStringLiteral("*zhihu.com"), QStringLiteral("*zhimg.com"), QStringLiteral("*jd.com"),
        QStringLiteral("*baidu.com"), QStringLiteral("100ime-iat-api.xfyun.cn"),
        QStringLiteral("localhost"), QStringLiteral("*.local"), QStringLiteral("127.*"),
        QStringLiteral("10.*"), QStringLiteral("172.16.*"), QStringLiteral("172.17.*"),
        QStringLiteral("172.18.*"), QStringLiteral("172.19.*"), QStringLiteral("172.2*"),
        QStringLiteral("172.30.*"), QStringLiteral("172.31.*"), QStringLiteral("192.168.*"),
    };
}

std::vector<std::int64_t> defaultPrimaryColors()
{
    return {0xFF795548, 0xFFD8C0C3, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFF1976D2, 0xFF665390};
}

const ThemeProps& defaultThemeProps()
{
    // The lambda runs on the first call only, and the language makes that initialisation
    // thread-safe. Config's default themeProps is a copy of this record.
    static const ThemeProps props = [] {
        ThemeProps p;
        p.primaryColor = defaultPrimaryColor;
        return p;
    }();
    return props;
}

base::Json normalizeJsonMap(const base::Json& value)
{
    base::Json out = base::Json::object();
    if (!value.is_object())
        return out;
    for (const auto& [key, element] : value.items())
        base::detail::appendKey(out, key, normalizeJsonValue(element));
    return out;
}

base::Json normalizeJsonValue(const base::Json& value)
{
    if (value.is_object())
        return normalizeJsonMap(value);
    if (value.is_array()) {
        base::Json out = base::Json::array();
        for (const base::Json& element : value)
            out.push_back(normalizeJsonValue(element));
        return out;
    }
    return value;
}

Config readConfigOrDefault(const std::optional<base::Json>& stored)
{
    // Only absent and null stop here. A stored text such as "abc" passes, becomes {} in
    // normalizeJsonMap and so still reads as defaults, while a wrong kind inside an object reaches
    // the reader and can throw.
    if (!stored || stored->is_null())
        return Config{};
    return base::fromJson<Config>(normalizeJsonMap(*stored));
}

}  // namespace corvanta::core
