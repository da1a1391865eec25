#pragma once
// Whether the in-app web view can be used in this process. The web view
// and its pages live in a library of their own (WebEngine), which the first
// question loads through the loader the application installs; the answer is
// then kept. With no loader (every test that does not use the web) the
// answer is false, and the pages fall back to the system browser. No
// WebEngine header here: asking before a web page opens costs nothing.
//
//   if (platform::isWebViewAvailable()) push(webPage); else urlOpener().openUrl(url);

#include <functional>

#include <QString>

namespace corvanta::platform {

bool isWebViewAvailable();

// Run by the first isWebViewAvailable(); its answer is the one kept.
void setWebViewLoader(std::function<bool()> load);

// Loads a library for the life of the process and calls its entry point
// (an extern "C" function without arguments). False, with a log line, when
// the library or the entry point is missing.
bool loadLibraryEntry(const QString& file, const char* entry);

// Makes the OpenGL context that every web view shares, which WebEngine
// expects to find; Qt would make it before the first window (and load the
// whole OpenGL stack at start-up) if asked before the application object
// exists. Call it before the web library loads.
void makeWebViewShareContext();

// Tests: forces the answer false while set (the system-browser road).
void setWebViewForcedUnavailable(bool forced);

}  // namespace corvanta::platform
