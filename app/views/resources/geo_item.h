#pragma once
// The four geo-data files of the resources page, the map form of their
// download addresses and the texts the page shows for a file.
//
//   for (const GeoItem& item : geoItems()) ...;             // GEOIP, GEOSITE, MMDB, ASN
//   formatRelativeTime(lastModified, now);                 // "3 days ago"

#include <map>
#include <optional>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QString>

#include "core/clash_config.h"

namespace corvanta::views {

struct GeoItem {
    QString label;     // the display name and the core's geo type
    QString key;       // the key of the address in the map form of GeoXUrl
    QString fileName;  // in the application home directory
    bool operator==(const GeoItem&) const = default;
};

const std::vector<GeoItem>& geoItems();

// "mmdb", "asn", "geoip", "geosite" to their addresses; an empty address
// counts as none.
std::map<QString, QString> geoXUrlToMap(const core::GeoXUrl& urls);
// Every key the map lacks takes the record's default address.
core::GeoXUrl geoXUrlFromMap(const std::map<QString, QString>& map);
std::optional<QString> geoXUrlValue(const core::GeoXUrl& urls, const QString& key);

// The age of a file in words, from the whole days, hours or minutes between
// t and now; a time in the future is "Just now".
QString formatRelativeTime(const QDateTime& t, const QDateTime& now);
// Against the scheduler's clock.
QString formatRelativeTime(const QDateTime& t);

// Starts with "http://", "https://" or "ftp://" (lower case).
bool isUrl(const QString& text);

// A text colour softened to alpha 204; none stays none.
std::optional<QColor> withSoftColor(const std::optional<QColor>& color);

}  // namespace corvanta::views
