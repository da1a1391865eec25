#pragma once
// Small shared records: an editable key/value field, a latency sort key and
// a file's size and date.

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>

#include "base/callback.h"
#include "base/record.h"

namespace corvanta::core {

// Returns an error text for the edited text, or nothing when it is valid.
using FieldValidator = base::Callback<std::optional<QString>(const QString& text)>;

struct Field {
    QString label;
    QString value;
    FieldValidator validator;  // empty: every text is valid

    static constexpr std::string_view typeName = "Field";
    static constexpr auto fields = std::tuple{
        base::field("label", &Field::label),
        base::field("value", &Field::value),
        base::field("validator", &Field::validator),
    };
    bool operator==(const Field&) const = default;
};

// The latency sort key of a group member; delay 0 when no result is known.
struct DelayState {
    int delay = 0;
    bool group = false;

    static constexpr std::string_view typeName = "DelayState";
    static constexpr auto fields = std::tuple{
        base::field("delay", &DelayState::delay),
        base::field("group", &DelayState::group),
    };
    bool operator==(const DelayState&) const = default;
};

struct FileInfo {
    std::int64_t size = 0;  // bytes
    QDateTime lastModified;

    static constexpr std::string_view typeName = "FileInfo";
    static constexpr auto fields = std::tuple{
        base::field("size", &FileInfo::size),
        base::field("lastModified", &FileInfo::lastModified),
    };
    bool operator==(const FileInfo&) const = default;
};

}  // namespace corvanta::core
