#pragma once
// The application's preferences: the stored configuration ("config"), the
// layout number of the stored data ("version"), the old core patch
// ("clash_config"), and the plain values of other features. Secrets never
// reach the preferences file: the panel token, the remembered password, the
// backup password and the landing-proxy passwords go to the SecretStore, the
// file keeps their keys with the empty text, and reading puts them back.
// A secret whose removal the keyring could not confirm is marked cleared in
// the file (null): it reads as nothing, and the next start that reaches the
// keyring removes the stale entry and the mark.
//
//   Preferences& prefs = preferences();
//   std::optional<base::Json> map = co_await prefs.getConfigMap();
//   bool saved = co_await prefs.saveConfig(config);

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/coro.h"
#include "base/json.h"
#include "core/config.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"

namespace corvanta::storage {

// A stored value of the wrong type where a typed one was asked for.
class PreferencesTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Preferences {
public:
    // store: none means the platform store could not be opened; every
    // operation then gives its absent result.
    Preferences(std::shared_ptr<platform::PreferencesStore> store, std::shared_ptr<platform::SecretStore> secrets);

    bool hasStore() const { return store_ != nullptr; }

    // Each write below returns once its change is in the file; a failed
    // write throws std::runtime_error.
    //
    // The integer under "version"; 0 when absent. A non-integer throws
    // PreferencesTypeError.
    QCoro::Task<std::int64_t> getPreferencesVersion();
    // Stores the current layout number, 1.
    QCoro::Task<> setPreferencesVersion();
    // The text under "config" as a JSON object, the backup password put back;
    // none when absent, not JSON or not an object. Never throws.
    QCoro::Task<std::optional<base::Json>> getConfigMap();
    QCoro::Task<std::optional<base::Json>> getClashConfigMap();
    // Removes "clash_config"; failures are ignored.
    QCoro::Task<> clearClashConfig();
    // The configuration as JSON text under "config", its backup password in
    // the secret store. False without a store; write failures throw.
    QCoro::Task<bool> saveConfig(core::Config config);
    // Every key of the application and every secret.
    QCoro::Task<> clearPreferences();

    QCoro::Task<std::optional<QString>> getStringValue(QString key);
    // The text under key, none when absent or marked cleared; another type
    // throws PreferencesTypeError.
    QCoro::Task<std::optional<QString>> getStrictStringValue(QString key);
    // The boolean under key, none when absent; another type throws
    // PreferencesTypeError.
    QCoro::Task<std::optional<bool>> getBoolValue(QString key);
    QCoro::Task<bool> setStringValue(QString key, QString value);
    QCoro::Task<bool> setBoolValue(QString key, bool value);

    // Moves secrets that an earlier version left in the file into the secret
    // store, leaving the empty text behind.
    QCoro::Task<> moveSecretsOutOfFile();

    // The external controller's secret, kept only in the secret store: the
    // stored one, or a new one from the system generator stored first.
    QCoro::Task<QString> externalControllerSecret();

    // Every operation above returns once its change is in the file; this
    // awaits the operations under way and changes made to the store
    // directly too (the exit path). Throws
    // std::runtime_error when the file cannot be written.
    QCoro::Task<> flush();

private:
    class Turn;
    QCoro::Task<std::shared_ptr<Turn>> takeTurn();
    std::optional<base::Json> readObject(const char* key) const;
    // False when an empty value's removal could not be confirmed.
    QCoro::Task<bool> putSecret(QString key, QString value);
    QCoro::Task<> removeStaleSecrets();
    QCoro::Task<std::optional<QString>> readText(const QString& key, bool strict);
    QCoro::Task<> storeLandingProxies(const QString& text);
    QCoro::Task<QString> restoreLandingProxies(const QString& text);
    QCoro::Task<> storeConfigText(base::Json configJson, QString davPassword);
    QCoro::Task<> moveSecretsNow();

    std::shared_ptr<platform::PreferencesStore> store_;
    std::shared_ptr<platform::SecretStore> secrets_;
    std::optional<base::Completion<void>> lastTurn_;
};

// The process-wide preferences over the preferences file and the keyring,
// created on first use.
Preferences& preferences();

// Keys this layer keeps in the secret store.
inline const QString authTokenKey = QStringLiteral("auth_token");
inline const QString rememberedPasswordKey = QStringLiteral("password");
inline const QString landingProxyKey = QStringLiteral("landing_proxy");
inline const QString backupPasswordSecret = QStringLiteral("davProps.password");
inline const QString landingPasswordsSecret = QStringLiteral("landing_proxy.passwords");
inline const QString externalControllerSecretKey = QStringLiteral("external_controller_secret");

// 32 letters and digits from the system's random generator.
QString makeExternalControllerSecret();

}  // namespace corvanta::storage
