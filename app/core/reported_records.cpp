/*
 * Formats the app scheduler's clock as local time, so log lines follow that clock.
 */
#include "core/reported_records.h"

#include "base/scheduler.h"

namespace corvanta::core {

QString logTimeNow()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(base::scheduler().nowMs(), Qt::LocalTime);
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace corvanta::core
