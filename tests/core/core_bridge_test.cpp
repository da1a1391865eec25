// The bridge against the real stand-in core process.

#include <cerrno>
#include <csignal>

#include <QDir>
#include <QLocalSocket>
#include <QTcpSocket>

#include "base/record_json.h"
#include "core/config_scramble.h"
#include "core/core_json.h"
#include "core_fixture.h"

namespace corvanta::test {
namespace {

using namespace std::chrono_literals;
using base::Json;
using base::LogLevel;
using core::ActionMethod;
using core::CoreEventType;

// Replaces config.yaml in the home directory with the scrambled form of the text. The file closes,
// and so is flushed, when the function returns, which must happen before the core is told to load
// it. A failed open ends only this helper, not the test that called it.
void writeCoreConfig(const QString& home, const std::string& yaml)
{
    QFile file(home + QStringLiteral("/config.yaml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(core::scrambleConfigText(yaml)));
}

// Only the port varies. Later counts depend on the rest: one provider named sub, two groups of its
// own, and proxies that come partly from the list and partly from the provider.
std::string profileYaml(int port)
{
    return "mixed-port: " + std::to_string(port) + R"(
proxies:
  - {name: "HK 01", type: ss}
  - {name: "JP 01", type: vmess}
proxy-providers:
  sub:
    type: inline
    payload:
      - {name: "SG 01", type: trojan}
proxy-groups:
  - {name: Auto, type: url-test, proxies: ["HK 01", "JP 01"], url: "http://probe.test/a"}
  - {name: Main, type: select, proxies: [Auto, "HK 01", "JP 01"], use: [sub]}
rules:
  - MATCH,Main
)";
}

// Adds nothing of its own; the process, clock, records and events come from CoreFixture. The core
// is a real process on a real socket, so its effects are awaited with processEventsUntil, while
// timeouts are reached by moving the clock by hand. runTask gives the finished result of a call,
// and launch leaves it in flight with done, value and error to inspect.
class CoreBridgeTest : public CoreFixture {};

TEST_F(CoreBridgeTest, DrivesEveryWrapperAgainstTheStandIn)
{
    useScenario({{"delays", {{"HK 01", 42}}}});
    startCore();
    auto& c = *controller;
    bool geoPrepared = false;
    // A coroutine lambda reaches its captures through the closure object, so both the closure and
    // geoPrepared must outlive the run. This one ends without suspending; the co_return is what
    // makes it a coroutine at all.
    c.setGeoDataPreparation([&geoPrepared]() -> QCoro::Task<> {
        geoPrepared = true;
        co_return;
    });

    EXPECT_FALSE(runTask(c.isCoreInitialized()));
    EXPECT_TRUE(runTask(c.initClash(13)));
    // The preparation has run by the time initClash completes.
    EXPECT_TRUE(geoPrepared);
    EXPECT_TRUE(runTask(c.isCoreInitialized()));

    // Calls of this kind answer with an optional text: empty means success, other text is the
    // error, and no value means no answer came. Tests must therefore check has_value before
    // reading a message.
    EXPECT_EQ(runTask(c.validateConfigBytes("{}\n")), QString());
    const auto invalid = runTask(c.validateConfigBytes("proxies: [\n"));
    ASSERT_TRUE(invalid.has_value());
    EXPECT_FALSE(invalid->isEmpty());

    // Port 0: the core binds a free one and records it, so parallel runs never race for a port.
    writeCoreConfig(home, profileYaml(0));
    bool sent = false;
    core::SetupParams setup;
    setup.selectedMap.set(QStringLiteral("Main"), QStringLiteral("JP 01"));
    setup.testUrl = QStringLiteral("http://probe.test/default");
    EXPECT_EQ(runTask(c.setupConfig(setup, [&sent] { sent = true; })), QString());
    EXPECT_TRUE(sent);
    // The provider reports itself with a pushed event that is separate from the reply to
    // setupConfig, so it has to be awaited on its own.
    ASSERT_TRUE(processEventsUntil([&] { return events.has(CoreEventType::loaded, QStringLiteral("sub")); }));

    const auto config = runTask(c.getConfigBytes("mixed-port: 1\nrules:\n  - MATCH,DIRECT\n"));
    ASSERT_TRUE(config.has_value());
    ASSERT_TRUE(config->isSuccess());
    // The map describes the bytes passed in, not the file set up above, and the YAML key rules
    // comes back under the name rule.
    EXPECT_EQ(config->data->at("rule"), Json::array({"MATCH,DIRECT"}));
    EXPECT_FALSE(config->data->contains("rules"));

    const core::ProxiesData proxies = runTask(service->getProxies());
    // DIRECT, REJECT and GLOBAL are not in the profile, and SG 01 exists only in the provider's
    // payload, so this covers all three sources of proxies.
    for (const char* name : {"DIRECT", "REJECT", "GLOBAL", "HK 01", "SG 01", "Main"})
        EXPECT_NE(proxies.proxies.find(QString::fromLatin1(name)), nullptr) << name;

    core::SelectedMap selected;
    selected.set(QStringLiteral("Main"), QStringLiteral("JP 01"));
    const auto groups = runTask(c.getProxyGroups(setup.testUrl, {}, selected, core::ProxiesSortType::name));
    // The YAML defines two groups and GLOBAL is the third. The size is asserted first because the
    // entries are then read by index.
    ASSERT_EQ(groups.size(), 3u);  // Auto, Main, GLOBAL
    EXPECT_EQ(groups[0].type, core::GroupType::URLTest);
    EXPECT_EQ(groups[1].name, QStringLiteral("Main"));
    EXPECT_EQ(groups[1].now, QStringLiteral("JP 01"));
    EXPECT_EQ(groups[1].all.front().name, QStringLiteral("Auto"));

    EXPECT_EQ(runTask(c.changeProxy({QStringLiteral("Main"), QStringLiteral("HK 01")})), QString());
    const auto refused = runTask(c.changeProxy({QStringLiteral("Main"), QStringLiteral("nowhere")}));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QStringLiteral("nowhere")));
    core::UpdateParams update;
    // Zero again, so that this update does not pin the listener to a fixed port before it starts.
    update.mixedPort = 0;
    EXPECT_EQ(runTask(c.updateConfig(update)), QString());

    EXPECT_TRUE(runTask(c.startListener()));
    // With port 0 the number is known only once the listener is bound, so it is taken from the
    // record the core wrote. Exactly one such record may exist, otherwise the port would be
    // ambiguous.
    const std::vector<Json> bound = recordsOf("listen");
    ASSERT_EQ(bound.size(), 1u);
    const int port = bound.front().at("port").get<int>();
    ASSERT_GT(port, 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("hello");
    ASSERT_TRUE(client.waitForBytesWritten(5000));
    core::Traffic total;
    // The core reads the TCP bytes in its own time, so the total is polled up to 50 times. The
    // five bytes of "hello" must then count as 5 up; if they are never seen, the loop ends with 0
    // and the check after it fails.
    for (int i = 0; i < 50 && total.up == base::Number(0); ++i)
        total = runTask(c.getTotalTraffic(true));
    EXPECT_EQ(total.up, base::Number(5));
    EXPECT_EQ(runTask(c.getTraffic(true)).up, base::Number(5));
    // There is no result to await here, so the reset is observed through the total fetched next.
    c.resetTraffic();
    EXPECT_EQ(runTask(c.getTotalTraffic(false)).up, base::Number(0));
    EXPECT_TRUE(runTask(c.closeConnections()));
    EXPECT_TRUE(runTask(c.resetConnections()));
    EXPECT_TRUE(runTask(c.stopListener()));

    // 42 comes from the delays of the scenario. A name without an entry there gives -1, the value
    // that stands for a failed test.
    EXPECT_EQ(runTask(c.testDelay(setup.testUrl, QStringLiteral("HK 01"))).value, 42);
    EXPECT_EQ(runTask(c.testDelay(setup.testUrl, QStringLiteral("missing"))).value, -1);

    const auto providers = runTask(c.loadExternalProviders());
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0].name, QStringLiteral("sub"));
    EXPECT_EQ(providers[0].vehicleType, QStringLiteral("Inline"));
    EXPECT_FALSE(runTask(c.getExternalProvider(QStringLiteral("sub"))).isEmpty());

    c.startLog();
    roundTrip();
    // Log entries arrive as pushed events, so the text is awaited rather than checked directly
    // after the round trip.
    ASSERT_TRUE(processEventsUntil([&] { return events.has(CoreEventType::log, QStringLiteral("getIsInit")); }));
    c.stopLog();

    // An empty file is enough: deleteFile needs something in the home directory that can really
    // disappear.
    QFile geo(home + QStringLiteral("/GEOIP.dat"));
    ASSERT_TRUE(geo.open(QIODevice::WriteOnly));
    geo.close();
    EXPECT_EQ(runTask(c.updateGeoData({QStringLiteral("geoip"), QStringLiteral("GEOIP.dat")})), QString());
    EXPECT_EQ(runTask(c.deleteFile(home + QStringLiteral("/GEOIP.dat"))), QString());
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/GEOIP.dat")));
    // This path lies beside the home directory and not in it, so the answer must be a refusal text
    // and the file must stay.
    const auto outside = runTask(c.deleteFile(dir.filePath(QStringLiteral("record.jsonl"))));
    ASSERT_TRUE(outside.has_value());
    EXPECT_FALSE(outside->isEmpty());
    EXPECT_TRUE(QFile::exists(recordPath));

    // The crash call itself still answers true. The closing of the socket is reported last, so
    // once that event is there the earlier one for the request must be there too.
    EXPECT_TRUE(runTask(service->crash()));
    ASSERT_TRUE(processEventsUntil([&] { return events.has(CoreEventType::crash, QStringLiteral("socket done")); }));
    EXPECT_TRUE(events.has(CoreEventType::crash, QStringLiteral("crash requested")));

    // What travelled: null data, a record as JSON text, base64 of the bytes.
    const Json plain = requestsFor("getIsInit").front();
    EXPECT_TRUE(plain.at("data").is_null());
    // The envelope's key order is part of what is checked, hence a list and not a set.
    std::vector<std::string> keys;
    for (const auto& [key, value] : plain.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"method", "data", "id"}));
    // The data of this request is a string that itself holds JSON, so it is parsed a second time.
    // The first changeProxy call was the accepted one, for HK 01.
    const Json change = base::parseJson(requestsFor("changeProxy").front().at("data").get<std::string>());
    EXPECT_EQ(change, (Json{{"group-name", "Main"}, {"proxy-name", "HK 01"}}));
    // The three bytes of "{}\n" are 7b 7d 0a, which base64 turns into the four characters e30K
    // without padding.
    EXPECT_EQ(requestsFor("validateConfigBytes").front().at("data"), "e30K");
    const Json init = base::parseJson(requestsFor("initClash").front().at("data").get<std::string>());
    EXPECT_EQ(init, (Json{{"home-dir", home.toStdString()}, {"version", 13}}));
    // The socket path is the only argument the core process is started with.
    EXPECT_EQ(records().front().at("args"), Json::array({service->socketPath().toStdString()}));
}

// Replies framed every way the protocol allows, and lines to drop.
TEST_F(CoreBridgeTest, ReadsEveryLineEndingAndSplitAndDropsInvalidLines)
{
    // The entries are used up one per call, in order. A CR LF pair cut in the middle must still
    // count as one line end, and a character cut in the middle must be joined again before the
    // line is decoded.
    const Json calls = Json::array({
        {{"lineEnding", "crlf"}, {"data", "crlf"}},
        {{"lineEnding", "crlf"}, {"split", {"beforeLf"}}, {"data", "cr|lf"}},
        {{"lineEnding", "cr"}, {"data", "cr"}},
        {{"split", {"midChar"}}, {"data", "caf\u00e9 \u4e2d"}},
    });
    // Four lines arrive as soon as the core connects: no JSON, JSON that is not an object, an
    // unknown method, and bytes that are not UTF-8. None may stop the reader.
    useScenario({{"onConnect",
                  {{{"line", "not json"}},
                   {{"line", "[1,2]"}},
                   {{"line", "{\"id\":\"x\",\"method\":\"nope\"}"}},
                   {{"lineBase64", QByteArray("\xff\xfe").toBase64().toStdString()}}}},
                 {"methods", {{"getExternalProvider", calls}}}});
    startCore();
    for (const char* expected : {"crlf", "cr|lf", "cr", "caf\u00e9 \u4e2d"})
        EXPECT_EQ(runTask(service->getExternalProvider(QStringLiteral("p"))), QString::fromUtf8(expected));
    EXPECT_FALSE(runTask(service->getIsInit()));  // reading went on
}

TEST_F(CoreBridgeTest, MatchesRepliesByIdOnly)
{
    // The first reply to getExternalProvider is sent twice, and the copy must not answer the call
    // after it. The next has an id nobody waits for. An empty id marks a pushed event, but a line
    // with no id at all is neither a reply nor an event.
    useScenario({{"methods",
                  {{"getTraffic", {{"delayMs", 300}}},
                   {"getExternalProvider",
                    Json::array({{{"repeat", 2}, {"data", "first"}},
                                 {{"id", "unknown#1"}},
                                 {{"id", ""}, {"data", {{"type", "loaded"}, {"data", "pushed"}}}},
                                 {{"omit", {"id"}}, {"data", {{"type", "loaded"}, {"data", "no id"}}}}})}}}});
    startCore();
    // Out of order: the slow reply comes after the quick one.
    auto slow = launch(service->getTraffic(false));
    EXPECT_EQ(runTask(service->getTotalTraffic(false)), QStringLiteral("{\"up\":0,\"down\":0}"));
    EXPECT_FALSE(slow->done);
    ASSERT_TRUE(processEventsUntil([&] { return slow->done; }));
    EXPECT_EQ(*slow->value, QStringLiteral("{\"up\":0,\"down\":0}"));

    EXPECT_EQ(runTask(service->getExternalProvider(QStringLiteral("a"))), QStringLiteral("first"));
    // Launched in this order so that the three calls meet the second, third and fourth scripted
    // replies.
    auto unknown = launch(service->getExternalProvider(QStringLiteral("b")));
    auto event = launch(service->getExternalProvider(QStringLiteral("c")));
    auto noId = launch(service->getExternalProvider(QStringLiteral("d")));
    roundTrip();
    ASSERT_TRUE(processEventsUntil([&] { return events.has(CoreEventType::loaded, QStringLiteral("pushed")); }));
    // The pushed event has been handled by now, yet it completed none of the calls, not even the
    // one whose request triggered it.
    EXPECT_FALSE(unknown->done || event->done || noId->done);
    // Without a matching reply only the timeouts can end these calls, and they then give an empty
    // text.
    clock.advance(180s);
    ASSERT_TRUE(processEventsUntil([&] { return unknown->done && event->done && noId->done; }));
    EXPECT_EQ(*unknown->value, QString());
    EXPECT_EQ(*event->value, QString());
    EXPECT_FALSE(events.has(CoreEventType::loaded, QStringLiteral("no id")));
}

TEST_F(CoreBridgeTest, ReadsTheResultCode)
{
    // One scripted code per call: an absent code and 0 both mean success, -1 is an error whose
    // data becomes the message, and 1 is none of the codes understood, so the whole reply is
    // dropped.
    useScenario({{"methods",
                  {{"getConfigBytes",
                    Json::array({{{"omit", {"code"}}},
                                 {{"code", 0}},
                                 {{"code", -1}, {"data", "yaml: bad"}},
                                 {{"code", 1}}})}}}});
    startCore();
    for (int i = 0; i < 2; ++i) {
        const auto ok = runTask(service->getConfigBytes("a: 1\n"));
        ASSERT_TRUE(ok.has_value());
        EXPECT_TRUE(ok->isSuccess());
        EXPECT_EQ(*ok->data, (Json{{"a", 1}}));
    }
    const auto failed = runTask(service->getConfigBytes("a: 1\n"));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->type, core::ResultType::error);
    EXPECT_EQ(failed->message, QStringLiteral("yaml: bad"));

    // Launched rather than run, because nothing completes this call until the clock moves.
    auto dropped = launch(service->getConfigBytes("a: 1\n"));
    roundTrip();
    EXPECT_FALSE(dropped->done);
    clock.advance(180s);
    ASSERT_TRUE(processEventsUntil([&] { return dropped->done; }));
    EXPECT_FALSE(dropped->value->has_value());  // no answer, told apart from success
}

TEST_F(CoreBridgeTest, TimesOutAndDropsTheEntryLater)
{
    core::CoreServiceOptions options;
    // Short enough to reach with one step of the clock, and used below by both getIsInit and
    // setupConfig.
    options.defaultTimeout = 1s;
    // The first answer is held back until the second call, and says true
    // where the second answer says false.
    useScenario({{"methods",
                  {{"getIsInit", Json::array({{{"hold", true}, {"data", true}}, {{"release", true}}})},
                   {"setupConfig", {{"reply", false}}}}}});
    startCore(options);
    auto late = launch(service->getIsInit());
    clock.advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return late->done; }));
    EXPECT_FALSE(*late->value);
    // The caller has its default answer already, but the entry stays for a while so that a late
    // reply can still be recognised.
    EXPECT_EQ(service->pendingRequestCount(), 1u);
    // The entry is dropped 300 ms after the timeout: at 299 ms it is still counted, and the next
    // millisecond removes it.
    clock.advance(299ms);
    EXPECT_EQ(service->pendingRequestCount(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(service->pendingRequestCount(), 0u);
    // The late reply, written just before the next answer, finds no entry
    // and changes nothing.
    EXPECT_FALSE(runTask(service->getIsInit()));
    EXPECT_EQ(service->pendingRequestCount(), 1u);  // the second, answered, until its drop time

    auto silent = launch(service->setupConfig({}));
    clock.advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return silent->done; }));
    // setupConfig keeps silence apart from success: success would be an empty text, silence is no
    // value.
    EXPECT_FALSE(silent->value->has_value());
    // A call that went unanswered must not block the ones sent after it on the same connection.
    EXPECT_TRUE(runTask(service->getIsInit()) == false);
}

TEST_F(CoreBridgeTest, WrapperDefaultsOnSilence)
{
    // Three ways of not answering: no reply at all, an empty text where traffic figures belong,
    // and a text where a boolean belongs.
    useScenario({{"methods",
                  {{"asyncTestDelay", {{"reply", false}}},
                   {"getTraffic", {{"data", ""}}},
                   {"getIsInit", {{"data", "yes"}}}}}});
    startCore();
    auto delay = launch(controller->testDelay(QStringLiteral("http://t"), QStringLiteral("HK")));
    // testDelay waits six seconds: at 5999 ms, with other traffic handled in between, it is still
    // open, and one more millisecond ends it.
    clock.advance(5999ms);
    roundTrip();
    EXPECT_FALSE(delay->done);
    clock.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return delay->done; }));
    // The name and address of the question are kept in the fallback, so a caller can still assign
    // the -1 to the right proxy.
    EXPECT_EQ(*delay->value, (core::Delay{QStringLiteral("HK"), QStringLiteral("http://t"), -1}));
    EXPECT_EQ(runTask(controller->getTraffic(false)), core::Traffic{});
    // A text where a boolean belongs completes at once, as no answer.
    EXPECT_FALSE(runTask(service->getIsInit()));
}

TEST_F(CoreBridgeTest, WaitsTenSecondsForAConnection)
{
    // The service is made but no core is started, so the call can only wait for a connection. 9999
    // ms is not enough, 10000 ms is.
    makeService();
    auto call = launch(service->getIsInit());
    clock.advance(9999ms);
    EXPECT_FALSE(call->done);
    clock.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return call->done; }));
    EXPECT_FALSE(*call->value);
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("[APP] Invoke pre getIsInit timeout ")));
    // The request was never sent, so nothing may be left waiting for a reply to it.
    EXPECT_EQ(service->pendingRequestCount(), 0u);
}

TEST_F(CoreBridgeTest, KillCompletesPendingCallsAtOnce)
{
    useScenario({{"methods", {{"getIsInit", {{"reply", false}}}}}});
    startCore();
    auto call = launch(service->getIsInit());
    // Waits until the core has recorded the request, so that the kill meets a call already on the
    // wire and not one still waiting to be sent.
    ASSERT_TRUE(processEventsUntil([&] { return requestsFor("getIsInit").size() == 1; }));
    EXPECT_TRUE(runTask(service->killCoreProcess(true)));
    // Checked without moving the clock or processing more events: the pending call has to be
    // completed by the time the kill returns.
    EXPECT_TRUE(call->done);
    EXPECT_FALSE(*call->value);
    ASSERT_TRUE(processEventsUntil([&] { return events.has(CoreEventType::crash, QStringLiteral("socket done")); }));
    EXPECT_FALSE(runTask(service->killCoreProcess(false)));  // nothing left to kill
}

TEST_F(CoreBridgeTest, ARequestMadeDuringARestartGoesToTheNewCore)
{
    startCore();
    // Initialises the first core only. If the later question reached that process it would answer
    // true, so a false shows that the new one was asked.
    EXPECT_TRUE(runTask(controller->initClash(1)));
    const auto firstPid = service->coreProcessId();
    EXPECT_TRUE(runTask(service->killCoreProcess(false)));
    // Made after the old core is gone and before the new one is started, so it has to wait for the
    // next connection.
    auto call = launch(service->getIsInit());
    runTask(service->startCoreService());
    ASSERT_TRUE(processEventsUntil([&] { return call->done; }));
    EXPECT_FALSE(*call->value);  // the fresh core is not initialised
    ASSERT_TRUE(firstPid.has_value());
    EXPECT_NE(service->coreProcessId(), firstPid);
    // One record across both processes: the request was neither repeated nor delivered to the
    // first core.
    EXPECT_EQ(requestsFor("getIsInit").size(), 1u);
}

TEST_F(CoreBridgeTest, RefusesAForeignPeer)
{
    startCore();
    // The test process plays the stranger. It knows the socket path, but it is not the process the
    // service started, so its connection is closed again.
    QLocalSocket intruder;
    intruder.connectToServer(service->socketPath());
    ASSERT_TRUE(processEventsUntil([&] { return intruder.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(logged(LogLevel::warning, QStringLiteral("refused a core connection")));
    EXPECT_TRUE(runTask(controller->initClash(1)));  // the core is still the one connected
    // The socket file is readable by its owner and neither readable nor writable by others; the
    // group is not checked.
    EXPECT_TRUE(QFileInfo(service->socketPath()).permissions().testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(QFileInfo(service->socketPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(CoreBridgeTest, FailsTheStartWhenTheCoreExitsBeforeConnecting)
{
    // The pause between the two writes makes them arrive as separate chunks, the first without a
    // line end. The process then exits with 3 and has never connected.
    useScenario({{"onStart", {{{"stderr", "first "}}, {{"waitMs", 150}}, {{"stderr", "second\n"}}, {{"exit", 3}}}}});
    makeService();
    EXPECT_THROW(runTask(service->startCoreService()), std::runtime_error);
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("exited with code 3 before connecting")));
    // Standard error is logged a chunk at a time, as it came.
    EXPECT_TRUE(logged(LogLevel::warning, QStringLiteral("[APP] first ")));
    EXPECT_TRUE(logged(LogLevel::warning, QStringLiteral("[APP] second\n")));
    EXPECT_FALSE(service->isConnected());
}

TEST_F(CoreBridgeTest, FailsTheStartWhenTheCoreCannotRun)
{
    core::CoreServiceOptions options;
    // Points at a file that does not exist, so the process cannot be launched at all. The start
    // must throw instead of waiting for a connection, and no process id may remain.
    options.corePath = dir.filePath(QStringLiteral("missing-core"));
    makeService(options);
    EXPECT_THROW(runTask(service->startCoreService()), std::runtime_error);
    EXPECT_FALSE(service->coreProcessId().has_value());
}

TEST_F(CoreBridgeTest, EscalatesToSigkillWhenSigtermIsIgnored)
{
    // The 60 second wait keeps the core from connecting during the test, so the start is still
    // pending when the kill comes.
    useScenario({{"ignoreSigterm", true}, {"onStart", {{{"waitMs", 60000}}}}});
    makeService();
    auto start = launch(service->startCoreService());
    // The first record shows that the process is up, so the signal goes to a running core.
    ASSERT_TRUE(processEventsUntil([&] { return !records().empty(); }));
    auto kill = launch(service->killCoreProcess(true));
    // Waits for the core's own note that it got the signal and ignored it. Only then does an
    // unfinished kill prove that SIGTERM was not enough.
    ASSERT_TRUE(processEventsUntil([&] {
        for (const Json& r : records()) {
            if (r.value("type", "") == "signal" && r.value("ignored", false))
                return true;
        }
        return false;
    }));
    EXPECT_FALSE(kill->done);
    // After the two second grace period the process is killed outright. That finishes the kill
    // with true and also ends the waiting start with an error.
    clock.advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return kill->done && start->done; }));
    EXPECT_TRUE(*kill->value);
    EXPECT_TRUE(start->error != nullptr);
    EXPECT_EQ(service->liveProcessCount(), 0u);
}

TEST_F(CoreBridgeTest, DecodesLinesFromTheLengthLimitOnAWorker)
{
    // padTo counts UTF-16 units of the JSON text, as the app does.
    useScenario({{"methods",
                  {{"getExternalProvider",
                    Json::array({{{"padTo", core::largeLineLength - 1}, {"data", "short"}},
                                 {{"padTo", core::largeLineLength}, {"data", "long"}},
                                 {{"padTo", 200000}, {"data", "\u4e2d"}}})}}}});
    startCore();
    // The limit is inclusive: a line one unit shorter is decoded in place and leaves the count at
    // 0, a line of exactly largeLineLength goes to a worker and makes it 1. The last reply checks
    // that a character outside ASCII survives the worker.
    EXPECT_EQ(runTask(service->getExternalProvider({})), QStringLiteral("short"));
    EXPECT_EQ(service->workerDecodeCount(), 0u);
    EXPECT_EQ(runTask(service->getExternalProvider({})), QStringLiteral("long"));
    EXPECT_EQ(service->workerDecodeCount(), 1u);
    EXPECT_EQ(runTask(service->getExternalProvider({})), QString::fromUtf8("\u4e2d"));
    EXPECT_EQ(service->workerDecodeCount(), 2u);
}

// A configuration map's large lists stay text only for a caller that asks;
// read back they are the lists the whole map has.
TEST_F(CoreBridgeTest, LargeListsOfAConfigurationStayTextOnlyWhenAsked)
{
    startCore();
    QByteArray yaml = "mixed-port: 1\nproxies:\n";
    // Each name contains a closing bracket and an escaped quote. Whoever looks for the end of the
    // list in the raw text must skip both inside strings, or the list would be cut at the first
    // entry.
    for (int i = 0; i < 4000; ++i)
        yaml += "- {name: \"P" + QByteArray::number(i) + " ]\\\"\", type: ss, port: " + QByteArray::number(i) + "}\n";
    yaml += "rules:\n- MATCH,DIRECT\n";
    const auto whole = runTask(service->getConfigBytes(yaml));
    // The second argument asks for large lists to be kept as text; the call above leaves it out
    // and gets real arrays.
    const auto kept = runTask(service->getConfigBytes(yaml, true));
    ASSERT_TRUE(whole && whole->isSuccess() && kept && kept->isSuccess());
    EXPECT_TRUE(whole->data->at("proxies").is_array());
    EXPECT_TRUE(core::isHeldList(kept->data->at("proxies")));
    EXPECT_FALSE(core::hasHeldLists(*whole->data));
    // Expansion changes the map in place, so it works on a copy. The dumped texts are then
    // compared, which covers key order as well as content.
    Json expanded = *kept->data;
    core::expandHeldLists(expanded);
    EXPECT_EQ(base::dumpJson(expanded), base::dumpJson(*whole->data));
    EXPECT_EQ(whole->data->at("proxies").size(), 4000u);
}

TEST_F(CoreBridgeTest, ShutdownRemovesTheSocketAndAStaleFileIsReplaced)
{
    // An ordinary file left at this path would make binding a Unix socket fail, so the start has
    // to clear it first. After the shutdown nothing may remain there.
    const QString path = dir.filePath(QStringLiteral("core.sock"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    startCore();
    EXPECT_TRUE(runTask(service->getIsInit()) == false);
    EXPECT_TRUE(runTask(service->shutdownCore()));
    EXPECT_FALSE(QFileInfo::exists(path));
}


TEST_F(CoreBridgeTest, DeleteFileSendsOnlyPathsInsideTheHomeDirectory)
{
    startCore();
    // The home directory is handed over here, and it is what the deletions are then measured
    // against.
    ASSERT_TRUE(runTask(controller->initClash(1)));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside) && QDir().mkpath(home + QStringLiteral("/sub")));
    for (const QString& path : {outside + QStringLiteral("/victim.txt"), home + QStringLiteral("/plain.txt"),
                                home + QStringLiteral("/sub/inside.txt")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Two links lead out of the home directory, one to a folder and one to a file, and a third
    // stays inside. A check on the path text alone would let the first two pass.
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/out-dir")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), home + QStringLiteral("/out-file")));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/sub"), home + QStringLiteral("/in-dir")));
    // Requests carry resolved paths, and the temporary directory may itself be reached through a
    // link, so expectations are built on the resolved home.
    const QString realHome = QFileInfo(home).canonicalFilePath();

    struct Case {
        const char* name;
        QString path;
        QString sent;  // empty: refused
    };
    // An empty third field means the path is refused and no request is sent. The path /sub/..
    // resolves to the home directory itself, which must not be deleted either. In /out-dir/new/x
    // the last parts do not exist, so the link above them has to be noticed without resolving the
    // full path.
    const Case cases[] = {
        {"dot-dot escape", home + QStringLiteral("/../outside/victim.txt"), {}},
        {"dot-dot deeper in", home + QStringLiteral("/sub/../../outside/victim.txt"), {}},
        {"relative escape", QStringLiteral("../outside/victim.txt"), {}},
        {"absolute outside", outside + QStringLiteral("/victim.txt"), {}},
        {"the home itself", home + QStringLiteral("/sub/.."), {}},
        {"through a linked folder pointing out", home + QStringLiteral("/out-dir/victim.txt"), {}},
        {"missing folders under a link pointing out", home + QStringLiteral("/out-dir/new/x"), {}},
        {"a link pointing out", home + QStringLiteral("/out-file"), {}},
        {"through a linked folder inside", home + QStringLiteral("/in-dir/inside.txt"),
         realHome + QStringLiteral("/sub/inside.txt")},
        {"a plain file inside", home + QStringLiteral("/plain.txt"), realHome + QStringLiteral("/plain.txt")},
    };
    std::vector<Json> expected;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto answer = runTask(controller->deleteFile(test.path));
        ASSERT_TRUE(answer.has_value());
        if (test.sent.isEmpty()) {
            EXPECT_TRUE(answer->startsWith(QStringLiteral("refusing a path outside the home directory")));
        } else {
            EXPECT_EQ(*answer, QString());
            // Collected in the order of the calls, so that the comparison at the end finds an
            // extra, a lost or a reordered request.
            expected.push_back(test.sent.toStdString());
        }
    }
    roundTrip();
    std::vector<Json> sent;
    for (const Json& request : requestsFor("deleteFile"))
        sent.push_back(request.at("data"));
    EXPECT_EQ(sent, expected);  // the resolved paths, and nothing refused
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/victim.txt")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/plain.txt")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/sub/inside.txt")));
}

TEST_F(CoreBridgeTest, ClosesASecondConnectionOfTheStartedCore)
{
    // Here the second connection comes from the very process that was started, so being the right
    // process is not enough: only one connection is accepted.
    useScenario({{"onConnect", {{{"extraConnection", true}}}}});
    startCore();
    // Waits for the core's own view that the extra connection was closed, since the log alone
    // would not show it.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto extra = recordsOf("extraConnection");
        return !extra.empty() && extra.back().at("state") == "closed";
    }));
    EXPECT_TRUE(logged(LogLevel::warning,
                       QStringLiteral("refused a core connection from process %1").arg(*service->coreProcessId())));
    // The first connection goes on; nothing sent on the second was read.
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(runTask(controller->initClash(1)));
    EXPECT_TRUE(runTask(controller->isCoreInitialized()));
    EXPECT_FALSE(events.has(CoreEventType::loaded, QStringLiteral("extra connection")));
    // Closing the extra connection must not be mistaken for the core going away, which would be
    // reported by this event.
    EXPECT_FALSE(events.has(CoreEventType::crash, QStringLiteral("socket done")));
}

// Bytes that are not UTF-8 reach the app as sent (a scenario's JSON text
// cannot carry them). Each bad line is a pushed event, so one read with its
// bytes replaced would show; a good event follows each.
TEST_F(CoreBridgeTest, DropsLinesThatAreNotUtf8)
{
    // The last case puts 60'000 letters before its bad bytes, which makes the line long enough for
    // a worker, so both ways of decoding have to reject such input.
    const std::pair<const char*, QByteArray> cases[] = {
        {"invalid bytes", "bad \xff\xfe"},
        {"overlong form", "overlong \xe0\x80\xaf"},
        {"surrogate", "surrogate \xed\xa0\x80"},
        {"bad end of a long line", QByteArray(60'000, 'a') + "\xff\xfe"},
    };
    Json onConnect = Json::array();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The line is put together from raw bytes around the bad ones and sent as base64. Apart
        // from those bytes it is a valid event with an empty id.
        const QByteArray line = R"({"id":"","method":"message","data":{"type":"loaded","data":")" + cases[i].second
            + R"("},"code":0})";
        onConnect.push_back({{"lineBase64", line.toBase64().toStdString()}});
        onConnect.push_back({{"event", {{"type", "loaded"}, {"data", "after " + std::to_string(i)}}}});
    }
    useScenario({{"onConnect", onConnect}});
    startCore();
    auto dropped = [&] {
        return std::count_if(logs.begin(), logs.end(), [](const auto& entry) {
            return entry.first == LogLevel::debug && entry.second.contains(QStringLiteral("core line dropped"));
        });
    };
    // One debug entry per bad line, four in all; reaching the count means every one has been
    // handled.
    ASSERT_TRUE(processEventsUntil([&] { return dropped() == std::ssize(cases); }));
    EXPECT_FALSE(runTask(service->getIsInit()));  // the next call answers
    EXPECT_EQ(service->workerDecodeCount(), 1u);  // the long line, decoded on a worker
    std::vector<QString> loaded;
    for (const RecordedEvent& e : events.events) {
        if (e.type == CoreEventType::loaded)
            loaded.push_back(e.text);
    }
    // The exact list shows two things at once: no bad line came through as an event, and the good
    // events kept their order.
    EXPECT_EQ(loaded, (std::vector<QString>{QStringLiteral("after 0"), QStringLiteral("after 1"),
                                            QStringLiteral("after 2"), QStringLiteral("after 3")}));
}

TEST_F(CoreBridgeTest, AClosedSocketEndsTheWaitingCallsAtOnce)
{
    useScenario({{"methods",
                  {{"getIsInit", {{"reply", false}}},
                   {"getTraffic", {{"reply", false}}},
                   // A large answer just before the core exits is still read.
                   {"getExternalProvider", {{"padTo", 200000}, {"data", "last"}, {"then", {{{"exit", 0}}}}}}}}});
    startCore();
    // Two calls that never get a reply are left open, so that the exit after the third call's
    // answer finds them waiting.
    auto first = launch(service->getIsInit());
    auto second = launch(service->getTraffic(false));
    EXPECT_EQ(runTask(service->getExternalProvider({})), QStringLiteral("last"));
    // No time passes: nothing can answer once the socket is closed.
    ASSERT_TRUE(processEventsUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(*first->value);
    EXPECT_EQ(*second->value, QString());
    EXPECT_FALSE(service->isConnected());
    ASSERT_TRUE(processEventsUntil([&] { return events.has(CoreEventType::crash, QStringLiteral("socket done")); }));
    // A later call waits for a new connection, not on the closed one.
    auto later = launch(service->getIsInit());
    // The full ten seconds apply again: still open at 9999 ms, ended at 10000 ms with the same log
    // entry as when no core was ever there.
    clock.advance(9999ms);
    EXPECT_FALSE(later->done);
    clock.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return later->done; }));
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("Invoke pre getIsInit timeout")));
}

// No core process outlives the shutdown: neither the current one, nor one
// still stopping after a restart, nor one that ignores SIGTERM.
TEST_F(CoreBridgeTest, ShutdownReturnsOnceNoCoreProcessIsLeft)
{
    // Signal 0 delivers nothing and only asks whether the process id exists, which is still so for
    // a zombie. errno is cleared first because a successful call does not set it.
    auto gone = [](qint64 pid) {
        errno = 0;
        return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;  // reaped, not even a zombie
    };
    startCore();
    const qint64 first = *service->coreProcessId();
    // Starts again without a shutdown, so the first process may still be stopping when
    // shutdownCore is called. Both ids are kept to check each of them afterwards.
    runTask(service->startCoreService());
    const qint64 second = *service->coreProcessId();
    ASSERT_NE(first, second);
    EXPECT_TRUE(runTask(service->shutdownCore()));
    EXPECT_EQ(service->liveProcessCount(), 0u);
    EXPECT_TRUE(gone(first));
    EXPECT_TRUE(gone(second));

    // Not yet connected, so no closed socket ends it either.
    useScenario({{"ignoreSigterm", true}, {"onStart", {{{"waitMs", 60000}}}}});
    makeService();
    auto start = launch(service->startCoreService());
    // Records accumulate over the whole test: two starts came from the cores above, and the third
    // shows that the stubborn one is running.
    ASSERT_TRUE(processEventsUntil([&] { return recordsOf("start").size() == 3; }));
    const qint64 stubborn = *service->coreProcessId();
    auto shutdown = launch(service->shutdownCore());
    ASSERT_TRUE(processEventsUntil([&] { return !recordsOf("signal").empty(); }));
    EXPECT_FALSE(shutdown->done);
    clock.advance(2s);  // killGrace: SIGKILL
    // The shutdown may finish only after the forced kill, and the start that was still waiting
    // must end too instead of hanging.
    ASSERT_TRUE(processEventsUntil([&] { return shutdown->done && start->done; }));
    EXPECT_EQ(service->liveProcessCount(), 0u);
    EXPECT_TRUE(gone(stubborn));
}

}  // namespace
}  // namespace corvanta::test

namespace corvanta::test {
namespace {

TEST_F(CoreBridgeTest, EndsTheWaitsWhenBindingFailsItsRetries)
{
    core::CoreServiceOptions options;
    // The folders do not exist, so each attempt to bind fails in the same way and the retries
    // cannot succeed.
    options.socketPath = dir.filePath(QStringLiteral("no/such/dir/core.sock"));
    options.corePath = QStringLiteral(TESSAVO_CORE_PATH);
    // The service is built here without the fixture's helper, so it needs the test's dispatcher
    // for its pauses to follow the clock that is moved below.
    options.dispatcher = &dispatcher;
    auto failing = std::make_unique<core::CoreService>(options);
    auto start = launch(failing->startCoreService());
    // At 400 ms the retries are still going on; at 600 ms the last pause is over and the start
    // gives up with an error.
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_FALSE(start->done);
    clock.advance(std::chrono::milliseconds(200));  // after the third pause
    ASSERT_TRUE(processEventsUntil([&] { return start->done; }));
    EXPECT_TRUE(start->error != nullptr);
    EXPECT_TRUE(logged(base::LogLevel::error, QStringLiteral("core socket bind failed: retry error")));
    // Shutting down must also work when no socket was ever bound and no core was started.
    EXPECT_TRUE(runTask(failing->shutdownCore()));
}

}  // namespace
}  // namespace corvanta::test
