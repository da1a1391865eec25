#pragma once
// Whether the in-app web view can be used in this process. The web library
// (WebEngine and the pages on it) marks itself at start-up; the application
// library alone, and every test that does not link the web library, answer
// false, and the pages then fall back to the system browser. No WebEngine
// header here: asking costs nothing.
//
//   if (platform::isWebViewAvailable()) push(webPage); else urlOpener().openUrl(url);

namespace corvanta::platform {

bool isWebViewAvailable();

// Called once by the web library when it registers its pages.
void markWebViewLinked();

// Tests: forces the answer false while set (the system-browser road).
void setWebViewForcedUnavailable(bool forced);

}  // namespace corvanta::platform
