#pragma once
// The panel's times: seconds since the epoch in any 64-bit value. Past what
// a date holds a value is no time at all, never an overflowing product.
//
//   panelDateTime(1767225600);   // 2026-01-01 00:00 UTC, in local time
//   panelDateTime(INT64_MAX);    // invalid

#include <cstdint>

#include <QDateTime>

namespace corvanta::commerce {

// The local date and time of seconds, invalid beyond about ±250,000 years.
QDateTime panelDateTime(std::int64_t seconds);

}  // namespace corvanta::commerce
