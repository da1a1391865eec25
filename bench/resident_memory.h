#pragma once
// What a process holds: its resident memory from /proc.
//
//   const double before = corvanta::bench::residentMb();

#include <QFile>
#include <QString>

namespace corvanta::bench {

// The "Rss:" of /proc/<pid>/smaps_rollup in MB; 0 when it cannot be read.
inline double residentMb(const QString& pid = QStringLiteral("self"))
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

}  // namespace corvanta::bench
