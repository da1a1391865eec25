#pragma once
// Stepping the event loop and the virtual clock until a condition holds.
//
//   ASSERT_TRUE(until(clock, [&] { return !planPages.empty(); }));

#include <chrono>

#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::test {

// Lets events run and moves the clock step at a time until done() holds or
// steps run out; returns done().
template <typename Pred>
bool until(VirtualClock& clock, Pred done, int steps = 400,
           std::chrono::milliseconds step = std::chrono::milliseconds(10))
{
    using namespace std::chrono_literals;
    for (int i = 0; i < steps && !done(); ++i) {
        processEventsUntil([] { return false; }, 2ms);
        clock.advance(step);
    }
    return done();
}

}  // namespace corvanta::test
