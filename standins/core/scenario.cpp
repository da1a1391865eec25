/*
 * Turns the JSON text of a test script into a Scenario that can be queried while the core runs.
 * loadScenario reads the file and hands the parsed root to parseScenario, which checks the keys
 * and passes the parts down: action lists go through parseActions to parseAction, method rules
 * through parseMethods to parseRule, and both use parseFraming. A location text grows on the way
 * down, so an error can name a spot such as methods.x[1].then[0]. The first problem throws, so no
 * partly filled Scenario is returned. Keys left out keep the defaults of the structs.
 */
#include "scenario.h"

#include <algorithm>
#include <initializer_list>

#include <QFile>

namespace corvanta::standins {

using base::Json;

namespace {

// A typo in a test's scenario must fail loudly, not be ignored.
void checkKeys(const Json& object, std::initializer_list<std::string_view> allowed, const std::string& where)
{
    // The type is checked first because the callers go on to use contains() and at() on the same
    // value, relying on it being an object.
    if (!object.is_object())
        throw ScenarioError(where + ": expected an object");
    for (const auto& [key, value] : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            throw ScenarioError(where + ": unknown key \"" + key + "\"");
    }
}

// Callers test contains() first, since at() throws the JSON library's own exception for an absent
// key. The value is compared as long long before it is narrowed; the cap of 100,000,000 fits an
// int. With min 1, both 0 and the floating-point 1.0 are refused.
int intAt(const Json& object, const char* key, const std::string& where, int min)
{
    const Json& v = object.at(key);
    if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > 100'000'000)
        throw ScenarioError(where + "." + key + ": expected an integer of at least " + std::to_string(min));
    return v.get<int>();
}

// Accepts only JSON true or false; a number such as 1 is not converted.
bool boolAt(const Json& object, const char* key, const std::string& where)
{
    const Json& v = object.at(key);
    if (!v.is_boolean())
        throw ScenarioError(where + "." + key + ": expected true or false");
    return v.get<bool>();
}

std::string stringAt(const Json& object, const char* key, const std::string& where)
{
    const Json& v = object.at(key);
    if (!v.is_string())
        throw ScenarioError(where + "." + key + ": expected a string");
    return v.get<std::string>();
}

// The match is exact, so "LF" in capitals is an error. The key must be present; callers check
// that.
LineEnding parseLineEnding(const Json& object, const std::string& where)
{
    const std::string text = stringAt(object, "lineEnding", where);
    if (text == "lf")
        return LineEnding::lf;
    if (text == "crlf")
        return LineEnding::crlf;
    if (text == "cr")
        return LineEnding::cr;
    throw ScenarioError(where + ".lineEnding: expected \"lf\", \"crlf\" or \"cr\"");
}

// Keeps the cuts in the order given and neither sorts them nor removes duplicates. For example,
// [3, "beforeLf"] gives a byteOffset cut with offset 3, then a beforeLf cut with the unused offset
// 0.
std::vector<Cut> parseSplit(const Json& value, const std::string& where)
{
    if (!value.is_array())
        throw ScenarioError(where + ".split: expected a list");
    std::vector<Cut> cuts;
    for (const Json& item : value) {
        // Offsets start at 1. A 0 or a negative number fails this test, equals neither of the two
        // words below and so ends in the error.
        if (item.is_number_integer() && item.get<long long>() > 0)
            cuts.push_back({Cut::Kind::byteOffset, item.get<qsizetype>()});
        else if (item == "midChar")
            cuts.push_back({Cut::Kind::midChar, 0});
        else if (item == "beforeLf")
            cuts.push_back({Cut::Kind::beforeLf, 0});
        else
            throw ScenarioError(where + ".split: expected byte offsets, \"midChar\" or \"beforeLf\"");
    }
    return cuts;
}

// Expects an object whose keys the caller has already checked, because action and rule objects
// carry the framing keys next to their own. An absent lineEnding or padTo stays an empty optional,
// which keeps "not given" distinct from a given value.
Framing parseFraming(const Json& object, const std::string& where)
{
    Framing framing;
    if (object.contains("lineEnding"))
        framing.lineEnding = parseLineEnding(object, where);
    if (object.contains("split"))
        framing.split = parseSplit(object.at("split"), where);
    if (object.contains("chunkGapMs"))
        framing.chunkGap = Millis(intAt(object, "chunkGapMs", where, 0));
    if (object.contains("padTo"))
        framing.padTo = intAt(object, "padTo", where, 0);
    return framing;
}

Action parseAction(const Json& object, const std::string& where)
{
    checkKeys(object,
              {"event", "line", "lineBase64", "stderr", "waitMs", "exit", "extraConnection", "lineEnding", "split",
               "chunkGapMs", "padTo"},
              where);
    // Each contains() counts as 0 or 1, so the sum is the number of action kinds named. {"event":
    // {}, "waitMs": 5} gives 2 and an object with only framing keys gives 0; both are refused. The
    // chain below depends on this, as its last branch takes exit for granted.
    const int kinds = static_cast<int>(object.contains("event") + object.contains("line")
                                       + object.contains("lineBase64") + object.contains("stderr")
                                       + object.contains("waitMs") + object.contains("exit")
                                       + object.contains("extraConnection"));
    if (kinds != 1)
        throw ScenarioError(where
                            + ": expected exactly one of event, line, lineBase64, stderr, waitMs, exit, extraConnection");
    Action action;
    action.framing = parseFraming(object, where);
    if (object.contains("event")) {
        action.kind = Action::Kind::event;
        action.event = object.at("event");
        // Only unknown keys are refused here. An event without type or data passes, so a test can
        // push an incomplete one.
        checkKeys(action.event, {"type", "data"}, where + ".event");
    } else if (object.contains("line")) {
        action.kind = Action::Kind::line;
        action.text = QByteArray::fromStdString(stringAt(object, "line", where));
    } else if (object.contains("lineBase64")) {
        // The JSON text of a scenario is valid UTF-8; bytes that are not
        // travel as base64.
        action.kind = Action::Kind::line;
        // The abort option makes a character outside the base64 alphabet an error; by default Qt
        // would skip it and decode the rest.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(stringAt(object, "lineBase64", where)),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            throw ScenarioError(where + ".lineBase64: expected base64");
        action.text = std::move(decoded.decoded);
    } else if (object.contains("extraConnection")) {
        // The presence of the key alone selects this kind, so false is refused instead of opening
        // a connection anyway.
        if (!boolAt(object, "extraConnection", where))
            throw ScenarioError(where + ".extraConnection: expected true");
        action.kind = Action::Kind::extraConnection;
    } else if (object.contains("stderr")) {
        action.kind = Action::Kind::stderrText;
        action.text = QByteArray::fromStdString(stringAt(object, "stderr", where));
    } else if (object.contains("waitMs")) {
        action.kind = Action::Kind::wait;
        action.wait = Millis(intAt(object, "waitMs", where, 0));
    } else {
        action.kind = Action::Kind::exit;
        action.exitCode = intAt(object, "exit", where, 0);
    }
    const bool onSocket = action.kind == Action::Kind::event || action.kind == Action::Kind::line;
    if (!onSocket && (object.contains("lineEnding") || object.contains("split") || object.contains("padTo")))
        throw ScenarioError(where + ": framing keys apply to event and line only");
    // The line kind covers both line and lineBase64, whose bytes go out as given and need not be
    // JSON, so there is no JSON text to pad.
    if (action.kind == Action::Kind::line && object.contains("padTo"))
        throw ScenarioError(where + ": padTo applies to JSON lines (events) only");
    return action;
}

// The index goes into the location text, so the second bad entry of onConnect is reported as
// onConnect[1]. An empty list is valid and does nothing.
std::vector<Action> parseActions(const Json& value, const std::string& where)
{
    if (!value.is_array())
        throw ScenarioError(where + ": expected a list of actions");
    std::vector<Action> actions;
    for (std::size_t i = 0; i < value.size(); ++i)
        actions.push_back(parseAction(value[i], where + "[" + std::to_string(i) + "]"));
    return actions;
}

// Reads each key on its own and does not check combinations, so hold and release may stand in the
// same rule. Keys left out keep the defaults of Rule: one reply, at once, with its values
// unchanged.
Rule parseRule(const Json& object, const std::string& where)
{
    checkKeys(object,
              {"delayMs", "reply", "repeat", "hold", "release", "data", "code", "id", "method", "omit", "lineEnding",
               "split", "chunkGapMs", "padTo", "then"},
              where);
    Rule rule;
    if (object.contains("delayMs"))
        rule.delay = Millis(intAt(object, "delayMs", where, 0));
    if (object.contains("reply"))
        rule.reply = boolAt(object, "reply", where);
    // The minimum is 1; a rule that should send no reply sets reply to false instead.
    if (object.contains("repeat"))
        rule.repeat = intAt(object, "repeat", where, 1);
    if (object.contains("hold"))
        rule.hold = boolAt(object, "hold", where);
    if (object.contains("release"))
        rule.release = boolAt(object, "release", where);
    // Keeps an absent key apart from an explicit null: "data": null yields an optional that holds
    // JSON null, and the reply then carries null as its data. The type is left unchecked so that a
    // test can send values of the wrong type.
    auto given = [&object](const char* key) {
        return object.contains(key) ? std::optional<Json>(object.at(key)) : std::nullopt;
    };
    rule.data = given("data");
    rule.code = given("code");
    rule.id = given("id");
    rule.method = given("method");
    if (object.contains("omit")) {
        if (!object.at("omit").is_array())
            throw ScenarioError(where + ".omit: expected a list");
        for (const Json& key : object.at("omit")) {
            // An entry that is not a string differs from all four names and is refused here, so
            // the get below always meets a string.
            if (key != "id" && key != "method" && key != "data" && key != "code")
                throw ScenarioError(where + ".omit: expected reply keys (id, method, data, code)");
            rule.omit.push_back(key.get<std::string>());
        }
    }
    rule.framing = parseFraming(object, where);
    if (object.contains("then"))
        rule.then = parseActions(object.at("then"), where + ".then");
    return rule;
}

// An object becomes a single Rule for every call, a list becomes one optional rule per call. With
// [null, {"delayMs": 20}] the first call is answered normally, the second after 20 ms and the
// third normally again.
void parseMethods(const Json& methods, Scenario& scenario)
{
    if (!methods.is_object())
        throw ScenarioError("methods: expected an object keyed by method name");
    for (const auto& [name, value] : methods.items()) {
        const std::string where = "methods." + name;
        if (value.is_object()) {
            scenario.methods[name] = parseRule(value, where);
            continue;
        }
        if (!value.is_array())
            throw ScenarioError(where + ": expected a rule or a list of rules");
        std::vector<std::optional<Rule>> perCall;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The null must take up a slot, otherwise the rules after it would move to earlier
            // calls.
            if (value[i].is_null())
                perCall.emplace_back();
            else
                perCall.emplace_back(parseRule(value[i], where + "[" + std::to_string(i) + "]"));
        }
        scenario.methods[name] = std::move(perCall);
    }
}

}  // namespace

// Returns a copy, so the caller can keep the rule while it waits without depending on the map. An
// empty result means the normal answer, whether the method is not listed, its slot is null or the
// list has ended.
std::optional<Rule> Scenario::ruleFor(const std::string& method, int callIndex) const
{
    const auto it = methods.find(method);
    if (it == methods.end())
        return std::nullopt;
    if (const Rule* always = std::get_if<Rule>(&it->second))
        return *always;
    const auto& perCall = std::get<std::vector<std::optional<Rule>>>(it->second);
    // The negative check comes first because the cast would turn -1 into a huge index.
    if (callIndex < 0 || static_cast<std::size_t>(callIndex) >= perCall.size())
        return std::nullopt;
    return perCall[static_cast<std::size_t>(callIndex)];
}

Scenario parseScenario(const Json& root)
{
    checkKeys(root, {"lineEnding", "ignoreSigterm", "onStart", "onConnect", "delays", "methods"}, "scenario");
    Scenario scenario;
    if (root.contains("lineEnding"))
        scenario.lineEnding = parseLineEnding(root, "scenario");
    if (root.contains("ignoreSigterm"))
        scenario.ignoreSigterm = boolAt(root, "ignoreSigterm", "scenario");
    if (root.contains("onStart"))
        scenario.onStart = parseActions(root.at("onStart"), "onStart");
    // Checked after parsing, so a malformed action in onStart is reported as such before its kind
    // is judged.
    for (const Action& action : scenario.onStart) {
        // Nothing can go onto the socket before it is connected.
        if (action.kind == Action::Kind::event || action.kind == Action::Kind::line
            || action.kind == Action::Kind::extraConnection)
            throw ScenarioError("onStart: only stderr, waitMs and exit can run before connecting");
    }
    if (root.contains("onConnect"))
        scenario.onConnect = parseActions(root.at("onConnect"), "onConnect");
    if (root.contains("delays")) {
        const Json& delays = root.at("delays");
        if (!delays.is_object())
            throw ScenarioError("delays: expected an object of proxy name to milliseconds");
        for (const auto& [name, value] : delays.items()) {
            // No lower bound is applied here, unlike the times read through intAt, so negative
            // delays are accepted.
            if (!value.is_number_integer())
                throw ScenarioError("delays." + name + ": expected an integer");
            scenario.delays[name] = value.get<int>();
        }
    }
    if (root.contains("methods"))
        parseMethods(root.at("methods"), scenario);
    return scenario;
}

// An empty path returns a default Scenario: LF endings, no scripted actions and no rules. A file
// that cannot be opened is an error, so a wrong path does not pass for an empty scenario.
Scenario loadScenario(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScenarioError("cannot read scenario " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    try {
        return parseScenario(base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    } catch (const base::JsonError& e) {
        // JSON syntax errors are rethrown as ScenarioError, so callers can handle bad text and bad
        // content alike.
        throw ScenarioError(std::string("scenario: ") + e.what());
    }
}

}  // namespace corvanta::standins
