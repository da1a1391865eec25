#pragma once
// The file operations the shell offers to the views: saving a file where the
// user chooses, the log export, the size and date of a profile or geo file,
// writing bytes inside the app's folders and removing the files no profile
// or script owns. Names that come from callers never lead out of the folder
// they are read in.
//
//   auto saved = co_await saveFileAs(QStringLiteral("config.yaml"), tempPath);   // none: cancelled
//   bool exported = co_await exportLogsToFile(container);
//   core::FileInfo info = co_await getGeoFileInfo(QStringLiteral("GeoIP.dat"));

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/small_records.h"

namespace corvanta::core {
class CoreController;
}

namespace corvanta::shell {

// "Orvinex_" and the local date (year-month-day) and ".log".
QString logExportFileName(const QDateTime& now);
// The same for the scheduler's current time.
QString logExportFileName();

// The user's downloads folder; throws when the system names none.
QCoro::Task<QString> downloadsDirectoryPath();

// A fresh path in the app's temporary directory: "temp" and a local id.
QString temporaryFilePath();

// Offers the save dialog (suggested name, downloads folder, no title). A
// chosen target gets a copy of the source, written beside it and renamed into
// place (its folder made when missing), and is returned; the source stays. A
// cancel deletes the source and gives none. A missing source is created
// empty first. The copy is an ordinary file of the user's: the umask decides,
// or the permissions of the file it replaces.
QCoro::Task<std::optional<QString>> saveFileAs(QString fileName, QString sourcePath);

// Saves bytes where the user chooses (saveFileAs through an owner-only
// temporary file, gone afterwards); none when the user cancelled. Throws on
// a write failure.
QCoro::Task<std::optional<QString>> saveBytesAs(QString fileName, QByteArray bytes);

// The text forms of every log entry (web addresses masked), saved where the
// user chooses; true when saved, false when cancelled. The owner-only
// temporary file is gone afterwards either way.
QCoro::Task<bool> exportLogsToFile(base::rx::Container& container);

// Size and modification time of a file of the profiles folder or of the home
// directory. fileName must be a plain name (no separator, not ".."); a
// missing file throws.
QCoro::Task<core::FileInfo> getProfileFileInfo(QString fileName);
QCoro::Task<core::FileInfo> getGeoFileInfo(QString fileName);

// Writes bytes to path, created with its folders when missing, atomically
// and owner-only. Only paths inside the app's temporary or home directory are
// written; others throw. Returns the path written.
QCoro::Task<QString> writeFileBytes(QString path, QByteArray bytes);

// Deletes through the core every file of the profiles, providers and scripts
// folders that no profile or script owns, all at once. Once every deletion
// has settled, the first failure (in path order) is thrown: the core's
// refusal text, or coreNoAnswerText().
QCoro::Task<> removeOrphanFiles(base::rx::Container& container, core::CoreController& controller);

}  // namespace corvanta::shell
