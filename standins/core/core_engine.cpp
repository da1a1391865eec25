/*
 * Answers named requests with JSON replies by looking the method up in a table and running the
 * member function found there. handle() turns exceptions into error answers, so the methods simply
 * throw, and they put side results such as events, the listening port or an exit code in the
 * Outcome. initClash must succeed before setupConfig, updateGeoData and deleteFile, which need the
 * home directory. setupConfig replaces the model that the proxy, delay and provider methods read,
 * and the configured port is shared by setupConfig, updateConfig and startListener.
 */
#include "core_engine.h"

#include <cstdint>
#include <stdexcept>

#include <QDir>
#include <QFile>

#include "base/yaml.h"
#include "core/config_scramble.h"
#include "home_files.h"

namespace corvanta::standins {

using base::Json;

namespace {

// A request the core cannot carry out; the text is the answer.
class MethodError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Lets messages be built from QString paths; toStdString() gives UTF-8, which the JSON answer
    // needs.
    explicit MethodError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Parameter records travel as a JSON string holding the object's JSON text.
Json recordData(const Json& data)
{
    // The record is encoded twice: data must be a string such as "{\"mixed-port\":7890}", and a
    // plain JSON object is refused.
    if (!data.is_string())
        throw MethodError("data: expected the JSON text of an object, got " + std::string(data.type_name()));
    Json record;
    try {
        record = base::parseJson(data.get_ref<const std::string&>());
    } catch (const base::JsonError& e) {
        throw MethodError(std::string("data: ") + e.what());
    }
    if (!record.is_object())
        throw MethodError("data: expected the JSON text of an object");
    return record;
}

std::string textField(const Json& record, const char* key)
{
    if (!record.contains(key) || !record.at(key).is_string())
        throw MethodError(std::string("data: ") + key + " must be a string");
    return record.at(key).get<std::string>();
}

std::int64_t integerField(const Json& record, const char* key)
{
    // A number written with a fraction is refused even when it is whole: 7890 passes, while 7890.0
    // and "7890" do not.
    if (!record.contains(key) || !record.at(key).is_number_integer())
        throw MethodError(std::string("data: ") + key + " must be an integer");
    return record.at(key).get<std::int64_t>();
}

// The reference points into data, so it is valid only as long as the caller's Json lives.
const std::string& textData(const Json& data)
{
    if (!data.is_string())
        throw MethodError("data: expected a string, got " + std::string(data.type_name()));
    return data.get_ref<const std::string&>();
}

bool booleanData(const Json& data)
{
    if (!data.is_boolean())
        throw MethodError("data: expected a boolean, got " + std::string(data.type_name()));
    return data.get<bool>();
}

QByteArray base64Data(const Json& data)
{
    const std::string& text = textData(data);
    // By default Qt skips invalid base64 characters. The abort option makes them an error, so
    // damaged input is reported instead of being decoded into something else.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        throw MethodError("data: invalid base64");
    return decoded.decoded;
}

// The configuration tree; an empty document reads as null.
Json parseConfigText(std::string_view text)
{
    try {
        return base::parseYaml(text);
    } catch (const base::YamlError& e) {
        throw MethodError(std::string("yaml: ") + e.what());
    }
}

Json parseConfigBytes(const QByteArray& bytes)
{
    return parseConfigText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// A missing or null mixed-port keeps the current port. The value is compared as a 64-bit number
// before it is narrowed, so 65537 is refused rather than cut down to a small port.
int portOf(const Json& config, int current)
{
    if (!config.contains("mixed-port") || config.at("mixed-port").is_null())
        return current;
    const Json& port = config.at("mixed-port");
    if (!port.is_number_integer() || port.get<std::int64_t>() < 0 || port.get<std::int64_t>() > 65535)
        throw MethodError("yaml: unmarshal errors: mixed-port: expected a port number");
    return port.get<int>();
}

// The app reads the rule list under "rule"; its position is kept.
Json renameRules(const Json& config)
{
    // If the configuration has both names, the original "rule" is dropped, because the renamed
    // entry takes that key and the result must have unique keys. Thus mode, rules, rule becomes
    // mode, rule, with the value of "rules".
    const bool hasRules = config.contains("rules");
    std::vector<std::pair<std::string, Json>> entries;
    entries.reserve(config.size());
    for (const auto& [key, value] : config.items()) {
        if (key == "rules")
            entries.emplace_back("rule", value);
        else if (!(hasRules && key == "rule"))
            entries.emplace_back(key, value);
    }
    return objectOfUniqueKeys(std::move(entries));
}

// A stable latency per name, so repeated tests agree.
int stableDelay(const std::string& name)
{
    // Unsigned 32-bit arithmetic wraps by definition, so a name gives the same number in every
    // run. The bytes are read as unsigned char because a negative char would change the upper
    // bits. The remainder is 0 to 279, so the result lies between 20 and 299; an empty name leaves
    // the start value, whose remainder 261 gives 281.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return 20 + static_cast<int>(hash % 280);
}

}  // namespace

CoreEngine::CoreEngine(std::map<std::string, int> delays) : delays_(std::move(delays)) {}

const std::map<std::string, CoreEngine::Method>& CoreEngine::methods()
{
    using K = ReplyKind;
    // A new method needs an entry here to be reachable. The kind does not convert a successful
    // answer; handle() reads it after a failure, to choose between false and the error text.
    static const std::map<std::string, Method> table{
        {"initClash", {K::boolean, &CoreEngine::initClash}},
        {"getIsInit", {K::boolean, &CoreEngine::getIsInit}},
        {"validateConfigBytes", {K::text, &CoreEngine::validateConfigBytes}},
        {"getConfigBytes", {K::value, &CoreEngine::getConfigBytes}},
        {"setupConfig", {K::text, &CoreEngine::setupConfig}},
        {"updateConfig", {K::text, &CoreEngine::updateConfig}},
        {"getProxies", {K::value, &CoreEngine::getProxies}},
        {"changeProxy", {K::text, &CoreEngine::changeProxy}},
        {"getTraffic", {K::text, &CoreEngine::getTraffic}},
        {"getTotalTraffic", {K::text, &CoreEngine::getTotalTraffic}},
        {"resetTraffic", {K::value, &CoreEngine::resetTraffic}},
        {"asyncTestDelay", {K::text, &CoreEngine::asyncTestDelay}},
        {"getExternalProviders", {K::text, &CoreEngine::getExternalProviders}},
        {"getExternalProvider", {K::text, &CoreEngine::getExternalProvider}},
        {"startLog", {K::value, &CoreEngine::startLog}},
        {"stopLog", {K::value, &CoreEngine::stopLog}},
        {"startListener", {K::boolean, &CoreEngine::startListener}},
        {"stopListener", {K::boolean, &CoreEngine::stopListener}},
        {"closeConnections", {K::boolean, &CoreEngine::closeConnections}},
        {"resetConnections", {K::boolean, &CoreEngine::resetConnections}},
        {"updateGeoData", {K::text, &CoreEngine::updateGeoData}},
        {"deleteFile", {K::text, &CoreEngine::deleteFile}},
        {"crash", {K::boolean, &CoreEngine::crash}},
    };
    return table;
}

Outcome CoreEngine::handle(const std::string& method, const Json& data)
{
    Outcome out;
    std::string error;
    // An unknown name is answered with the error text and code -1, and it has no kind that could
    // ask for a boolean.
    const auto it = methods().find(method);
    if (it == methods().end()) {
        error = "unsupported method " + method;
        out.code = -1;
        out.data = error;
    } else {
        try {
            // The Outcome is not reset when a method throws. The methods therefore finish their
            // checks before they write to it, or a failed request would still report a port or an
            // event.
            out.data = (this->*it->second.run)(data, out);
        } catch (const std::exception& e) {
            // Failures answer with code -1; a boolean method still answers a boolean.
            error = e.what();
            out.code = -1;
            out.data = it->second.kind == ReplyKind::boolean ? Json(false) : Json(error);
        }
    }
    // The flag is read after the method has run, so a successful startLog already logs itself and
    // stopLog does not.
    if (logging_) {
        const bool failed = !error.empty();
        out.events.push_back({{"type", "log"},
                              {"data", {{"LogLevel", failed ? "error" : "info"},
                                        {"Payload", failed ? method + ": " + error : method}}}});
    }
    return out;
}

const QString& CoreEngine::requireHome() const
{
    if (!homeDir_)
        throw MethodError("core is not initialised");
    return *homeDir_;
}

Json CoreEngine::initClash(const Json& data, Outcome&)
{
    const Json params = recordData(data);
    const QString home = QString::fromStdString(textField(params, "home-dir"));
    // Called only for its check: a missing or non-integer version fails the request, and the value
    // is not used.
    integerField(params, "version");
    if (!QDir::isAbsolutePath(home))
        throw MethodError("home-dir must be an absolute path");
    // Set after the checks, so a refused call keeps the earlier home directory. A later valid call
    // replaces it.
    homeDir_ = QDir::cleanPath(home);
    return true;
}

Json CoreEngine::getIsInit(const Json&, Outcome&)
{
    return homeDir_.has_value();
}

Json CoreEngine::validateConfigBytes(const Json& data, Outcome&)
{
    const Json config = parseConfigBytes(base64Data(data));
    // The model is built only to see whether it throws, then discarded; the current model_ stays
    // as it is. An empty document counts as valid, and an empty answer means no error.
    if (!config.is_null())
        ProxyModel::fromConfig(config);
    return "";
}

Json CoreEngine::getConfigBytes(const Json& data, Outcome&)
{
    const Json config = parseConfigBytes(base64Data(data));
    // An empty document becomes an empty object, so a caller gets a mapping in this case too.
    if (config.is_null())
        return Json::object();
    if (!config.is_object())
        throw MethodError("yaml: unmarshal errors: configuration: expected a mapping, got " + std::string(config.type_name()));
    return renameRules(config);
}

Json CoreEngine::setupConfig(const Json& data, Outcome& out)
{
    const Json params = recordData(data);
    const QString path = QDir(requireHome()).filePath(QStringLiteral("config.yaml"));
    QFile file(path);
    if (!file.exists())
        throw MethodError("stat " + path + ": no such file or directory");
    if (!file.open(QIODevice::ReadOnly))
        throw MethodError("open " + path + ": " + file.errorString());
    // Trimming comes before the emptiness test, so a file with nothing but blanks or line ends is
    // reported as empty instead of reaching the unscrambling step.
    const QByteArray stored = file.readAll().trimmed();
    if (stored.isEmpty())
        throw MethodError("configuration file " + path + " is empty");
    std::string text;
    try {
        text = core::unscrambleConfigText(std::string_view(stored.constData(), static_cast<std::size_t>(stored.size())));
    } catch (const core::ConfigScrambleError& e) {
        throw MethodError("configuration file " + path + ": " + e.what());
    }
    const Json config = parseConfigText(text);
    // Text that is not empty can still parse to null, for instance when it holds only YAML
    // comments, so emptiness is tested again here.
    if (config.is_null())
        throw MethodError("configuration file " + path + " is empty");
    // The new model is built and given its selection in a local variable, and the port is checked
    // as well, before a member changes. A bad file or port therefore leaves the previous
    // configuration working. Keep new checks above the assignment to model_.
    ProxyModel model = ProxyModel::fromConfig(config);
    // The selection is applied to a model fresh from the file, so choices made earlier through
    // changeProxy have to be passed in again in selected-map. A missing map counts as an empty
    // one.
    model.applySelection(params.value("selected-map", Json::object()));
    const int port = portOf(config, mixedPort_);
    model_ = std::move(model);
    loadedAt_ = QDateTime::currentDateTimeUtc();
    usePort(port, out);
    for (const ProviderInfo& provider : model_.providers())
        out.events.push_back({{"type", "loaded"}, {"data", provider.name}});
    return "";
}

Json CoreEngine::updateConfig(const Json& data, Outcome& out)
{
    const Json params = recordData(data);
    // Only mixed-port is acted on; other keys of the record are ignored, and a record without it
    // succeeds without a change.
    if (params.contains("mixed-port")) {
        const std::int64_t port = integerField(params, "mixed-port");
        if (port < 0 || port > 65535)
            throw MethodError("mixed-port must be a port number");
        usePort(static_cast<int>(port), out);
    }
    return "";
}

// Port 0 takes any free port (reported through out), and keeps the one
// already bound.
void CoreEngine::usePort(int port, Outcome& out)
{
    // Stored even while nothing is listening, because startListener reads it later.
    mixedPort_ = port;
    // While listening on 7890, a request for 7890 or 0 returns here and leaves the listener
    // untouched; 7891 goes on to listen(). While stopped, a change of port never starts the
    // listener.
    if (!listener_.isListening() || (port == 0 || listener_.port() == port))
        return;
    if (listener_.listen(port))
        out.listeningOn = listener_.port();
    else
        qWarning("tessavoCore: cannot move the listener to port %d", port);
}

Json CoreEngine::getProxies(const Json&, Outcome&)
{
    return model_.proxiesData();
}

Json CoreEngine::changeProxy(const Json& data, Outcome&)
{
    const Json params = recordData(data);
    // select() reports a failure as a non-empty text, which becomes the answer.
    const std::string error = model_.select(textField(params, "group-name"), textField(params, "proxy-name"));
    if (!error.empty())
        throw MethodError(error);
    return "";
}

// The flag "only proxy traffic" changes nothing: all traffic here is proxied.
Json CoreEngine::getTraffic(const Json& data, Outcome&)
{
    // The value is not used, but the call still rejects data that is not a boolean.
    booleanData(data);
    const TrafficSample sample = listener_.takeTraffic();
    // The answer is a string holding JSON text, not a JSON object, so the receiver has to parse it
    // a second time.
    return base::dumpJson({{"up", sample.up}, {"down", sample.down}});
}

Json CoreEngine::getTotalTraffic(const Json& data, Outcome&)
{
    booleanData(data);
    const TrafficSample total = listener_.totalTraffic();
    return base::dumpJson({{"up", total.up}, {"down", total.down}});
}

Json CoreEngine::resetTraffic(const Json&, Outcome&)
{
    listener_.resetTraffic();
    return true;
}

// Never reaches the network: the answer comes from the scenario or from the
// name, and a proxy the configuration does not have fails.
Json CoreEngine::asyncTestDelay(const Json& data, Outcome&)
{
    const Json params = recordData(data);
    const std::string name = textField(params, "proxy-name");
    const std::string url = textField(params, "test-url");
    const std::int64_t timeout = integerField(params, "timeout");
    // A value of -1 means the test failed. An unknown proxy is thus a normal answer with code
    // unchanged, not an error.
    int value = -1;
    if (const auto it = delays_.find(name); it != delays_.end())
        value = it->second;
    else if (model_.contains(name))
        value = stableDelay(name);
    // With a timeout of 200, a delay of 200 is still reported and 201 becomes -1. This applies to
    // the delays given to the constructor as well, which take precedence over the computed ones
    // and need no matching proxy in the model.
    if (value > timeout)
        value = -1;
    return base::dumpJson({{"name", name}, {"url", url}, {"value", value}});
}

Json CoreEngine::providerJson(const ProviderInfo& provider) const
{
    Json json = {{"name", provider.name}, {"type", provider.type}};
    if (provider.path)
        json["path"] = *provider.path;
    // The path key is left out when the provider has none, so readers must not expect it.
    json["count"] = provider.count;
    json["vehicle-type"] = provider.vehicleType;
    // This is the time of the last successful setupConfig, in UTC, so providers listed together
    // share the same time.
    json["update-at"] = loadedAt_.toString(Qt::ISODateWithMs).toStdString();
    return json;
}

Json CoreEngine::getExternalProviders(const Json&, Outcome&)
{
    Json list = Json::array();
    for (const ProviderInfo& provider : model_.providers())
        list.push_back(providerJson(provider));
    return base::dumpJson(list);
}

Json CoreEngine::getExternalProvider(const Json& data, Outcome&)
{
    const std::string& name = textData(data);
    // The first provider with exactly this name is answered as JSON text. An unknown name gives an
    // empty string without an error code, so the caller must test for that before parsing.
    for (const ProviderInfo& provider : model_.providers()) {
        if (provider.name == name)
            return base::dumpJson(providerJson(provider));
    }
    return "";
}

Json CoreEngine::startLog(const Json&, Outcome&)
{
    logging_ = true;
    return true;
}

Json CoreEngine::stopLog(const Json&, Outcome&)
{
    logging_ = false;
    return true;
}

Json CoreEngine::startListener(const Json&, Outcome& out)
{
    // mixedPort_ may be 0, which asks for any free port. The port reported is therefore read back
    // from the listener and not taken from mixedPort_.
    if (!listener_.listen(mixedPort_))
        throw MethodError("listen 127.0.0.1:" + QString::number(mixedPort_) + ": " + listener_.errorText());
    out.listeningOn = listener_.port();
    return true;
}

Json CoreEngine::stopListener(const Json&, Outcome&)
{
    // mixedPort_ is left alone, so the next startListener asks for the same configured port.
    listener_.stop();
    return true;
}

Json CoreEngine::closeConnections(const Json&, Outcome&)
{
    listener_.closeConnections();
    return true;
}

Json CoreEngine::resetConnections(const Json&, Outcome&)
{
    listener_.resetConnections();
    return true;
}

Json CoreEngine::updateGeoData(const Json& data, Outcome&)
{
    const Json params = recordData(data);
    // Only checked to be a string; the refresh works from the file name alone.
    textField(params, "geo-type");
    // Like deleteInsideHome() below, this helper returns its error as text, and an empty text
    // means success.
    const std::string error = refreshGeoFile(requireHome(), QString::fromStdString(textField(params, "geo-name")));
    if (!error.empty())
        throw MethodError(error);
    return "";
}

Json CoreEngine::deleteFile(const Json& data, Outcome&)
{
    const std::string error = deleteInsideHome(requireHome(), QString::fromStdString(textData(data)));
    if (!error.empty())
        throw MethodError(error);
    return "";
}

Json CoreEngine::crash(const Json&, Outcome& out)
{
    // Does not end the process itself: the event and exit code 2 are left in the Outcome for the
    // caller of handle(), alongside the normal answer true.
    out.events.push_back({{"type", "crash"}, {"data", "crash requested"}});
    out.exitCode = 2;
    return true;
}

}  // namespace corvanta::standins
