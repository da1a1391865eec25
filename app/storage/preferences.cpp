/*
 * Keeps settings in a key-value store and diverts secrets to a keyring, leaving a marker in their
 * place. Operations that take a turn run one after another, so a keyring call and the matching
 * file change are not mixed with another operation's. Writers change the store within their turn,
 * drop it, then flush. Helpers such as putSecret, storeConfigText and moveSecretsNow run inside
 * their caller's turn and must not take one: they would wait for a turn that ends only after they
 * return.
 */
#include "storage/preferences.h"

#include <QRandomGenerator>

#include "base/log.h"
#include "base/record_json.h"

namespace corvanta::storage {

namespace {
const QString configKey = QStringLiteral("config");
const QString versionKey = QStringLiteral("version");
const QString clashConfigKey = QStringLiteral("clash_config");
constexpr std::int64_t currentLayout = 1;

// These two use the same name in the file and in the keyring; the backup and landing passwords sit
// inside larger JSON texts and have their own helpers.
bool isSecretKey(const QString& key)
{
    return key == authTokenKey || key == rememberedPasswordKey;
}

std::optional<base::Json> parseObject(const QString& text)
{
    try {
        base::Json value = base::parseJson(text);
        if (value.is_object())
            return value;
    } catch (const base::JsonError&) {
    }
    return std::nullopt;
}

QString textOf(const base::Json& value)
{
    return value.is_string() ? value.get<QString>() : QString();
}

// Whether a landing-proxy list still holds a password in the clear.
bool hasLandingPassword(const QString& text)
{
    const std::optional<base::Json> data = parseObject(text);
    if (!data || !data->contains("items") || !data->at("items").is_array())
        return false;
    for (const auto& item : data->at("items")) {
        if (item.is_object() && !textOf(item.value("password", base::Json())).isEmpty())
            return true;
    }
    return false;
}
}  // namespace

// Holds the serial order of the operations: the next one starts when the
// current one drops its turn.
class Preferences::Turn {
public:
    explicit Turn(base::Completion<void> done) : done_(std::move(done)) {}
    // Runs when the last pointer to the turn goes, on a normal end and on an exception alike, so a
    // failed operation does not block the queue.
    ~Turn() { done_.set({}); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    base::Completion<void> done_;
};

// secrets must not be null: unlike store_, it is used without a check.
Preferences::Preferences(std::shared_ptr<platform::PreferencesStore> store,
                         std::shared_ptr<platform::SecretStore> secrets)
    : store_(std::move(store)), secrets_(std::move(secrets))
{
}

// Joins the queue: it picks up the previous completion, leaves its own for the next caller, then
// waits. The exchange happens before the first co_await, so two callers cannot get the same
// predecessor. lastTurn_ has no lock, so operations have to start on one thread.
QCoro::Task<std::shared_ptr<Preferences::Turn>> Preferences::takeTurn()
{
    std::optional<base::Completion<void>> previous = lastTurn_;
    base::Completion<void> mine;
    lastTurn_ = mine;
    // Made before the wait, so that an exception from it still releases whoever queued behind.
    auto turn = std::make_shared<Turn>(mine);
    if (previous) {
        auto waiter = previous->wait();
        co_await waiter;
    }
    co_return turn;
}

std::optional<base::Json> Preferences::readObject(const char* key) const
{
    if (!store_)
        return std::nullopt;
    const std::optional<base::Json> value = store_->value(QString::fromLatin1(key));
    if (!value || !value->is_string())
        return std::nullopt;
    return parseObject(value->get<QString>());
}

QCoro::Task<std::int64_t> Preferences::getPreferencesVersion()
{
    if (!store_)
        co_return 0;
    const std::optional<base::Json> value = store_->value(versionKey);
    if (!value)
        co_return 0;
    if (!value->is_number_integer())
        throw PreferencesTypeError("the stored \"version\" is a " + base::jsonTypeName(*value) + ", not an integer");
    co_return value->get<std::int64_t>();
}

QCoro::Task<> Preferences::setPreferencesVersion()
{
    if (!store_)
        co_return;
    {
        // The block ends the turn before the flush, so the next operation need not wait for the
        // file.
        auto taking = takeTurn();
        auto turn = co_await taking;
        store_->setValue(versionKey, currentLayout);
    }
    auto storing = store_->flush();
    co_await storing;
}

QCoro::Task<std::optional<base::Json>> Preferences::getConfigMap()
{
    auto taking = takeTurn();
    auto turn = co_await taking;
    std::optional<base::Json> map = readObject("config");
    if (!map)
        co_return std::nullopt;
    auto dav = map->find("davProps");
    if (dav == map->end() || !dav->is_object())
        co_return map;
    auto password = dav->find("password");
    // Only the empty text sends the read to the keyring; a password still in the file is returned
    // as it stands. When the keyring throws or has no entry, the password stays empty and the rest
    // of the configuration is still returned.
    if (password != dav->end() && password->is_string() && password->get_ref<const std::string&>().empty()) {
        std::optional<QString> secret;
        try {
            auto reading = secrets_->read(backupPasswordSecret);
            secret = co_await reading;
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("cannot read the backup password: %1").arg(QString::fromUtf8(e.what())),
                         base::LogLevel::warning);
        }
        if (secret)
            *password = secret->toStdString();
    }
    co_return map;
}

QCoro::Task<std::optional<base::Json>> Preferences::getClashConfigMap()
{
    co_return readObject("clash_config");
}

QCoro::Task<> Preferences::clearClashConfig()
{
    if (!store_)
        co_return;
    try {
        store_->remove(clashConfigKey);
        auto storing = store_->flush();
        co_await storing;
    } catch (const std::exception&) {
        // The old patch was already read; a leftover key is read again only
        // by a layout-0 start, which this one has ended.
    }
}

// An empty value means removal, and the keyring's answer is passed on; a write counts as done
// unless it throws. Callers put the secret before they change its text in the file, so a throwing
// write leaves that text as it was.
QCoro::Task<bool> Preferences::putSecret(QString key, QString value)
{
    if (value.isEmpty()) {
        auto removing = secrets_->remove(key);
        const bool gone = co_await removing;
        co_return gone;
    }
    auto writing = secrets_->write(key, value);
    co_await writing;
    co_return true;
}

// Keys marked cleared whose keyring entry may still exist: removed again,
// the mark dropped once the keyring confirms.
QCoro::Task<> Preferences::removeStaleSecrets()
{
    for (const QString& key : {authTokenKey, rememberedPasswordKey}) {
        const std::optional<base::Json> value = store_->value(key);
        // Only null is the cleared mark; the empty text may point to a live entry, which has to
        // stay.
        if (!value || !value->is_null())
            continue;
        auto removing = secrets_->remove(key);
        const bool gone = co_await removing;
        // Without confirmation the mark stays, and the next sweep tries again.
        if (gone)
            store_->remove(key);
    }
}

// configJson is this function's own copy, so blanking the password leaves the caller's data alone.
// The keyring comes before the file: blanking the file first would lose the password if the
// keyring write then failed.
QCoro::Task<> Preferences::storeConfigText(base::Json configJson, QString davPassword)
{
    if (configJson.contains("davProps") && configJson["davProps"].is_object())
        configJson["davProps"]["password"] = "";
    auto putting = putSecret(backupPasswordSecret, davPassword);
    co_await putting;
    store_->setValue(configKey, base::dumpJson(configJson));
}

QCoro::Task<bool> Preferences::saveConfig(core::Config config)
{
    if (!store_)
        co_return false;
    {
        auto taking = takeTurn();
        auto turn = co_await taking;
        // Without davProps the password is empty, which makes putSecret remove the stored one.
        const QString password = config.davProps ? config.davProps->password : QString();
        auto store = storeConfigText(base::toJson(config), password);
        co_await store;
    }
    auto storing = store_->flush();
    co_await storing;
    co_return true;
}

QString makeExternalControllerSecret()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the closing null character, so one is taken off: 62 characters remain, and
    // bounded(62) gives an index from 0 to 61.
    constexpr int size = int(sizeof(alphabet)) - 1;
    QString secret;
    secret.reserve(32);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < 32; ++i)
        secret.append(QLatin1Char(alphabet[random->bounded(size)]));
    return secret;
}

QCoro::Task<QString> Preferences::externalControllerSecret()
{
    // One turn for the read and the write: two callers never make two secrets.
    auto taking = takeTurn();
    auto turn = co_await taking;
    // Only the keyring is needed, hence no check of store_: this works even when the preferences
    // file could not be opened.
    auto reading = secrets_->read(externalControllerSecretKey);
    const std::optional<QString> stored = co_await reading;
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString secret = makeExternalControllerSecret();
    auto writing = secrets_->write(externalControllerSecretKey, secret);
    co_await writing;
    co_return secret;
}

QCoro::Task<> Preferences::clearPreferences()
{
    if (!store_)
        co_return;
    {
        // File and keyring are cleared in one turn, so a queued save cannot land between the two.
        auto taking = takeTurn();
        auto turn = co_await taking;
        store_->clear();
        auto clearing = secrets_->clear();
        co_await clearing;
    }
    auto storing = store_->flush();
    co_await storing;
}

// Splits the list: the passwords go to one keyring entry as an array, and the list goes to the
// file with them blanked. The array gets an empty object for an item without a password text, so
// positions line up: items {id 1, password p} and {id 2} give {id 1, password p} and {}. text is a
// reference, so the caller has to keep it alive until the task ends.
QCoro::Task<> Preferences::storeLandingProxies(const QString& text)
{
    std::optional<base::Json> data = parseObject(text);
    base::Json passwords = base::Json::array();
    bool any = false;
    if (data && data->contains("items") && (*data)["items"].is_array()) {
        for (auto& item : (*data)["items"]) {
            base::Json entry = base::Json::object();
            if (item.is_object() && item.contains("password") && item["password"].is_string()) {
                entry["id"] = item.contains("id") ? item["id"] : base::Json();
                entry["password"] = item["password"];
                // If the passwords are all empty, putSecret gets the empty text and removes the
                // entry instead of storing blanks.
                any = any || !item["password"].get_ref<const std::string&>().empty();
                item["password"] = "";
            }
            passwords.push_back(entry);
        }
    }
    if (!data) {
        // Not the landing-proxy shape: kept as given, nothing to move.
        store_->setValue(landingProxyKey, text.toStdString());
        co_return;
    }
    auto put = putSecret(landingPasswordsSecret, any ? base::dumpJsonText(passwords) : QString());
    co_await put;
    store_->setValue(landingProxyKey, base::dumpJson(*data));
}

// Merges the keyring's array back into the list, and returns the text unchanged when it has no
// items array, when the keyring has no entry or when that entry is not JSON.
QCoro::Task<QString> Preferences::restoreLandingProxies(const QString& text)
{
    std::optional<base::Json> data = parseObject(text);
    if (!data || !data->contains("items") || !(*data)["items"].is_array())
        co_return text;
    auto reading = secrets_->read(landingPasswordsSecret);
    const std::optional<QString> stored = co_await reading;
    if (!stored)
        co_return text;
    base::Json passwords;
    try {
        passwords = base::parseJson(*stored);
    } catch (const base::JsonError&) {
        co_return text;
    }
    auto& items = (*data)["items"];
    for (std::size_t i = 0; i < items.size() && passwords.is_array() && i < passwords.size(); ++i) {
        auto& item = items[i];
        const auto& entry = passwords[i];
        if (!item.is_object() || !entry.is_object() || !entry.contains("password"))
            continue;
        // Position alone is not enough: without the id check, a list reordered in the file would
        // give one proxy another's password. Two missing ids compare equal as null. A password
        // already in the item wins over the stored one.
        const bool sameItem = entry.value("id", base::Json()) == item.value("id", base::Json());
        if (sameItem && item.value("password", base::Json("")) == base::Json(""))
            item["password"] = entry["password"];
    }
    co_return base::dumpJsonText(*data);
}

QCoro::Task<std::optional<QString>> Preferences::getStringValue(QString key)
{
    auto reading = readText(key, false);
    std::optional<QString> text = co_await reading;
    co_return text;
}

QCoro::Task<std::optional<QString>> Preferences::getStrictStringValue(QString key)
{
    auto reading = readText(key, true);
    std::optional<QString> text = co_await reading;
    co_return text;
}

// strict decides what a value of another type does: throw, or read as absent. key refers to the
// getter's own parameter, which lives on while the getter awaits this task.
QCoro::Task<std::optional<QString>> Preferences::readText(const QString& key, bool strict)
{
    if (!store_)
        co_return std::nullopt;
    auto taking = takeTurn();
    auto turn = co_await taking;
    const std::optional<base::Json> value = store_->value(key);
    // A secret marked cleared reads as nothing, without asking the keyring.
    if (!value || (value->is_null() && isSecretKey(key)))
        co_return std::nullopt;
    if (!value->is_string()) {
        if (strict)
            throw PreferencesTypeError("the stored \"" + key.toStdString() + "\" is a " + base::jsonTypeName(*value)
                                       + ", not a text");
        co_return std::nullopt;
    }
    QString text = value->get<QString>();
    if (key == landingProxyKey) {
        auto restoring = restoreLandingProxies(text);
        QString restored = co_await restoring;
        co_return restored;
    }
    // Other text is a secret not yet moved and is returned as it is. If the keyring has no entry,
    // the result is the empty text, not none. A keyring exception reaches the caller here, unlike
    // in getConfigMap.
    if (isSecretKey(key) && text.isEmpty()) {
        auto readingSecret = secrets_->read(key);
        const std::optional<QString> secret = co_await readingSecret;
        co_return secret.value_or(QString());
    }
    co_return text;
}

QCoro::Task<std::optional<bool>> Preferences::getBoolValue(QString key)
{
    if (!store_)
        co_return std::nullopt;
    auto taking = takeTurn();
    auto turn = co_await taking;
    const std::optional<base::Json> value = store_->value(key);
    if (!value)
        co_return std::nullopt;
    if (!value->is_boolean())
        throw PreferencesTypeError("the stored \"" + key.toStdString() + "\" is a " + base::jsonTypeName(*value)
                                   + ", not a boolean");
    co_return value->get<bool>();
}

QCoro::Task<bool> Preferences::setStringValue(QString key, QString value)
{
    if (!store_)
        co_return false;
    {
        auto taking = takeTurn();
        auto turn = co_await taking;
        if (key == landingProxyKey) {
            auto storingLanding = storeLandingProxies(value);
            co_await storingLanding;
        } else if (isSecretKey(key)) {
            // The sweep has to come before the new value is put: between the write and the change
            // of the key it would still find an old null mark and remove the secret just written.
            auto sweeping = removeStaleSecrets();
            co_await sweeping;
            auto putting = putSecret(key, value);
            const bool settled = co_await putting;
            // The key says "set" (the value lives elsewhere), or "cleared"
            // where the keyring may still hold the old value.
            store_->setValue(key, settled ? base::Json(std::string()) : base::Json());
        } else {
            store_->setValue(key, value.toStdString());
        }
    }
    auto storing = store_->flush();
    co_await storing;
    co_return true;
}

QCoro::Task<bool> Preferences::setBoolValue(QString key, bool value)
{
    if (!store_)
        co_return false;
    {
        auto taking = takeTurn();
        auto turn = co_await taking;
        store_->setValue(key, value);
    }
    auto storing = store_->flush();
    co_await storing;
    co_return true;
}

QCoro::Task<> Preferences::moveSecretsOutOfFile()
{
    if (!store_)
        co_return;
    {
        auto taking = takeTurn();
        auto turn = co_await taking;
        auto moving = moveSecretsNow();
        co_await moving;
    }
    auto storing = store_->flush();
    co_await storing;
}

// Can be repeated: a secret already moved reads as empty and is skipped. Each value reaches the
// keyring before its text in the file is blanked, so a failure in between leaves the file's copy.
QCoro::Task<> Preferences::moveSecretsNow()
{
    auto sweeping = removeStaleSecrets();
    co_await sweeping;
    for (const QString& key : {authTokenKey, rememberedPasswordKey}) {
        const QString text = textOf(store_->value(key).value_or(base::Json()));
        if (text.isEmpty())
            continue;
        auto putting = putSecret(key, text);
        co_await putting;
        store_->setValue(key, std::string());
    }
    if (std::optional<base::Json> config = readObject("config")) {
        const base::Json dav = config->value("davProps", base::Json());
        const QString password = dav.is_object() ? textOf(dav.value("password", base::Json())) : QString();
        // Without this check an empty password would reach putSecret and remove the one already in
        // the keyring.
        if (!password.isEmpty()) {
            auto store = storeConfigText(*config, password);
            co_await store;
        }
    }
    const QString landing = textOf(store_->value(landingProxyKey).value_or(base::Json()));
    if (hasLandingPassword(landing)) {
        // Passwords already moved read back as empty; keep them, then move the rest.
        auto restoring = restoreLandingProxies(landing);
        const QString whole = co_await restoring;
        // This replaces the whole keyring entry. With a first item already moved and a second
        // still holding "x", storing the raw list would overwrite the first password with an empty
        // one.
        auto storing = storeLandingProxies(whole);
        co_await storing;
    }
}

QCoro::Task<> Preferences::flush()
{
    if (!store_)
        co_return;
    {
        // Behind the operations already under way: a save that is still
        // writing its secret has not reached the store yet.
        auto taking = takeTurn();
        // The turn serves only as a wait and is dropped at once.
        auto turn = co_await taking;
    }
    auto storing = store_->flush();
    co_await storing;
}

// A local static is built once, even if several threads arrive together. If the file cannot be
// opened, store stays null but the keyring is still set up, so externalControllerSecret can go on
// working.
Preferences& preferences()
{
    static Preferences instance = [] {
        std::shared_ptr<platform::PreferencesStore> store;
        try {
            store = std::make_shared<platform::FilePreferencesStore>(platform::defaultPreferencesPath());
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("preferences unavailable: %1").arg(QString::fromUtf8(e.what())),
                         base::LogLevel::warning);
        }
        auto keyring = std::make_shared<platform::QtKeychainBackend>(QStringLiteral("Corvanta"));
        return Preferences(std::move(store), std::make_shared<platform::KeychainSecretStore>(std::move(keyring)));
    }();
    return instance;
}

}  // namespace corvanta::storage
