#pragma once
// Where the core executable and its socket live.
//
//   QString core = resolveCorePath();   // next to the running executable
//   QString sock = coreSocketPath();    // /tmp/tessavoCoreSocket_<0-9999>.sock, fixed for the run

#include <QString>

namespace corvanta::core {

// Appended to "tessavoCore"; empty on the platforms we build for.
inline constexpr const char* coreExecutableSuffix = "";

// The directory of the fully resolved running executable joined with the
// core's file name.
QString resolveCorePath();

// Chosen once per run on first use; the same path for every bind, delete
// and core start of the run.
QString coreSocketPath();

}  // namespace corvanta::core
