/*
 * Rejects out-of-range second counts before scaling them to milliseconds, so the multiplication
 * stays within 64 bits.
 */
#include "commerce/panel_time.h"

namespace corvanta::commerce {

QDateTime panelDateTime(std::int64_t seconds)
{
    constexpr std::int64_t lastSecond = 253'402'300'799LL;  // 9999-12-31 23:59:59 UTC
    if (seconds < 0 || seconds > lastSecond)
        return {};
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

}  // namespace corvanta::commerce
