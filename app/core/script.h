#pragma once
// An override script entry; its text lives in a file of its own.
//
//   base::toJson(script);
//   // {"id":...,"label":"My script","lastUpdateTime":"2024-05-01T10:00:00.000"}

#include <cstdint>

#include <QDateTime>
#include <QString>

#include "base/record.h"

namespace corvanta::core {

struct Script {
    std::int64_t id = 0;  // from snowflakeId
    QString label;
    QDateTime lastUpdateTime;  // local time of the last save

    static constexpr std::string_view typeName = "Script";
    static constexpr auto fields = std::tuple{
        base::field("id", &Script::id),
        base::field("label", &Script::label),
        base::field("lastUpdateTime", &Script::lastUpdateTime),
    };
    bool operator==(const Script&) const = default;
};

}  // namespace corvanta::core
