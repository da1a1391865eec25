#pragma once
// The user's landing proxies as stored under "landing_proxy": the editor's
// records, their checks, and the store that reads them through the same
// reader the setup pipeline uses (PreferencesLandingProxy, passwords put
// back from the secret store) and writes them through Preferences (which
// moves every password into the secret store).
//
//   LandingProxyStore store(reader, [] -> Preferences& { return preferences(); });
//   LandingProxies list = co_await store.load();
//   list.activeId = list.items.front().id;
//   co_await store.save(list);                       // throws when not written

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"

namespace corvanta::core {
class LandingProxyPreference;
}
namespace corvanta::storage {
class Preferences;
}

namespace corvanta::editors {

inline const QString landingSocks5 = QStringLiteral("socks5");
inline const QString landingHttp = QStringLiteral("http");

struct LandingProxy {
    QString id;
    QString label;
    QString ip;
    int port = 1080;
    QString username;
    QString password;
    QString protocol = landingSocks5;
    // The item as it was read: keys this editor does not know are written
    // back as they were.
    base::Json stored = base::Json::object();

    bool operator==(const LandingProxy&) const = default;
};

struct LandingProxies {
    std::optional<QString> activeId;
    std::vector<LandingProxy> items;
    base::Json stored = base::Json::object();

    bool operator==(const LandingProxies&) const = default;
    // The active item, none when no item carries the active id.
    const LandingProxy* active() const;
    const LandingProxy* find(const QString& id) const;
};

// Tolerant: a value of the wrong kind reads as the field's default, an item
// that is no object is dropped. Throws base::JsonError only for text that
// is no JSON.
LandingProxies landingProxiesFromJson(const base::Json& json);
// {"activeId": text or null, "items": [...]} with every item's own keys
// first, then id, label, ip, port, username, password and protocol.
base::Json landingProxiesToJson(const LandingProxies& proxies);

// The values end up in the core's configuration: an IP address, or a host
// name of ASCII letters, digits, hyphens and dots (at most 253 characters).
bool isValidLandingAddress(const QString& address);
// A whole number from 1 to 65535; none otherwise.
std::optional<int> parseLandingPort(const QString& text);

enum class LandingField { label, address, port, protocol };
struct LandingRefusal {
    LandingField field;
    QString text;
};
// The first field that cannot be stored, with the text shown under it.
std::optional<LandingRefusal> checkLandingProxy(const QString& label, const QString& address, const QString& port,
                                                const QString& protocol);

class LandingProxyStore {
public:
    LandingProxyStore(core::LandingProxyPreference& reader, std::function<storage::Preferences&()> preferences);

    // An absent or unreadable preference gives an empty list.
    QCoro::Task<LandingProxies> load();
    // Throws std::runtime_error when the preferences were not written.
    QCoro::Task<> save(LandingProxies proxies);

private:
    core::LandingProxyPreference& reader_;
    std::function<storage::Preferences&()> preferences_;
};

}  // namespace corvanta::editors
