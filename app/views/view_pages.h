#pragma once
// The views' pages as the shell finds them: the navigation entries
// `dashboard`, `resources` and `logs`, and the dashboard's cards, registered
// by the composition root at start-up. The proxy groups are no entry: they
// open in the node card's sheet.
//
//   views::registerViewPages();   // app/entry.cpp, before the root is built
//   account::installLatencyTester(views::makeLatencyTester());

#include <memory>

namespace corvanta::account {
class LatencyTester;
}

namespace corvanta::views {

void registerViewPages();
// The subscription sync's latency test: testProxiesDelay over the global container.
std::shared_ptr<account::LatencyTester> makeLatencyTester();

}  // namespace corvanta::views
