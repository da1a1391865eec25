#pragma once
// The per-user key/value store behind the preferences: JSON values by key,
// types kept (an integer stays an integer, a bool a bool).
//
// FilePreferencesStore keeps one JSON object in an owner-only file. Reads and
// changes happen in memory at once; the file is written atomically on a
// worker thread, the newest content at each write, so a burst of changes costs
// one write and a crash mid-write leaves the old content or the new one, never
// a torn file. A file that is not a JSON object is moved aside
// ("<file>.corrupt-<time>") and the store starts empty.
//
//   store.setValue("autoLogin", true);   // in memory now, in the file soon
//   co_await store.flush();              // in the file, or a thrown failure

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/serial_worker.h"

namespace corvanta::platform {

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<base::Json> value(const QString& key) const = 0;
    // Changes show in value() at once; flush() awaits them being stored.
    virtual void setValue(const QString& key, const base::Json& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual void clear() = 0;
    virtual std::vector<QString> keys() const = 0;
    // Completes when every change made before the call is stored; throws
    // std::runtime_error when storing them failed (a later change or flush
    // tries again).
    virtual QCoro::Task<> flush() = 0;
};

class MemoryPreferencesStore final : public PreferencesStore {
public:
    std::optional<base::Json> value(const QString& key) const override;
    void setValue(const QString& key, const base::Json& value) override;
    void remove(const QString& key) override;
    void clear() override;
    std::vector<QString> keys() const override;
    QCoro::Task<> flush() override;

private:
    base::Json values_ = base::Json::object();
};

class FilePreferencesStore final : public PreferencesStore {
public:
    // Renames a file; false when it could not (a seam for tests).
    using Rename = std::function<bool(const QString& from, const QString& to)>;

    // Reads path now; a missing file is an empty store. Throws
    // std::runtime_error when the file cannot be read, or is damaged and
    // cannot be moved aside: the store is then not opened, and the damaged
    // file is never written over.
    explicit FilePreferencesStore(QString path, Rename rename = {});
    // Writes what is not yet stored, waiting for the write.
    ~FilePreferencesStore() override;
    FilePreferencesStore(const FilePreferencesStore&) = delete;
    FilePreferencesStore& operator=(const FilePreferencesStore&) = delete;

    std::optional<base::Json> value(const QString& key) const override;
    void setValue(const QString& key, const base::Json& value) override;
    void remove(const QString& key) override;
    void clear() override;
    std::vector<QString> keys() const override;
    QCoro::Task<> flush() override;

    const QString& path() const { return path_; }

private:
    struct Writer;
    void load(const Rename& rename);
    void change(base::Json next);

    QString path_;
    std::shared_ptr<const base::Json> values_;
    std::uint64_t generation_ = 0;  // changes made
    std::shared_ptr<Writer> writer_;
    base::SerialWorker worker_;  // last: finishes its writes before the rest goes
};

// The file the application's preferences live in: "preferences.json" in the
// configuration directory (the home directory when it is overridden).
QString defaultPreferencesPath();

}  // namespace corvanta::platform
