#include "platform/secret_store.h"

#include <qt6keychain/keychain.h>

#include "base/coro.h"
#include "base/json.h"
#include "base/log.h"

namespace corvanta::platform {

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    auto it = values_.find(key);
    co_return it == values_.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    values_[key] = value;
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    values_.erase(key);
    co_return;
}

QCoro::Task<> MemorySecretStore::clear()
{
    values_.clear();
    co_return;
}

namespace {
const QString indexKey = QStringLiteral("corvanta.index");

// The awaiting code resumes inside the job's finished signal, so the job is
// deleted later, not there.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename J>
using JobPtr = std::unique_ptr<J, DeleteLater>;

// Runs a keychain job to its end on the event loop. Connected before the
// start, so a job that finishes at once is not missed.
QCoro::Task<> finish(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    base::Completion<void> done;
    QObject::connect(job, &QKeychain::Job::finished, job, [done]() mutable { done.set({}); });
    job->start();
    co_await done.wait();
}
}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

void KeychainSecretStore::fallBack(const QString& reason)
{
    if (fallback_)
        return;
    fallback_ = true;
    base::appLog(QStringLiteral("no keyring available (%1); secrets are kept for this run only").arg(reason),
                 base::LogLevel::warning);
}

QCoro::Task<bool> KeychainSecretStore::keyringWrite(const QString& key, const QString& value)
{
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError) {
        fallBack(job->errorString());
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::keyringRead(const QString& key)
{
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    job->setInsecureFallback(false);
    job->setKey(key);
    co_await finish(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        fallBack(job->errorString());
        co_return std::nullopt;
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::keyringRemove(const QString& key)
{
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
    job->setInsecureFallback(false);
    job->setKey(key);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fallBack(job->errorString());
}

QCoro::Task<> KeychainSecretStore::loadIndex()
{
    if (indexLoaded_ || fallback_)
        co_return;
    indexLoaded_ = true;
    const std::optional<QString> text = co_await keyringRead(indexKey);
    if (!text)
        co_return;
    try {
        const base::Json keys = base::parseJson(*text);
        for (const auto& key : keys)
            index_.insert(key.get<QString>());
    } catch (const std::exception&) {
        // A damaged index only means clear() may miss old entries.
    }
}

QCoro::Task<> KeychainSecretStore::saveIndex()
{
    base::Json keys = base::Json::array();
    for (const QString& key : index_)
        keys.push_back(key);
    co_await keyringWrite(indexKey, base::dumpJsonText(keys));
}

// Coroutine bodies below keep each co_await in a statement of its own: g++ 12
// miscompiles co_await inside conditions.
QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    std::optional<QString> value;
    if (!fallback_)
        value = co_await keyringRead(key);
    if (fallback_)
        value = co_await memory_.read(key);
    co_return value;
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    bool stored = false;
    if (!fallback_) {
        co_await loadIndex();
        stored = co_await keyringWrite(key, value);
    }
    if (!stored) {
        co_await memory_.write(key, value);
        co_return;
    }
    const bool added = index_.insert(key).second;
    if (added)
        co_await saveIndex();
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    if (!fallback_) {
        co_await loadIndex();
        co_await keyringRemove(key);
        const bool removed = index_.erase(key) > 0;
        if (removed)
            co_await saveIndex();
    }
    co_await memory_.remove(key);
}

QCoro::Task<> KeychainSecretStore::clear()
{
    if (!fallback_) {
        co_await loadIndex();
        const std::set<QString> keys = index_;
        for (const QString& key : keys)
            co_await keyringRemove(key);
        index_.clear();
        co_await keyringRemove(indexKey);
    }
    co_await memory_.clear();
}

}  // namespace corvanta::platform
