#pragma once
// The composition of the pages: fills every page registry and opener seam
// between the layers (the navigation pages, the routes, the account centre's
// tiles, the feature cards), all but the web pages. The application and the
// tests that walk every page call it once.

namespace corvanta {

void registerApplicationPages();

}  // namespace corvanta
