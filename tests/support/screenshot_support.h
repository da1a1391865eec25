#pragma once
// Pieces every screenshot test repeats: the file name a shot is saved under,
// and stepping the virtual clock until a page has settled.
//
//   EXPECT_TRUE(w.host->grab().save(screenshotFile(dir, name, mode, size)));

#include <chrono>

#include <QSize>
#include <QString>

#include "core/config_enums.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::test {

// dir/name-light-680.png
inline QString screenshotFile(const QString& dir, const QString& name, core::ThemeMode mode, QSize size)
{
    return QStringLiteral("%1/%2-%3-%4.png")
        .arg(dir, name, mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(size.width());
}

// Lets events run and moves the clock 10 ms a step until done() holds or
// steps run out; returns done().
template <typename Pred>
bool until(VirtualClock& clock, Pred done, int steps = 400)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < steps && !done(); ++i) {
        processEventsUntil([] { return false; }, 2ms);
        clock.advance(10ms);
    }
    return done();
}

}  // namespace corvanta::test
