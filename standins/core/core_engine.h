/*
 * Declares a dispatcher that turns a method name and its JSON data into an Outcome. methods()
 * pairs a name with a reply kind and a member function; the handlers share one signature, return
 * JSON and can also fill in the Outcome passed to them. They work on state kept between calls,
 * such as the home directory, the proxy model, the port and the listener, so the answer to one
 * request can depend on those before it.
 */
#pragma once
// What the stand-in core answers to each method, without any framing: the
// reply's data and code, the events to push after it, and whether to end.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

#include "base/json.h"
#include "mixed_listener.h"
#include "proxy_model.h"

namespace corvanta::standins {

// Test exitCode and listeningOn for presence, not for a nonzero value: an exit code of 0 still
// asks for an end, while an unset one does not.
struct Outcome {
    base::Json data;
    int code = 0;
    std::vector<base::Json> events;  // {"type", "data"} objects
    std::optional<int> exitCode;
    std::optional<int> listeningOn;  // the port the mixed listener has just bound
};

class CoreEngine {
public:
    // delays: fixed latency answers by proxy name.
    explicit CoreEngine(std::map<std::string, int> delays);
    CoreEngine(const CoreEngine&) = delete;
    CoreEngine& operator=(const CoreEngine&) = delete;

    Outcome handle(const std::string& method, const base::Json& data);

private:
    enum class ReplyKind { boolean, text, value };
    using Handler = base::Json (CoreEngine::*)(const base::Json& data, Outcome& out);
    // run is a pointer to member and needs an object to be called on, as in (this->*run)(data,
    // out); that is why one static table can serve all engines.
    struct Method {
        ReplyKind kind;
        Handler run;
    };
    static const std::map<std::string, Method>& methods();

    const QString& requireHome() const;

    base::Json initClash(const base::Json& data, Outcome& out);
    base::Json getIsInit(const base::Json& data, Outcome& out);
    base::Json validateConfigBytes(const base::Json& data, Outcome& out);
    base::Json getConfigBytes(const base::Json& data, Outcome& out);
    base::Json setupConfig(const base::Json& data, Outcome& out);
    base::Json updateConfig(const base::Json& data, Outcome& out);
    base::Json getProxies(const base::Json& data, Outcome& out);
    base::Json changeProxy(const base::Json& data, Outcome& out);
    base::Json getTraffic(const base::Json& data, Outcome& out);
    base::Json getTotalTraffic(const base::Json& data, Outcome& out);
    base::Json resetTraffic(const base::Json& data, Outcome& out);
    base::Json asyncTestDelay(const base::Json& data, Outcome& out);
    base::Json getExternalProviders(const base::Json& data, Outcome& out);
    base::Json getExternalProvider(const base::Json& data, Outcome& out);
    base::Json startLog(const base::Json& data, Outcome& out);
    base::Json stopLog(const base::Json& data, Outcome& out);
    base::Json startListener(const base::Json& data, Outcome& out);
    base::Json stopListener(const base::Json& data, Outcome& out);
    base::Json closeConnections(const base::Json& data, Outcome& out);
    base::Json resetConnections(const base::Json& data, Outcome& out);
    base::Json updateGeoData(const base::Json& data, Outcome& out);
    base::Json deleteFile(const base::Json& data, Outcome& out);
    base::Json crash(const base::Json& data, Outcome& out);

    void usePort(int port, Outcome& out);
    base::Json providerJson(const ProviderInfo& provider) const;

    std::map<std::string, int> delays_;
    // Unset is kept apart from an empty path, so having no home directory can be told from having
    // been given one.
    std::optional<QString> homeDir_;
    ProxyModel model_;
    QDateTime loadedAt_ = QDateTime::currentDateTimeUtc();
    // Only a number: setting it binds nothing, so it can differ from listener_.port() until
    // listen() is called.
    int mixedPort_ = 7892;
    bool logging_ = false;
    MixedListener listener_;
};

}  // namespace corvanta::standins
