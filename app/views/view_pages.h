#pragma once
// The views' pages as the shell finds them: the navigation entries
// `dashboard`, `resources`, `logs` and (for now) `profile`, registered by the composition root at start-up.
//
//   views::registerViewPages();   // app/entry.cpp, before the root is built

namespace corvanta::views {

void registerViewPages();

}  // namespace corvanta::views
