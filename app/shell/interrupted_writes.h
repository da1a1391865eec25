#pragma once
// What an atomic write cut short leaves behind. QSaveFile writes beside its
// target under "<target name>.<six letters>" and renames that file over the
// target at the end; a process killed in between leaves the temporary, and
// nothing else ever removes it. Start-up does, once the single-instance lock
// is held (a running instance may be mid-write) and before our first write.
//
//   removeInterruptedWrites();   // after acquireSingleInstanceLock()

#include <QString>
#include <QStringList>

namespace corvanta::shell {

// Removes the temporaries of preferencesFile (beside it), of config.yaml and
// the geo-data files (in home) and of the profile files (in home/profiles),
// and nothing else: no other name, no link, no folder. Gives the paths removed.
QStringList removeInterruptedWrites(const QString& home, const QString& preferencesFile);

// The same for this process's home and preferences file; logs what it removed.
void removeInterruptedWrites();

}  // namespace corvanta::shell
