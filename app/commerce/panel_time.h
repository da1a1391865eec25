#pragma once
// The panel's times: seconds since the epoch in any 64-bit value. Only the
// years 1970 to 9999 (UTC) are a time; anything else is no time at all,
// never a date the panel could not have meant.
//
//   panelDateTime(1767225600);   // 2026-01-01 00:00 UTC, in local time
//   panelDateTime(-1);           // invalid
//   panelDateTime(INT64_MAX);    // invalid

#include <cstdint>

#include <QDateTime>

namespace corvanta::commerce {

// The local date and time of seconds from 1970-01-01 00:00:00 to
// 9999-12-31 23:59:59 UTC; invalid outside them.
QDateTime panelDateTime(std::int64_t seconds);

}  // namespace corvanta::commerce
