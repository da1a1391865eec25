/*
 * Stores secrets by key in the system keyring, and in memory once the keyring has failed.
 * KeychainSecretStore calls its backend through three keyring helpers, which turn a failed answer
 * into the switch to memory. It also keeps an index of its own keys as one more keyring entry,
 * because the backend calls used here work on a single key and clear() needs to know them all.
 * write(), remove() and clear() therefore load the index before they touch an entry.
 */
#include "platform/secret_store.h"

#include <qt6keychain/keychain.h>

#include "base/coro.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/delete_later.h"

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

QCoro::Task<bool> MemorySecretStore::remove(QString key)
{
    values_.erase(key);
    // True also for a key that was not there.
    co_return true;
}

QCoro::Task<> MemorySecretStore::clear()
{
    values_.clear();
    co_return;
}

namespace {
// Shares the key space with the secrets, so no secret may be stored under this key.
const QString indexKey = QStringLiteral("corvanta.index");

// Runs a keychain job to its end on the event loop. Connected before the
// start, so a job that finishes at once is not missed.
QCoro::Task<> finish(QKeychain::Job* job)
{
    // QtKeychain jobs delete themselves after finishing by default. Here the caller's pointer owns
    // the job and still reads its error and text afterwards.
    job->setAutoDelete(false);
    base::Completion<void> done;
    QObject::connect(job, &QKeychain::Job::finished, job, [done]() mutable { done.set({}); });
    job->start();
    auto waiter = done.wait();
    co_await waiter;
}

// The answer of a finished job; a missing entry is not a failure.
KeyringBackend::Answer answerOf(const QKeychain::Job& job)
{
    // On NoError nothing is set and the default status stands.
    KeyringBackend::Answer answer;
    if (job.error() == QKeychain::EntryNotFound) {
        answer.status = KeyringBackend::Status::notFound;
    } else if (job.error() != QKeychain::NoError) {
        answer.status = KeyringBackend::Status::failed;
        answer.error = job.errorString();
    }
    return answer;
}
}  // namespace

QtKeychainBackend::QtKeychainBackend(QString service) : service_(std::move(service)) {}

QCoro::Task<KeyringBackend::Answer> QtKeychainBackend::read(QString key)
{
    // The awaiting code resumes inside the job's finished signal, so the job
    // is deleted later, not there.
    LaterPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    // With the fallback on, QtKeychain may keep the secret in plain settings when no keyring is
    // present. Off, the job reports an error, and that error leads to the in-memory store.
    job->setInsecureFallback(false);
    job->setKey(key);
    auto running = finish(job.get());
    co_await running;
    Answer answer = answerOf(*job);
    // Only a successful job has text to hand over; otherwise the answer carries just its status
    // and error.
    if (answer.status == Status::ok)
        answer.text = job->textData();
    co_return answer;
}

QCoro::Task<KeyringBackend::Answer> QtKeychainBackend::write(QString key, QString value)
{
    LaterPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    auto running = finish(job.get());
    co_await running;
    const Answer answer = answerOf(*job);
    co_return answer;
}

QCoro::Task<KeyringBackend::Answer> QtKeychainBackend::remove(QString key)
{
    LaterPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
    job->setInsecureFallback(false);
    job->setKey(key);
    auto running = finish(job.get());
    co_await running;
    const Answer answer = answerOf(*job);
    co_return answer;
}

KeychainSecretStore::KeychainSecretStore(std::shared_ptr<KeyringBackend> keyring) : keyring_(std::move(keyring)) {}

void KeychainSecretStore::fallBack(const QString& reason)
{
    // The switch is one-way, as no method here sets the flag back, and only the first reason is
    // logged.
    if (fallback_)
        return;
    fallback_ = true;
    base::appLog(QStringLiteral("no keyring available (%1); secrets are kept for this run only").arg(reason),
                 base::LogLevel::warning);
}

// Every co_await below awaits a named task or awaiter, one per statement (the
// compiler rules of ARCHITECTURE.md).
QCoro::Task<bool> KeychainSecretStore::keyringWrite(const QString& key, const QString& value)
{
    auto writing = keyring_->write(key, value);
    const KeyringBackend::Answer answer = co_await writing;
    // A write has no harmless "not found", so any status but ok counts as a failure, unlike in the
    // read and remove helpers.
    if (answer.status != KeyringBackend::Status::ok) {
        fallBack(answer.error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::keyringRead(const QString& key)
{
    auto reading = keyring_->read(key);
    const KeyringBackend::Answer answer = co_await reading;
    // A missing entry gives none and keeps the keyring in use; only a real failure switches to
    // memory.
    if (answer.status == KeyringBackend::Status::failed)
        fallBack(answer.error);
    if (answer.status != KeyringBackend::Status::ok)
        co_return std::nullopt;
    co_return answer.text;
}

QCoro::Task<bool> KeychainSecretStore::keyringRemove(const QString& key)
{
    auto removing = keyring_->remove(key);
    const KeyringBackend::Answer answer = co_await removing;
    // An entry that was already missing counts as removed.
    if (answer.status == KeyringBackend::Status::failed) {
        fallBack(answer.error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> KeychainSecretStore::loadIndex()
{
    if (indexLoaded_ || fallback_)
        co_return;
    indexLoaded_ = true;
    auto reading = keyringRead(indexKey);
    const std::optional<QString> text = co_await reading;
    // No index yet, as on a first run, or the read failed; in both cases the set stays as it is.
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
    // The whole set is written each time as one JSON array, so {"a", "b"} is stored as ["a","b"].
    base::Json keys = base::Json::array();
    for (const QString& key : index_)
        keys.push_back(key);
    auto writing = keyringWrite(indexKey, base::dumpJsonText(keys));
    // The result is not needed here: on failure keyringWrite() has already switched to memory.
    co_await writing;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    std::optional<QString> value;
    if (!fallback_) {
        auto reading = keyringRead(key);
        value = co_await reading;
    }
    // Tested again rather than in an else, because the keyring read above may itself have caused
    // the switch. The same call then still finds a value held in memory.
    if (fallback_) {
        auto reading = memory_.read(key);
        value = co_await reading;
    }
    co_return value;
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    bool stored = false;
    if (!fallback_) {
        // Needed before the insert below: saving an index that was never loaded would drop the
        // keys of earlier runs from it.
        auto loading = loadIndex();
        co_await loading;
        auto writing = keyringWrite(key, value);
        stored = co_await writing;
    }
    // Reached when the keyring was already given up or has just refused the value; the secret is
    // then kept in memory and the caller sees no error.
    if (!stored) {
        auto writing = memory_.write(key, value);
        co_await writing;
        co_return;
    }
    // Overwriting a known key leaves the index as it is and saves a keyring write.
    const bool added = index_.insert(key).second;
    if (added) {
        auto saving = saveIndex();
        co_await saving;
    }
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    bool gone = false;
    if (!fallback_) {
        auto loading = loadIndex();
        co_await loading;
        auto removing = keyringRemove(key);
        gone = co_await removing;
        // The index is rewritten only if the key was listed; removing an unknown key returns true
        // without that write.
        const bool removed = gone && index_.erase(key) > 0;
        if (removed) {
            auto saving = saveIndex();
            co_await saving;
        }
    }
    // Done in every case, since a value written after the switch lives only here. The result still
    // speaks for the keyring alone: false once the store runs from memory.
    auto removing = memory_.remove(key);
    co_await removing;
    co_return gone;
}

QCoro::Task<> KeychainSecretStore::clear()
{
    if (!fallback_) {
        auto loading = loadIndex();
        co_await loading;
        // A copy, because other calls may change index_ while this loop is suspended, which could
        // invalidate its iterators.
        const std::set<QString> keys = index_;
        for (const QString& key : keys) {
            auto removing = keyringRemove(key);
            co_await removing;
        }
        index_.clear();
        // The index entry goes last, so a clear() cut short still leaves the list of keys for the
        // next one.
        auto removing = keyringRemove(indexKey);
        co_await removing;
    }
    auto clearing = memory_.clear();
    co_await clearing;
}

}  // namespace corvanta::platform
