#pragma once
// The pages of the web library (WebEngine): registered by the composition
// root at start-up, which marks the web view available and installs the
// openers through which the other pages reach them.

namespace corvanta::commerce {

void registerWebPages();

}  // namespace corvanta::commerce
