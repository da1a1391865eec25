#pragma once
// The traffic log's texts: byte counts in steps of 1024 with one fixed
// decimal (nothing above GB), and the local day of a record.
//
//   formatTrafficBytes(1536);            // "1.5 KB"
//   formatTrafficBytes(std::int64_t{5} << 40);   // "5120.0 GB"
//   formatTrafficDate(0);                // "1970-01-01" (west of UTC "1969-12-31")

#include <cstdint>

#include <QString>

namespace corvanta::commerce {

// Whole numbers only (no rounding drift at the unit edges); an exact tie
// rounds up, so 1280 B is 1.3 KB and 1,048,575 B is 1024.0 KB.
QString formatTrafficBytes(std::int64_t bytes);
// "yyyy-MM-dd" of Unix seconds in local time; "" outside the date range.
QString formatTrafficDate(std::int64_t seconds);

}  // namespace corvanta::commerce
