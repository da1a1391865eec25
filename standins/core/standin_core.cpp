/*
 * Plays the core's side of the app's socket, bending its answers as the scenario says. start()
 * runs the onStart actions and then connects; onConnected() attaches the output and runs the
 * onConnect actions. Incoming bytes are cut into lines by onReadyRead(), checked by handleLine()
 * and answered by serve(), which asks the engine for the outcome and the scenario for the rule.
 * Requests are served by detached coroutines on the event loop, so one that waits does not hold up
 * the others, and replies can leave in another order than the requests came. They share the call
 * counters and the held replies.
 */
#include "standin_core.h"

#include <algorithm>

#include <QCoreApplication>

#include "base/coro.h"
#include "recorder.h"

namespace corvanta::standins {

using base::Json;

namespace {
// Pushed events are reply-shaped lines with an empty id.
Json eventLine(const Json& event)
{
    return {{"id", ""}, {"method", "message"}, {"data", event}, {"code", 0}};
}
}  // namespace

// The parameter is moved from, so engine_ and output_ take their values from the member scenario_.
// That requires scenario_ to be declared before them, as members are initialised in declaration
// order.
StandinCore::StandinCore(Scenario scenario, Recorder& recorder, QString socketPath, QObject* parent)
    : QObject(parent)
    , scenario_(std::move(scenario))
    , recorder_(recorder)
    , socketPath_(std::move(socketPath))
    , engine_(scenario_.delays)
    , output_(recorder, scenario_.lineEnding)
{
    connect(&socket_, &QLocalSocket::connected, this, &StandinCore::onConnected);
    connect(&socket_, &QLocalSocket::readyRead, this, &StandinCore::onReadyRead);
    // The app closing the connection is a normal end, hence code 0; failing to connect ends with
    // 1.
    connect(&socket_, &QLocalSocket::disconnected, this, [this] { output_.exitNow("socket closed", 0); });
    connect(&socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        if (connected_)
            return;  // a closing connection ends through disconnected
        output_.writeStderr("tessavoCore: cannot connect to " + socketPath_.toUtf8() + ": "
                            + socket_.errorString().toUtf8() + "\n");
        output_.exitAfterOutput("connect failed", 1);
    });
}

void StandinCore::start()
{
    // mid(1) leaves out the program name.
    recorder_.start(QCoreApplication::arguments().mid(1));
    base::detach(run(), "start");
}

void StandinCore::onSigterm()
{
    if (scenario_.ignoreSigterm) {
        recorder_.signal("SIGTERM", true);
        return;
    }
    recorder_.signal("SIGTERM", false);
    output_.exitNow("sigterm", 0);
}

QCoro::Task<> StandinCore::run()
{
    const bool goOn = co_await runActions(scenario_.onStart);
    // goOn is false when an exit action ran. The second check covers an exit begun elsewhere while
    // the actions were waiting, such as by onSigterm().
    if (goOn && !output_.exiting())
        socket_.connectToServer(socketPath_);
}

// Takes the list by value because the coroutine outlives the call: after a wait it still reads the
// actions from its own frame. Returns false only after an exit action, and the actions behind that
// one are skipped.
QCoro::Task<bool> StandinCore::runActions(std::vector<Action> actions)
{
    for (const Action& action : actions) {
        switch (action.kind) {
        case Action::Kind::wait:
            co_await base::sleepFor(action.wait);
            break;
        case Action::Kind::stderrText:
            output_.writeStderr(action.text);
            break;
        case Action::Kind::event:
            output_.sendJson(eventLine(action.event), action.framing);
            break;
        case Action::Kind::line:
            output_.sendText(action.text, action.framing);
            break;
        case Action::Kind::exit:
            output_.exitAfterOutput("scenario", action.exitCode);
            co_return false;
        case Action::Kind::extraConnection:
            openExtraConnection();
            break;
        }
    }
    co_return true;
}

void StandinCore::onConnected()
{
    // Set first, so that later socket errors are left to the disconnected handler. The output is
    // attached before the onConnect actions start, since these may send at once.
    connected_ = true;
    recorder_.connected(socketPath_);
    output_.attach(&socket_);
    base::detach(runActions(scenario_.onConnect), "onConnect");
}

// The same process connects once more, as a core that reconnects would;
// it pushes an event there at once, which the app must never read.
void StandinCore::openExtraConnection()
{
    auto* extra = new QLocalSocket(this);
    connect(extra, &QLocalSocket::connected, this, [this, extra] {
        recorder_.extraConnection("connected");
        extra->write(QByteArray::fromStdString(
            base::dumpJson(eventLine({{"type", "loaded"}, {"data", "extra connection"}})) + "\n"));
    });
    connect(extra, &QLocalSocket::disconnected, this, [this, extra] {
        recorder_.extraConnection("closed");
        // Deletion is deferred because the socket is still emitting the signal that runs this
        // code.
        extra->deleteLater();
    });
    extra->connectToServer(socketPath_);
}

// Lines end at LF, CR or CRLF; the empty line between a CR and its LF is
// skipped like any blank line.
void StandinCore::onReadyRead()
{
    // Bytes after the last line end stay in buffer_, and scanned_ marks how far they were
    // searched. If "ab\r" arrives and then "\ncd", the first call handles "ab" and empties the
    // buffer; the second skips the LF at index 0, keeps "cd" and sets scanned_ to 2, so the next
    // search starts behind it.
    buffer_ += socket_.readAll();
    qsizetype lineStart = 0;
    for (qsizetype i = scanned_; i < buffer_.size(); ++i) {
        const char c = buffer_[i];
        if (c != '\n' && c != '\r')
            continue;
        if (i > lineStart)
            handleLine(buffer_.mid(lineStart, i - lineStart));
        lineStart = i + 1;
    }
    buffer_.remove(0, lineStart);
    scanned_ = buffer_.size();
}

void StandinCore::handleLine(QByteArray line)
{
    // A line of whitespace only is dropped without being recorded as invalid.
    line = line.trimmed();
    if (line.isEmpty())
        return;
    Json request;
    try {
        request = base::parseJson(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    } catch (const base::JsonError&) {
        recorder_.invalid(line);
        return;
    }
    // The type tests guard the string reads in serve(), which does not check again.
    const bool valid = request.is_object() && request.contains("method") && request.at("method").is_string()
        && request.contains("id") && request.at("id").is_string();
    if (!valid) {
        recorder_.invalid(line);
        return;
    }
    recorder_.request(request);
    base::detach(serve(std::move(request)), "serve");
}

QCoro::Task<> StandinCore::serve(Json request)
{
    const std::string method = request.at("method").get<std::string>();
    const std::string id = request.at("id").get<std::string>();
    // The counter is raised for every call, with or without a rule, so the first call has index 0.
    // It is taken before any wait and thus follows the order of arrival.
    const std::optional<Rule> rule = scenario_.ruleFor(method, calls_[method]++);
    // The core acts at once; only the answer waits for the scripted delay.
    const Outcome outcome = engine_.handle(method, request.value("data", Json()));
    // Recorded before the answer, so a test reading it after the answer finds it.
    if (outcome.listeningOn)
        recorder_.listening(*outcome.listeningOn);
    // Held replies go out before this rule's delay. The exchange empties held_ first, so if the
    // rule also has hold, its own reply waits for a later release.
    if (rule && rule->release) {
        for (const auto& [line, framing] : std::exchange(held_, {}))
            output_.sendJson(line, framing);
    }
    if (rule && rule->delay.count() > 0)
        co_await base::sleepFor(rule->delay);
    // With reply false only the answer is left out; the events, the then actions and the exit
    // below still happen.
    if (!rule || rule->reply) {
        const Json line = replyLine(id, method, outcome, rule);
        for (int i = 0; i < (rule ? rule->repeat : 1); ++i) {
            if (rule && rule->hold)
                held_.emplace_back(line, rule->framing);
            else
                output_.sendJson(line, rule ? rule->framing : Framing{});
        }
    }
    // Events use default framing, so the rule's framing shapes the reply alone. They are sent even
    // when the reply is held.
    for (const Json& event : outcome.events)
        output_.sendJson(eventLine(event), Framing{});
    if (rule)
        co_await runActions(rule->then);
    if (outcome.exitCode)
        output_.exitAfterOutput(method, *outcome.exitCode);
}

// Replacements come first and omit last, so a key that is both replaced and omitted is missing.
// With code 5 and omit ["data"], id "7" and method "m" give {"id": "7", "method": "m", "code": 5}.
Json StandinCore::replyLine(const std::string& id, const std::string& method, const Outcome& outcome,
                            const std::optional<Rule>& rule) const
{
    Json line = {{"id", id}, {"method", method}, {"data", outcome.data}, {"code", outcome.code}};
    if (!rule)
        return line;
    if (rule->id)
        line["id"] = *rule->id;
    if (rule->method)
        line["method"] = *rule->method;
    if (rule->data)
        line["data"] = *rule->data;
    if (rule->code)
        line["code"] = *rule->code;
    for (const std::string& key : rule->omit)
        line.erase(key);
    return line;
}

}  // namespace corvanta::standins
