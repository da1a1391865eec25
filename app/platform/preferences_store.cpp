/*
 * Keeps preferences as JSON in memory, and for the file store also on disk. Each change there
 * builds a new immutable object, gives it a generation number and leaves it in the shared Writer,
 * whose jobs run on the serial worker. Only the Writer's fields under its mutex cross threads; the
 * store's own values and generation stay with the calling thread. flush() compares generations to
 * learn whether its changes reached the file. Loading happens in the constructor, before any write
 * can be queued.
 */
#include "platform/preferences_store.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "base/log.h"
#include "base/scheduler.h"
#include "platform/app_paths.h"

namespace corvanta::platform {

namespace {
std::string keyOf(const QString& key)
{
    return key.toStdString();
}

std::vector<QString> keysOf(const base::Json& object)
{
    std::vector<QString> out;
    for (const auto& item : object.items())
        out.push_back(QString::fromStdString(item.key()));
    return out;
}
}  // namespace

std::optional<base::Json> MemoryPreferencesStore::value(const QString& key) const
{
    auto it = values_.find(keyOf(key));
    return it == values_.end() ? std::nullopt : std::optional<base::Json>(*it);
}

void MemoryPreferencesStore::setValue(const QString& key, const base::Json& value)
{
    values_[keyOf(key)] = value;
}

void MemoryPreferencesStore::remove(const QString& key)
{
    values_.erase(keyOf(key));
}

void MemoryPreferencesStore::clear()
{
    // An empty object, not a null value, so the store keeps the shape it was constructed with.
    values_ = base::Json::object();
}

std::vector<QString> MemoryPreferencesStore::keys() const
{
    return keysOf(values_);
}

QCoro::Task<> MemoryPreferencesStore::flush()
{
    co_return;
}

// What the store and its write jobs share. Jobs run on the worker one after
// another; each writes the newest content waiting, so content is never
// written older than what the file already holds.
struct FilePreferencesStore::Writer {
    QString path;
    std::mutex mutex;
    // Guarded by mutex.
    std::shared_ptr<const base::Json> pending;  // newest content not yet stored
    // Numbers the content in pending; storedGeneration is the highest number that reached the
    // file. With 5 pending and 4 stored, one change is still unsaved.
    std::uint64_t pendingGeneration = 0;
    std::uint64_t storedGeneration = 0;
    bool jobQueued = false;
    bool failing = false;  // the last write failed; logged once until one succeeds
    std::string lastError;

    // Worker thread only.
    void writePending()
    {
        std::shared_ptr<const base::Json> content;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex);
            // Cleared under the same lock that takes the content, so a change arriving during the
            // write below queues a job of its own instead of being left behind.
            jobQueued = false;
            content = std::move(pending);
            generation = pendingGeneration;
        }
        // An earlier job may have taken the content already, as when flush() queues a job behind a
        // waiting one. Nothing is left to write then, and the generations stay as they are.
        if (!content)
            return;
        std::string error;
        try {
            // Runs without the lock, so changes on the calling thread never wait for the disk.
            write(*content);
        } catch (const std::exception& e) {
            error = e.what();
        }
        bool firstFailure = false;
        {
            std::lock_guard lock(mutex);
            if (error.empty()) {
                storedGeneration = std::max(storedGeneration, generation);
                failing = false;
            } else {
                lastError = error;
                // Three failed writes in a row log once; a success resets failing, so the next
                // failure is logged again.
                firstFailure = !failing;
                failing = true;
                // A change made during the failed write has already put newer content here, and
                // putting the old one back would lose it.
                if (!pending) {
                    // Kept for the next try, unless newer content waits.
                    pending = std::move(content);
                    pendingGeneration = generation;
                }
            }
        }
        if (firstFailure)
            base::appLog(QStringLiteral("preferences not saved: %1").arg(QString::fromStdString(error)),
                         base::LogLevel::warning);
    }

    void write(const base::Json& content) const
    {
        ensurePrivateDirectory(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write preferences file " + path.toStdString());
        // Set before the first byte goes in, so the text is not written under wider permissions.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const std::string text = base::dumpJson(content);
        // commit() is what replaces the old file. After a short write it is not reached, and
        // QSaveFile drops its temporary file, leaving the old content in place.
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
            || !file.commit())
            throw std::runtime_error("cannot write preferences file " + path.toStdString());
    }
};

FilePreferencesStore::FilePreferencesStore(QString path, Rename rename)
    : path_(std::move(path)), values_(std::make_shared<const base::Json>(base::Json::object())),
      writer_(std::make_shared<Writer>())
{
    writer_->path = path_;
    // A throw from load() leaves the constructor, so the destructor and its last write do not run.
    load(rename ? rename : Rename([](const QString& from, const QString& to) { return QFile::rename(from, to); }));
}

FilePreferencesStore::~FilePreferencesStore()
{
    // One more try for content a failed write left; the worker then finishes
    // its queue and joins.
    worker_.post([writer = writer_] { writer->writePending(); });
}

void FilePreferencesStore::load(const Rename& rename)
{
    QFile file(path_);
    // values_ is already the empty object from the constructor.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read preferences file " + path_.toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        base::Json parsed = base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // Valid JSON of another kind, such as [1,2], falls through and is moved aside like
        // unparsable text.
        if (parsed.is_object()) {
            values_ = std::make_shared<const base::Json>(std::move(parsed));
            return;
        }
    } catch (const base::JsonError&) {
    }
    // The time has a resolution of one second. The default QFile::rename refuses an existing
    // target, so an earlier aside file is not replaced; load() throws instead.
    const QString aside = path_ + QStringLiteral(".corrupt-")
        + QDateTime::fromMSecsSinceEpoch(base::scheduler().nowMs()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Starting empty over a file still in place would write over it.
    if (!rename(path_, aside))
        throw std::runtime_error("preferences file is damaged and cannot be moved aside to " + aside.toStdString());
    base::appLog(QStringLiteral("preferences file is damaged; moved aside to %1, starting empty").arg(aside),
                 base::LogLevel::warning);
}

void FilePreferencesStore::change(base::Json next)
{
    // A new object replaces the old one rather than altering it: the worker may still be
    // serializing the previous snapshot without a lock.
    values_ = std::make_shared<const base::Json>(std::move(next));
    ++generation_;
    bool queue = false;
    {
        std::lock_guard lock(writer_->mutex);
        writer_->pending = values_;
        writer_->pendingGeneration = generation_;
        // exchange() returns the old flag, so only the first change since the last job started
        // posts a job. Changes 1, 2 and 3 made before it starts cost one write, of generation 3.
        queue = !std::exchange(writer_->jobQueued, true);
    }
    if (queue)
        worker_.post([writer = writer_] { writer->writePending(); });
}

std::optional<base::Json> FilePreferencesStore::value(const QString& key) const
{
    auto it = values_->find(keyOf(key));
    return it == values_->end() ? std::nullopt : std::optional<base::Json>(*it);
}

void FilePreferencesStore::setValue(const QString& key, const base::Json& value)
{
    // Copies the whole object, because the current one may be shared with the worker.
    base::Json next = *values_;
    next[keyOf(key)] = value;
    change(std::move(next));
}

void FilePreferencesStore::remove(const QString& key)
{
    // Removing an absent key makes no new generation and no write.
    if (!values_->contains(keyOf(key)))
        return;
    base::Json next = *values_;
    next.erase(keyOf(key));
    change(std::move(next));
}

void FilePreferencesStore::clear()
{
    change(base::Json::object());
}

std::vector<QString> FilePreferencesStore::keys() const
{
    return keysOf(*values_);
}

QCoro::Task<> FilePreferencesStore::flush()
{
    // Queued behind every write asked for so far; retries content a failed
    // write left. Only shared state is touched after the wait.
    const std::uint64_t target = generation_;
    // Held by the coroutine itself, because the store may be destroyed during the wait.
    std::shared_ptr<Writer> writer = writer_;
    auto writing = worker_.run([writer] { writer->writePending(); });
    co_await writing;
    bool stored = true;
    std::string error;
    {
        std::lock_guard lock(writer->mutex);
        // "At least" rather than "equal", since a later change may have been written along: target
        // 5 is met by 6. If the write failed and 4 is still the last stored, the call throws the
        // last error.
        stored = writer->storedGeneration >= target;
        error = writer->lastError;
    }
    if (!stored)
        throw std::runtime_error(error);
}

QString defaultPreferencesPath()
{
    QString dir = AppPaths::overriddenHome();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir).filePath(QStringLiteral("preferences.json"));
}

}  // namespace corvanta::platform
