#pragma once
// Secrets (panel token, remembered password, backup password, landing-proxy
// passwords) live here, never in the preferences file.
//
// KeychainSecretStore uses the desktop keyring through a KeyringBackend
// (QtKeychainBackend in the application, a fake in tests). Without a
// reachable keyring it keeps secrets in memory for this run only and logs one
// warning: a secret is never written anywhere in the clear.
//
//   KeychainSecretStore secrets(std::make_shared<QtKeychainBackend>(QStringLiteral("Corvanta")));
//   co_await secrets.write("auth_token", token);
//   std::optional<QString> t = co_await secrets.read("auth_token");

#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QString>
#include <qcoro/qcorotask.h>

namespace corvanta::platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // True when the secret is gone from everything the next start reads;
    // false when that cannot be confirmed (the keyring unreachable).
    virtual QCoro::Task<bool> remove(QString key) = 0;
    // Removes every secret this store has written.
    virtual QCoro::Task<> clear() = 0;
};

class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    QCoro::Task<> clear() override;

    const std::map<QString, QString>& values() const { return values_; }

private:
    std::map<QString, QString> values_;
};

// The desktop keyring, one service's entries by key. An unreachable or
// refusing keyring answers `failed`; a missing entry is `notFound`.
class KeyringBackend {
public:
    enum class Status { ok, notFound, failed };
    struct Answer {
        Status status = Status::ok;
        QString text;   // what a read found
        QString error;  // the keyring's reason when failed
    };

    virtual ~KeyringBackend() = default;
    virtual QCoro::Task<Answer> read(QString key) = 0;
    virtual QCoro::Task<Answer> write(QString key, QString value) = 0;
    virtual QCoro::Task<Answer> remove(QString key) = 0;
};

// The keyring through QtKeychain, never with its insecure file fallback.
class QtKeychainBackend final : public KeyringBackend {
public:
    // service: the keyring's service name for every entry.
    explicit QtKeychainBackend(QString service);

    QCoro::Task<Answer> read(QString key) override;
    QCoro::Task<Answer> write(QString key, QString value) override;
    QCoro::Task<Answer> remove(QString key) override;

private:
    QString service_;
};

class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(std::shared_ptr<KeyringBackend> keyring);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    // Without the keyring (this run fell back) an entry an earlier run left
    // there cannot be ruled out: false.
    QCoro::Task<bool> remove(QString key) override;
    QCoro::Task<> clear() override;

    bool usingFallback() const { return fallback_; }

private:
    QCoro::Task<bool> keyringWrite(const QString& key, const QString& value);
    QCoro::Task<std::optional<QString>> keyringRead(const QString& key);
    QCoro::Task<bool> keyringRemove(const QString& key);
    QCoro::Task<> loadIndex();
    QCoro::Task<> saveIndex();
    void fallBack(const QString& reason);

    std::shared_ptr<KeyringBackend> keyring_;
    bool fallback_ = false;
    bool indexLoaded_ = false;
    std::set<QString> index_;  // keys written, so clear() can find them
    MemorySecretStore memory_;
};

}  // namespace corvanta::platform
