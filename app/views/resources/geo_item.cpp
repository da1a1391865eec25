/*
 * Lists the geo-data files and converts their download addresses between the core's record and a
 * map keyed by name. The conversions share one key table, and looking up a single address goes
 * through the map, so an empty address reads as none there too. The remaining functions are small
 * helpers for the page: the age of a file in words, a URL test and a softened colour.
 */
#include "views/resources/geo_item.h"

#include <chrono>

#include <QRegularExpression>

#include "base/scheduler.h"
#include "l10n/localized_messages.h"

namespace corvanta::views {

const std::vector<GeoItem>& geoItems()
{
    static const std::vector<GeoItem> items{
        {QStringLiteral("GEOIP"), QStringLiteral("geoip"), QStringLiteral("GEOIP.dat")},
        {QStringLiteral("GEOSITE"), QStringLiteral("geosite"), QStringLiteral("GEOSITE.dat")},
        {QStringLiteral("MMDB"), QStringLiteral("mmdb"), QStringLiteral("GEOIP.metadb")},
        {QStringLiteral("ASN"), QStringLiteral("asn"), QStringLiteral("ASN.mmdb")},
    };
    return items;
}

namespace {

struct GeoKey {
    const char* key;
    QString core::GeoXUrl::* field;
};

// Both conversions loop over this table, so a key added here works in both directions. The keys
// must match GeoItem::key, or geoXUrlValue finds nothing for that item.
constexpr GeoKey geoKeys[] = {
    {"mmdb", &core::GeoXUrl::mmdb},
    {"asn", &core::GeoXUrl::asn},
    {"geoip", &core::GeoXUrl::geoip},
    {"geosite", &core::GeoXUrl::geosite},
};

}  // namespace

std::map<QString, QString> geoXUrlToMap(const core::GeoXUrl& urls)
{
    std::map<QString, QString> map;
    for (const GeoKey& k : geoKeys) {
        if (!(urls.*k.field).isEmpty())
            map[QString::fromLatin1(k.key)] = urls.*k.field;
    }
    return map;
}

core::GeoXUrl geoXUrlFromMap(const std::map<QString, QString>& map)
{
    // Starts from the record's defaults and overwrites only the keys present. An address that was
    // empty is dropped by geoXUrlToMap, so a round trip through the map brings back its default.
    core::GeoXUrl urls;
    for (const GeoKey& k : geoKeys) {
        auto it = map.find(QString::fromLatin1(k.key));
        if (it != map.end())
            urls.*k.field = it->second;
    }
    return urls;
}

std::optional<QString> geoXUrlValue(const core::GeoXUrl& urls, const QString& key)
{
    const std::map<QString, QString> map = geoXUrlToMap(urls);
    auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

QString formatRelativeTime(const QDateTime& t, const QDateTime& now)
{
    const l10n::LocalizedMessages msgs;
    // Whole units, fractions dropped: a time in the future gives zero or less.
    const qint64 ms = t.msecsTo(now);
    // Tested from the largest unit down, with 365-day years and 30-day months: 400 days give 1
    // year, 364 days give 12 months, 29 days stay days.
    const qint64 days = ms / (24LL * 3600 * 1000);
    if (days >= 365)
        return msgs.yearsAgo(days / 365);
    if (days >= 30)
        return msgs.monthsAgo(days / 30);
    if (days >= 1)
        return msgs.daysAgo(days);
    const qint64 hours = ms / (3600LL * 1000);
    if (hours >= 1)
        return msgs.hoursAgo(hours);
    const qint64 minutes = ms / (60LL * 1000);
    if (minutes >= 1)
        return msgs.minutesAgo(minutes);
    return msgs.justNow();
}

QString formatRelativeTime(const QDateTime& t)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(base::scheduler().now().time_since_epoch());
    return formatRelativeTime(t, QDateTime::fromMSecsSinceEpoch(ms.count()));
}

bool isUrl(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(http|https|ftp)://"));
    return pattern.match(text).hasMatch();
}

std::optional<QColor> withSoftColor(const std::optional<QColor>& color)
{
    if (!color)
        return std::nullopt;
    QColor soft = *color;
    soft.setAlpha(204);
    return soft;
}

}  // namespace corvanta::views
