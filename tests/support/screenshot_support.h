#pragma once
// Pieces every screenshot test repeats: the file name a shot is saved under,
// and stepping the virtual clock until a page has settled (until.h).
//
//   EXPECT_TRUE(w.host->grab().save(screenshotFile(dir, name, mode, size)));

#include <chrono>

#include <QSize>
#include <QString>

#include "core/config_enums.h"
#include "support/until.h"

namespace corvanta::test {

// dir/name-light-680.png
inline QString screenshotFile(const QString& dir, const QString& name, core::ThemeMode mode, QSize size)
{
    return QStringLiteral("%1/%2-%3-%4.png")
        .arg(dir, name, mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(size.width());
}

}  // namespace corvanta::test
