/*
 * Turns the stored landing-proxy JSON into editable records and back, checks what the user types,
 * and reads and writes the preference. Loading passes the reader's text through parseJson and
 * landingProxiesFromJson; saving dumps the result of landingProxiesToJson into Preferences. Each
 * record carries the JSON object it was read from in `stored`, which is how unknown keys survive a
 * load and a save. The two directions fail differently: load turns an exception into an empty
 * list, while save throws so that the caller knows nothing was written.
 */
#include "editors/landing/landing_proxy_store.h"

#include <stdexcept>

#include <QHostAddress>
#include <QRegularExpression>

#include "base/log.h"
#include "core/landing_proxy.h"
#include "l10n/localized_messages.h"
#include "storage/preferences.h"

namespace corvanta::editors {

namespace {

using base::Json;

// A missing key and a value of another kind, such as a number, both give an empty string, so
// callers cannot tell them from a stored "".
QString textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

LandingProxy itemFromJson(const Json& item)
{
    LandingProxy p;
    p.stored = item;
    p.id = textOf(item, "id");
    p.label = textOf(item, "label");
    p.ip = textOf(item, "ip");
    // Only a JSON integer replaces the default: a port stored as the text "8080" leaves it at
    // 1080.
    if (const auto port = item.find("port"); port != item.end() && port->is_number_integer())
        p.port = static_cast<int>(port->get<std::int64_t>());
    p.username = textOf(item, "username");
    p.password = textOf(item, "password");
    // Missing or empty keeps the default socks5. Any other word is taken as it is;
    // checkLandingProxy is what limits the choice to the two known protocols.
    if (const QString protocol = textOf(item, "protocol"); !protocol.isEmpty())
        p.protocol = protocol;
    return p;
}

Json itemToJson(const LandingProxy& p)
{
    // Start from the object as it was read and overwrite the known keys, so the edited values win
    // and the unknown ones stay. A new item starts from an empty object.
    Json item = p.stored.is_object() ? p.stored : Json::object();
    item["id"] = p.id.toStdString();
    item["label"] = p.label.toStdString();
    item["ip"] = p.ip.toStdString();
    item["port"] = p.port;
    item["username"] = p.username.toStdString();
    item["password"] = p.password.toStdString();
    item["protocol"] = p.protocol.toStdString();
    return item;
}

// Expects text without surrounding spaces: " example.test" is refused, not trimmed.
bool hasForbiddenCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char(',') || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

}  // namespace

// With duplicate ids the first item wins. The pointer leads into `items`, so it must not be kept
// across a change of that vector.
const LandingProxy* LandingProxies::find(const QString& id) const
{
    for (const LandingProxy& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

const LandingProxy* LandingProxies::active() const
{
    // An empty active id must not reach find: an item stored without an id reads as id "" and
    // would match it.
    return activeId && !activeId->isEmpty() ? find(*activeId) : nullptr;
}

LandingProxies landingProxiesFromJson(const Json& json)
{
    LandingProxies out;
    if (!json.is_object())
        return out;
    out.stored = json;
    // An empty string and null both mean that no proxy is active; the next save writes either as
    // null.
    if (const auto active = json.find("activeId"); active != json.end() && active->is_string()
        && !active->get_ref<const std::string&>().empty())
        out.activeId = QString::fromStdString(active->get<std::string>());
    if (const auto items = json.find("items"); items != json.end() && items->is_array()) {
        for (const Json& item : *items) {
            if (item.is_object())
                out.items.push_back(itemFromJson(item));
        }
    }
    return out;
}

Json landingProxiesToJson(const LandingProxies& proxies)
{
    Json out = proxies.stored.is_object() ? proxies.stored : Json::object();
    out["activeId"] = proxies.activeId ? Json(proxies.activeId->toStdString()) : Json();
    Json items = Json::array();
    for (const LandingProxy& item : proxies.items)
        items.push_back(itemToJson(item));
    out["items"] = std::move(items);
    return out;
}

bool isValidLandingAddress(const QString& address)
{
    if (address.isEmpty() || address.size() > 253 || hasForbiddenCharacter(address))
        return false;
    QHostAddress ip;
    // QHostAddress also accepts a scoped IPv6 address such as fe80::1%eth0. The '%' test sends it
    // on to the name pattern, which has neither '%' nor ':' and so refuses it.
    if (ip.setAddress(address) && address.count(QLatin1Char('%')) == 0)
        return true;
    // `$` would also match before a final line break, but hasForbiddenCharacter has already
    // refused that.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9.-]+$"));
    return name.match(address).hasMatch();
}

std::optional<int> parseLandingPort(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 8080 " gives 8080. "80a" fails the conversion, and "70000"
    // converts but fails the range test.
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Checks run in the order label, address, port, protocol and stop at the first refusal. The
// address is validated untrimmed, so one with a leading space gets the urlTip text, while spaces
// around a port do no harm.
std::optional<LandingRefusal> checkLandingProxy(const QString& label, const QString& address, const QString& port,
                                                const QString& protocol)
{
    const l10n::LocalizedMessages msgs;
    if (label.trimmed().isEmpty())
        return LandingRefusal{LandingField::label, msgs.emptyTip(msgs.name())};
    if (address.trimmed().isEmpty())
        return LandingRefusal{LandingField::address, msgs.emptyTip(msgs.address())};
    if (!isValidLandingAddress(address))
        return LandingRefusal{LandingField::address, msgs.urlTip(msgs.address())};
    if (port.trimmed().isEmpty())
        return LandingRefusal{LandingField::port, msgs.emptyTip(msgs.port())};
    if (!parseLandingPort(port))
        return LandingRefusal{LandingField::port, msgs.portTip(msgs.port())};
    if (protocol != landingSocks5 && protocol != landingHttp)
        return LandingRefusal{LandingField::protocol, msgs.emptyTip(landingSocks5 + QStringLiteral(" / ") + landingHttp)};
    return std::nullopt;
}

// Only a reference to the reader is kept, so it must outlive the store. The preferences are asked
// for anew on each save.
LandingProxyStore::LandingProxyStore(core::LandingProxyPreference& reader,
                                     std::function<storage::Preferences&()> preferences)
    : reader_(reader), preferences_(std::move(preferences))
{
}

QCoro::Task<LandingProxies> LandingProxyStore::load()
{
    std::optional<QString> text;
    try {
        auto reading = reader_.landingProxyJson();
        text = co_await reading;
    } catch (const std::exception&) {
        text.reset();
    }
    if (!text)
        co_return LandingProxies{};
    // When parsing throws, the assignment does not happen and `out` stays the empty list that is
    // returned.
    LandingProxies out;
    try {
        out = landingProxiesFromJson(base::parseJson(*text));
    } catch (const std::exception&) {
        // Never the text itself: it holds the passwords.
        base::appLog(QStringLiteral("landing proxies unreadable; the editor starts empty"), base::LogLevel::warning);
    }
    co_return out;
}

QCoro::Task<> LandingProxyStore::save(LandingProxies proxies)
{
    auto writing = preferences_().setStringValue(storage::landingProxyKey,
                                                 base::dumpJsonText(landingProxiesToJson(proxies)));
    const bool written = co_await writing;
    if (!written)
        throw std::runtime_error("the landing proxies were not stored");
}

}  // namespace corvanta::editors
