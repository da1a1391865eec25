#pragma once
// The database keeps times in whole seconds. Every place that sets a stored
// time (a profile's lastUpdateDate, a script's lastUpdateTime) takes it from
// here, so the record in memory equals the one read back.

#include <QDateTime>

#include "base/scheduler.h"

namespace corvanta::core {

// The time with its part of a second dropped (toward the epoch).
inline QDateTime wholeSeconds(const QDateTime& time)
{
    return QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch() / 1000 * 1000);
}

// Now, in local time, to the whole second; read from the current scheduler.
inline QDateTime wholeSecondNow()
{
    return QDateTime::fromMSecsSinceEpoch(base::scheduler().nowMs() / 1000 * 1000);
}

}  // namespace corvanta::core
