#pragma once
// The per-user key/value store behind the preferences: JSON values by key,
// types kept (an integer stays an integer, a bool a bool).
//
// FilePreferencesStore keeps one JSON object in an owner-only file, written
// atomically on every change, so a crash mid-write leaves the old content or
// the new one, never a torn file. A file that is not a JSON object is moved
// aside ("<file>.corrupt-<time>") and the store starts empty.

#include <optional>

#include <QString>

#include "base/json.h"

namespace corvanta::platform {

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<base::Json> value(const QString& key) const = 0;
    // Throws std::runtime_error when the value cannot be stored.
    virtual void setValue(const QString& key, const base::Json& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual void clear() = 0;
    virtual std::vector<QString> keys() const = 0;
};

class MemoryPreferencesStore final : public PreferencesStore {
public:
    std::optional<base::Json> value(const QString& key) const override;
    void setValue(const QString& key, const base::Json& value) override;
    void remove(const QString& key) override;
    void clear() override;
    std::vector<QString> keys() const override;

private:
    base::Json values_ = base::Json::object();
};

class FilePreferencesStore final : public PreferencesStore {
public:
    // Reads path now; a missing file is an empty store.
    explicit FilePreferencesStore(QString path);

    std::optional<base::Json> value(const QString& key) const override;
    void setValue(const QString& key, const base::Json& value) override;
    void remove(const QString& key) override;
    void clear() override;
    std::vector<QString> keys() const override;

    const QString& path() const { return path_; }

private:
    void load();
    void write() const;

    QString path_;
    base::Json values_ = base::Json::object();
};

// The file the application's preferences live in: "preferences.json" in the
// configuration directory (the home directory when it is overridden).
QString defaultPreferencesPath();

}  // namespace corvanta::platform
