#pragma once
// The lock that keeps a second instance out: an exclusive, non-blocking
// flock on <home>/tessavoCore.lock, held (never unlocked or closed) until the
// process ends, when the system releases it, crashed or not.
//
//   if (acquireSingleInstanceLock() == LockOutcome::heldElsewhere) { /* reopen the running one */ }

#include <QString>

namespace corvanta::shell {

enum class LockOutcome {
    acquired,       // this process holds the lock (now or from an earlier call)
    heldElsewhere,  // another process holds it
    failed,         // the home directory or the file could not be used; logged
};

QString singleInstanceLockPath();

// The lock file is created owner-only and is never written; it is emptied
// only once the lock is held, so a second instance leaves it untouched. The
// descriptor is close-on-exec: no child (core, tools) inherits the lock.
LockOutcome acquireSingleInstanceLock();
LockOutcome acquireSingleInstanceLockAt(const QString& path);

// Ends the process without the lock, on the next turn of the event loop:
// a genuine second instance first asks the running one to show its window
// (there is no Dock to do it) and ends with 0; any other failure ends with 1.
void endWithoutLock(LockOutcome outcome);

// Thrown where start-up stops because the process is ending; not an error to show.
struct ProcessEnding {
    int exitCode = 0;
};

}  // namespace corvanta::shell
