/*
 * Saves, exports, inspects and cleans up the app's files, with most of the disk work on a worker.
 * Exports pass through a chain: exportLogsToFile builds the text, saveBytesAs puts it in a private
 * temporary file, and saveFileAs asks for a target and copies the file there. Writes replace their
 * target only when complete. Names and paths handed in for file information or for writing are
 * checked against the app's folders first.
 */
#include "shell/file_operations.h"

#include <set>
#include <stdexcept>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include "base/coro.h"
#include "base/worker.h"
#include "core/core_controller.h"
#include "core/file_ops.h"
#include "core/logs_state.h"
#include "core/profile_files.h"
#include "core/setup_errors.h"
#include "l10n/localized_messages.h"
#include "platform/app_paths.h"
#include "platform/file_picker.h"
#include "shell/text_error.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"

namespace corvanta::shell {

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Reports by throwing, so the checks below need no return after it; inside a coroutine the error
// reaches whoever awaits the task.
[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Through a temporary file beside target and a rename: a failure never
// leaves a half-written file under target's name.
void writeAtomically(const QString& target, const QByteArray& bytes, bool privateFile)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        fail(QStringLiteral("cannot create the folder of ") + target);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + target + QStringLiteral(": ") + file.errorString());
    // Restricted before the first byte is written, so the content is at no time readable by other
    // users.
    if (privateFile && !file.setPermissions(ownerOnly))
        fail(QStringLiteral("cannot restrict ") + target);
    // Until commit succeeds the target keeps its old content; leaving by an exception discards the
    // temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("cannot write ") + target + QStringLiteral(": ") + file.errorString());
}

void copyAtomically(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + source + QStringLiteral(": ") + in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + target + QStringLiteral(": ") + out.errorString());
    // Copies in pieces of 65536 bytes so that memory use does not grow with the file: 150000 bytes
    // take reads of 65536, 65536 and 18928.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // A failed read also returns an empty chunk; without the error check it would pass for a
        // read of nothing.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            fail(QStringLiteral("cannot read ") + source + QStringLiteral(": ") + in.errorString());
        if (out.write(chunk) != chunk.size())
            fail(QStringLiteral("cannot write ") + target + QStringLiteral(": ") + out.errorString());
    }
    if (!out.commit())
        fail(QStringLiteral("cannot write ") + target + QStringLiteral(": ") + out.errorString());
}

bool isPlainFileName(const QString& name)
{
    // Both kinds of slash are refused on every platform, so "a/b" and "a\b" fail just as ".."
    // does.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The parameters are taken by value because the coroutine's frame must own them while the worker
// runs.
QCoro::Task<core::FileInfo> fileInfoIn(QString folder, QString fileName)
{
    if (!isPlainFileName(fileName))
        fail(QStringLiteral("not a plain file name: ") + fileName);
    auto read = [folder, fileName] {
        // Resolved inside the folder: a link there does not lead out of it.
        const std::optional<QString> path = core::pathInsideHome(folder, QDir(folder).filePath(fileName));
        const QFileInfo info(path.value_or(QString()));
        // A folder of that name fails here too, as isFile accepts files only.
        if (!path || !info.isFile())
            fail(QStringLiteral("cannot read file information: ") + fileName);
        return core::FileInfo{info.size(), info.lastModified()};
    };
    auto task = base::runOnWorker(std::move(read));
    co_return co_await task;
}

// Raises the deletion's failure; an unanswered request is one.
QCoro::Task<> deleteOrphan(core::CoreController& controller, QString path)
{
    auto request = controller.deleteFile(path);
    const std::optional<QString> reply = co_await request;
    if (!reply)
        throw TextError(core::coreNoAnswerText());
    // An empty reply means the file was deleted; any other text is the reason it was not.
    if (!reply->isEmpty())
        throw TextError(*reply);
}

}  // namespace

QString logExportFileName(const QDateTime& now)
{
    // The date is the user's local day, which near midnight can differ from the UTC one.
    return QStringLiteral("Orvinex_") + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

QString logExportFileName()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(base::scheduler().now().time_since_epoch());
    return logExportFileName(QDateTime::fromMSecsSinceEpoch(ms.count()));
}

QCoro::Task<QString> downloadsDirectoryPath()
{
    const QString path = platform::AppPaths::instance().downloadsDirectory();
    if (path.isEmpty())
        fail(QStringLiteral("the system names no downloads folder"));
    co_return path;
}

QString temporaryFilePath()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(base::scheduler().now().time_since_epoch());
    // The time alone could repeat for two calls in the same microsecond; eight random letters add
    // 26^8, about 209 billion, variants. Only the name is made here, no file.
    QString name = QStringLiteral("temp") + QString::number(micros.count());
    for (int i = 0; i < 8; ++i)
        name += QChar(u'a' + static_cast<char16_t>(QRandomGenerator::global()->bounded(26)));
    return QDir(platform::AppPaths::instance().tempDirectory()).filePath(name);
}

QCoro::Task<std::optional<QString>> saveFileAs(QString fileName, QString sourcePath)
{
    // A missing source becomes an empty file, so the copy below has something to read and the user
    // gets an empty file rather than an error.
    if (!QFileInfo::exists(sourcePath))
        writeAtomically(sourcePath, {}, false);
    auto downloads = downloadsDirectoryPath();
    const QString folder = co_await downloads;
    platform::SaveFileRequest request{fileName, folder};
    auto dialog = platform::filePicker().saveFile(request);
    const std::optional<QString> target = co_await dialog;
    // Cancelling deletes the source, while after a successful copy it stays for the caller to
    // remove.
    if (!target) {
        auto remove = core::deleteIfExists(sourcePath);
        co_await remove;
        co_return std::nullopt;
    }
    const QString targetFolder = QFileInfo(*target).absolutePath();
    if (!QDir().mkpath(targetFolder))
        throw TextError(l10n::LocalizedMessages().folderNotCreated(targetFolder));
    // The lambda owns copies of both paths, and the copy runs on a worker so that a large file
    // does not block this thread.
    auto copy = [sourcePath, path = *target] { copyAtomically(sourcePath, path); };
    auto task = base::runOnWorker(std::move(copy));
    co_await task;
    co_return target;
}

QCoro::Task<std::optional<QString>> saveBytesAs(QString fileName, QByteArray bytes)
{
    const QString tempPath = temporaryFilePath();
    std::optional<QString> target;
    // A handler cannot contain co_await, so the exception is kept here, the temporary file is
    // removed, and only then is it thrown again.
    std::exception_ptr error;
    try {
        // Owner-only, unlike the copy made at the user's chosen place, which gets no such
        // restriction.
        auto write = [tempPath, bytes = std::move(bytes)] { writeAtomically(tempPath, bytes, true); };
        auto writing = base::runOnWorker(std::move(write));
        co_await writing;
        auto save = saveFileAs(std::move(fileName), tempPath);
        target = co_await save;
    } catch (...) {
        error = std::current_exception();
    }
    // The bytes may be what the user would not leave lying around.
    auto remove = core::deleteIfExists(tempPath);
    co_await remove;
    if (error)
        std::rethrow_exception(error);
    co_return target;
}

QCoro::Task<bool> exportLogsToFile(base::rx::Container& container)
{
    // The entries are taken before the first wait, so lines logged while the export runs are not
    // part of it.
    std::vector<core::Log> logs = container.read(storage::logsProvider).items();
    auto build = core::logsExportText(std::move(logs));
    const QString text = co_await build;
    auto save = saveBytesAs(logExportFileName(), text.toUtf8());
    const std::optional<QString> target = co_await save;
    // False means the user cancelled; a failure arrives as an exception instead.
    co_return target.has_value();
}

QCoro::Task<core::FileInfo> getProfileFileInfo(QString fileName)
{
    const QString profiles = QDir(platform::appHomeDirectory()).filePath(QStringLiteral("profiles"));
    auto task = fileInfoIn(profiles, fileName);
    co_return co_await task;
}

QCoro::Task<core::FileInfo> getGeoFileInfo(QString fileName)
{
    auto task = fileInfoIn(platform::appHomeDirectory(), fileName);
    co_return co_await task;
}

QCoro::Task<QString> writeFileBytes(QString path, QByteArray bytes)
{
    std::optional<QString> inside = core::pathInsideHome(platform::appHomeDirectory(), path);
    // Only an absolute path gets a second try, in the temporary folder; a relative one that the
    // home folder refused is refused for good.
    if (!inside && QDir::isAbsolutePath(path))
        inside = core::pathInsideHome(platform::AppPaths::instance().tempDirectory(), path);
    if (!inside)
        fail(QStringLiteral("refusing to write outside the app's folders: ") + path);
    // Writes to the resolved path, not the one passed in, and returns it so that the caller knows
    // where the bytes went.
    auto write = [target = *inside, bytes = std::move(bytes)] { writeAtomically(target, bytes, true); };
    auto task = base::runOnWorker(std::move(write));
    co_await task;
    co_return *inside;
}

QCoro::Task<> removeOrphanFiles(base::rx::Container& container, core::CoreController& controller)
{
    // Both id sets must be complete before the search, since a file whose id is missing would
    // count as an orphan. If reading the scripts fails, the exception leaves here and nothing is
    // deleted.
    std::set<std::int64_t> profileIds;
    for (const core::Profile& profile : container.read(storage::profilesProvider))
        profileIds.insert(profile.id);
    auto readScripts = container.readAsync(storage::scriptsProvider);
    const storage::Scripts scripts = co_await readScripts;
    std::set<std::int64_t> scriptIds;
    for (const core::Script& script : scripts)
        scriptIds.insert(script.id);
    auto collect = core::collectOrphanFilePaths(std::move(profileIds), std::move(scriptIds));
    const QStringList paths = co_await collect;
    if (paths.isEmpty())
        co_return;
    // Each task starts when it is created, so the requests overlap instead of waiting for one
    // another; the controller must outlive them all.
    std::vector<QCoro::Task<>> deletions;
    deletions.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        deletions.push_back(deleteOrphan(controller, path));
    auto all = base::whenAll(std::move(deletions));
    co_await all;
}

}  // namespace corvanta::shell
