#include "platform/preferences_store.h"

#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "base/log.h"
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
    values_ = base::Json::object();
}

std::vector<QString> MemoryPreferencesStore::keys() const
{
    return keysOf(values_);
}

FilePreferencesStore::FilePreferencesStore(QString path) : path_(std::move(path))
{
    load();
}

void FilePreferencesStore::load()
{
    QFile file(path_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read preferences file " + path_.toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        base::Json parsed = base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (parsed.is_object()) {
            values_ = std::move(parsed);
            return;
        }
    } catch (const base::JsonError&) {
    }
    const QString aside = path_ + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::rename(path_, aside);
    base::appLog(QStringLiteral("preferences file is damaged; moved aside to %1, starting empty").arg(aside),
                 base::LogLevel::warning);
}

void FilePreferencesStore::write() const
{
    ensurePrivateDirectory(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write preferences file " + path_.toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = base::dumpJson(values_);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
        throw std::runtime_error("cannot write preferences file " + path_.toStdString());
}

std::optional<base::Json> FilePreferencesStore::value(const QString& key) const
{
    auto it = values_.find(keyOf(key));
    return it == values_.end() ? std::nullopt : std::optional<base::Json>(*it);
}

void FilePreferencesStore::setValue(const QString& key, const base::Json& value)
{
    base::Json next = values_;
    next[keyOf(key)] = value;
    std::swap(values_, next);
    try {
        write();
    } catch (...) {
        std::swap(values_, next);  // memory keeps what the file holds
        throw;
    }
}

void FilePreferencesStore::remove(const QString& key)
{
    if (!values_.contains(keyOf(key)))
        return;
    base::Json next = values_;
    next.erase(keyOf(key));
    std::swap(values_, next);
    try {
        write();
    } catch (...) {
        std::swap(values_, next);
        throw;
    }
}

void FilePreferencesStore::clear()
{
    base::Json previous = std::exchange(values_, base::Json::object());
    try {
        write();
    } catch (...) {
        values_ = std::move(previous);
        throw;
    }
}

std::vector<QString> FilePreferencesStore::keys() const
{
    return keysOf(values_);
}

QString defaultPreferencesPath()
{
    QString dir = qEnvironmentVariable("CORVANTA_HOME");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir).filePath(QStringLiteral("preferences.json"));
}

}  // namespace corvanta::platform
