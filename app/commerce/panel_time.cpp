#include "commerce/panel_time.h"

namespace corvanta::commerce {

QDateTime panelDateTime(std::int64_t seconds)
{
    // Beyond about ±292 million years the milliseconds overflow; QDateTime's
    // own range is smaller still.
    constexpr std::int64_t limit = 8'000'000'000'000LL;
    if (seconds > limit || seconds < -limit)
        return {};
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

}  // namespace corvanta::commerce
