// Pieces of the bridge that need no core process, and how large requests
// leave for the stand-in core.

#include <algorithm>

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "base/record_json.h"
#include "core/compute_groups.h"
#include "core/config_scramble.h"
#include "core/core_event_dispatcher.h"
#include "core/core_json.h"
#include "core/core_line_reader.h"
#include "core/core_service.h"
#include "core/retry_with_delay.h"
#include "core_fixture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::test {
namespace {

using namespace std::chrono_literals;
using base::Json;
using namespace corvanta::core;

// One reader takes all chunks of a case, so its state has to survive from chunk to chunk. Text
// without a terminator is held back: "par" and "tial" together give no line.
TEST(CoreLineReader, CutsAtEveryTerminatorAcrossChunks)
{
    struct Case {
        std::vector<QByteArray> chunks;
        std::vector<QByteArray> lines;
    };
    const Case cases[] = {
        {{"a\nb\n"}, {"a", "b"}},
        {{"a\r\nb\r\n"}, {"a", "b"}},
        {{"a\r", "\nb\n"}, {"a", "b"}},     // CR ends one chunk, its LF starts the next
        {{"a\rb\r"}, {"a", "b"}},
        {{"a\n\nb\n"}, {"a", "", "b"}},     // an empty line stays a line (and is dropped later)
        {{"ca\xc3", "\xa9\n"}, {"ca\xc3\xa9"}},  // a character split across chunks
        {{"par", "tial"}, {}},
        {{"a\r", "", "\nb\n"}, {"a", "b"}},  // an empty chunk between CR and LF
        {{"x\rlo", "ng", "-line\n"}, {"x", "long-line"}},
    };
    for (const Case& c : cases) {
        CoreLineReader reader;
        std::vector<QByteArray> lines;
        // With "a\r" and then "\nb\n", the CR already ends the line "a", and the LF that opens the
        // next chunk must be swallowed; taken as a terminator of its own it would add an empty
        // line between "a" and "b".
        for (const QByteArray& chunk : c.chunks) {
            for (QByteArray& line : reader.feed(chunk))
                lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.chunks.front().toStdString();
    }
}

TEST(CoreLineReader, KeepsALongLineInPiecesUntilJoined)
{
    CoreLineReader reader;
    EXPECT_TRUE(reader.feedLines(" \t{\"a\"").empty());
    EXPECT_TRUE(reader.feedLines(":1}").empty());
    std::vector<CoreLine> lines = reader.feedLines("  \r\n   \n");
    ASSERT_EQ(lines.size(), 2u);
    // Six bytes from the first feed, three from the second and two blanks from the third make 11.
    // The CR LF is not counted, the outer blanks are; trimming two from each end leaves 7.
    EXPECT_EQ(lines[0].size, 11);
    EXPECT_EQ(lines[0].joined(), " \t{\"a\":1}  ");
    EXPECT_EQ(lines[0].trimmedSize(), lines[0].joined().trimmed().size());
    EXPECT_EQ(lines[1].trimmedSize(), 0);  // blanks only
    EXPECT_EQ(CoreLine{}.joined(), QByteArray());
}

// Lengths are counted in UTF-16 units, as QString does, though the input is UTF-8: two bytes for
// the accented letter and three for the Chinese character each give 1, while the four-byte
// character gives 2.
TEST(CoreLineReader, CountsUtf16Units)
{
    EXPECT_EQ(utf16Length("abc"), 3);
    EXPECT_EQ(utf16Length("caf\xc3\xa9"), 4);
    EXPECT_EQ(utf16Length("\xe4\xb8\xad"), 1);
    EXPECT_EQ(utf16Length("\xf0\x9f\x98\x80"), 2);  // a surrogate pair
}

TEST(CoreJson, ReadsLikeTheOrderedJsonReader)
{
    std::string big = "{";
    for (int i = 0; i < 40; ++i)
        big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // After the 40 keys k0 to k39, k3 comes once more with a text instead of a number, so both
    // readers have to agree on which value and which position a repeated key gets in a large
    // object.
    big += "\"k3\":\"again\"}";
    for (const std::string& text : {std::string(R"({"b":1,"a":[1,2.0,"x",null,true,{"c":{}}],"b":2})"), big,
                                   std::string("[]"), std::string("\"caf\u00e9\"")}) {
        EXPECT_EQ(parseCoreJson(text), Json::parse(text)) << text;
        EXPECT_EQ(parseCoreJson(text).dump(), Json::parse(text).dump()) << text;  // same key order
    }
    // In turn: an unclosed object, a missing colon, a trailing comma, a byte that is not valid
    // UTF-8, and empty input. Each has to throw rather than give a partial value.
    for (const char* bad : {"{", "{\"a\" 1}", "[1,]", "\"\xff\"", ""})
        EXPECT_THROW(parseCoreJson(bad), base::JsonError) << bad;
}

// A core line is outside input like any other: the same depth cap.
TEST(CoreJson, NestingPastTheCapIsRefused)
{
    // Puts all openings before all closings: two levels of brackets give "[[]]". With the object
    // form the innermost key has no value, so that text is not valid JSON at all.
    const auto nested = [](int levels, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        for (int i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    // The depth error has to come on the way down, before the parser meets the missing value in
    // the middle of the object text or the missing end of the last one. Otherwise an ordinary
    // syntax error, or an exhausted stack, would come first.
    for (const std::string& text : {nested(100000, "[", "]"), nested(100000, R"({"a":)", "}"),
                                    nested(base::maxJsonDepth + 1, "[", "]"), std::string(100000, '[')})
        EXPECT_THROW(parseCoreJson(text), base::JsonDepthError) << text.size();
    // The outer object is one level itself, so maxJsonDepth - 1 arrays inside it reach the cap
    // exactly and must still be read.
    const std::string atCap = R"({"data":)" + nested(base::maxJsonDepth - 1, "[", "]") + "}";
    EXPECT_EQ(parseCoreJson(atCap), base::parseJson(atCap));
}

TEST(ConfigScramble, IsBase64ThroughTheSharedAlphabet)
{
    EXPECT_EQ(scrambleConfigText(""), "");
    // One, two and three bytes cover the three base64 endings: two padding signs, one, and none.
    // Length and padding must match plain base64, since only the alphabet differs.
    for (const std::string text : {"a", "ab", "abc", "mixed-port: 7890\nname: \"\u4e2d\"\n"}) {
        const std::string stored = scrambleConfigText(text);
        const std::string plain = QByteArray::fromStdString(text).toBase64().toStdString();
        EXPECT_EQ(stored.size(), plain.size());
        EXPECT_EQ(stored.back() == '=', plain.back() == '=');
        EXPECT_EQ(unscrambleConfigText(stored), text);
    }
    EXPECT_NE(scrambleConfigText("mixed-port: 7890\n"), QByteArray("mixed-port: 7890\n").toBase64().toStdString());
    // Text that was never scrambled is reported with an exception instead of being decoded into
    // something else.
    EXPECT_THROW(unscrambleConfigText("mixed-port: 1"), ConfigScrambleError);
}

TEST(RequestId, IsMethodHashMicrosecondsAndEightLetters)
{
    VirtualClock clock;
    const QString id = generateRequestId(ActionMethod::getProxies);
    const auto match = QRegularExpression(QStringLiteral("^getProxies#([0-9]+)[a-z]{8}$")).match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    // The digits can be compared exactly because virtual time does not move between making the id
    // and reading the clock.
    EXPECT_EQ(match.captured(1).toLongLong(), clock.nowMs() * 1000);
}

TEST(RetryWithDelay, RunsUntilTheResultIsGoodOrFailsAfterTheLastPause)
{
    VirtualClock clock;
    int runs = 0;
    // Returns 1, 2, 3 and so on, so a result also tells which run produced it. The lambda is a
    // named local that outlives the coroutines using its reference to runs.
    auto task = [&runs]() -> QCoro::Task<int> { co_return ++runs; };
    int early = 0;
    // The predicate says when to try again: the first result, 1, is below 2 and leads to a pause,
    // and the second, 2, ends the loop. The first run happens at once, before the clock moves.
    [](auto t, int& out) -> QCoro::Task<> { out = co_await retryWithDelay(t, [](int r) { return r < 2; }); }(task, early);
    EXPECT_EQ(runs, 1);
    clock.advance(200ms);
    EXPECT_EQ(early, 2);

    runs = 0;
    bool failed = false;
    auto state = std::make_shared<bool>(false);
    [](auto t, bool& f, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            co_await retryWithDelay(t, [](int) { return true; }, 3, 200ms);
        } catch (const RetryError& e) {
            f = std::string(e.what()) == "retry error";
        }
        *done = true;
    }(task, failed, state);
    // Runs fall at 0, 200 and 400 ms. The error comes only at 600 ms, when the pause after the
    // third run is over.
    clock.advance(400ms);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(*state);  // the third run is followed by a pause too
    clock.advance(200ms);
    EXPECT_TRUE(*state);
    EXPECT_TRUE(failed);
}

// ---- computeGroups ----

Json proxy(const char* type) { return {{"type", type}}; }

// Enters each object under its name in the map and appends the name to the list. The order of the
// entries is therefore the order of the computed groups, which the tests rely on when they index
// the result.
ComputeGroupsState stateOf(std::vector<std::pair<const char*, Json>> entries, ProxiesSortType sort = ProxiesSortType::none)
{
    ComputeGroupsState state;
    for (auto& [name, object] : entries) {
        object["name"] = name;
        state.proxiesData.proxies.set(QString::fromUtf8(name), object);
        state.proxiesData.all.push_back(QString::fromUtf8(name));
    }
    state.sortType = sort;
    return state;
}

std::vector<QString> memberNames(const Group& group)
{
    std::vector<QString> names;
    for (const Proxy& p : group.all)
        names.push_back(p.name);
    return names;
}

Json group(const char* type, std::vector<std::string> members, Json extra = Json::object())
{
    Json g = {{"type", type}, {"all", members}};
    // Applied last, so a key in extra replaces a type or all set above.
    g.update(extra);
    return g;
}

void setDelay(ComputeGroupsState& s, const char* url, const char* name, int value)
{
    s.delayMap[QString::fromUtf8(url)].set(QString::fromUtf8(name), value);
}

TEST(ComputeGroups, KeepsOnlyGroupsAndDropsUnknownMembers)
{
    EXPECT_TRUE(computeGroups(stateOf({{"a", proxy("ss")}, {"DIRECT", proxy("Direct")}})).empty());
    EXPECT_TRUE(computeGroups(ComputeGroupsState{}).empty());
    auto s = stateOf({{"a", proxy("ss")}, {"G", group("Selector", {"a", "gone"})}});
    // A name can be missing on either side: "gone" is a member without an entry in the map, and
    // this one is listed in all without an entry. Both are skipped without an error.
    s.proxiesData.all.push_back(QStringLiteral("not in the map"));
    const auto groups = computeGroups(s);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(memberNames(groups[0]), std::vector<QString>{QStringLiteral("a")});
    EXPECT_EQ(groups[0].icon, QString());
}

TEST(ComputeGroups, SortsByNameByCharacterCode)
{
    auto s = stateOf({{"a", proxy("ss")}, {"B", proxy("ss")}, {"G", group("Selector", {"a", "B"})}},
                     ProxiesSortType::name);
    // The code of "B" is 66 and that of "a" is 97, so the capital comes first; an order that
    // ignores case would turn them around.
    EXPECT_EQ(memberNames(computeGroups(s)[0]), (std::vector<QString>{QStringLiteral("B"), QStringLiteral("a")}));
}

TEST(ComputeGroups, SortsByDelayClassThenValue)
{
    auto s = stateOf({{"p120", proxy("ss")}, {"p0", proxy("ss")}, {"pFail", proxy("ss")}, {"p35", proxy("ss")},
                      {"untested", proxy("ss")},
                      {"G", group("Selector", {"p120", "p0", "pFail", "p35", "untested"})}},
                     ProxiesSortType::delay);
    // The delays below are stored under the URL without blanks, so they are found only if the
    // default URL is trimmed before the lookup.
    s.defaultTestUrl = QStringLiteral(" http://t ");
    setDelay(s, "http://t", "p120", 120);
    setDelay(s, "http://t", "p0", 0);
    setDelay(s, "http://t", "pFail", -1);
    setDelay(s, "http://t", "p35", 35);
    const auto names = memberNames(computeGroups(s)[0]);
    ASSERT_EQ(names.size(), 5u);
    // Measured delays come first in rising order, 35 before 120, and the failed -1 comes last.
    // That leaves p0 and untested for places 2 and 3; their order between themselves is not pinned
    // here.
    EXPECT_EQ(names[0], QStringLiteral("p35"));
    EXPECT_EQ(names[1], QStringLiteral("p120"));
    EXPECT_EQ(names[4], QStringLiteral("pFail"));
}

TEST(ComputeGroups, ResolvesNestedSelectionsWithTheirTestUrl)
{
    // Inner selector: keyed by the stored selection B under its own URL.
    // Auto (URL test): keyed by its reported now, whatever the selection.
    auto s = stateOf({{"A", proxy("ss")}, {"B", proxy("ss")}, {"C", proxy("ss")},
                      {"Inner", group("Selector", {"A", "B"}, {{"now", "A"}, {"testUrl", "http://inner"}})},
                      {"Auto", group("URLTest", {"A", "C"}, {{"now", "C"}})},
                      {"Outer", group("Selector", {"Inner", "Auto", "A"}, {{"testUrl", "http://outer"}})}},
                     ProxiesSortType::delay);
    // Inner reports A as its now, so the stored B has to win for a selector. Auto gets a stored A
    // that has to lose against its reported C.
    s.selectedMap.set(QStringLiteral("Inner"), QStringLiteral("B"));
    s.selectedMap.set(QStringLiteral("Auto"), QStringLiteral("A"));
    setDelay(s, "http://inner", "B", 10);
    setDelay(s, "http://outer", "A", 50);
    setDelay(s, "http://outer", "C", 30);
    const auto groups = computeGroups(s);
    // Inner counts as B under its own URL, 10. Auto has no URL of its own and counts as C under
    // the URL of Outer, 30. The plain proxy A has 50 there.
    EXPECT_EQ(memberNames(groups[2]),
              (std::vector<QString>{QStringLiteral("Inner"), QStringLiteral("Auto"), QStringLiteral("A")}));
    const auto resolved = resolveSelectedProxy(QStringLiteral("Inner"), groups, s.selectedMap);
    EXPECT_EQ(resolved.proxyName, QStringLiteral("B"));
    EXPECT_EQ(resolved.testUrl, QStringLiteral("http://inner"));
}

TEST(ComputeGroups, StopsAtASelectionCycle)
{
    auto s = stateOf({{"A", group("Selector", {"B"})}, {"B", group("Selector", {"A"})},
                      {"G", group("Selector", {"A", "B"})}},
                     ProxiesSortType::delay);
    s.selectedMap.set(QStringLiteral("A"), QStringLiteral("B"));
    s.selectedMap.set(QStringLiteral("B"), QStringLiteral("A"));
    const auto groups = computeGroups(s);  // returns instead of looping
    ASSERT_EQ(groups.size(), 3u);
    // From A the selections lead to B and back to A, where the lookup ends with A as its answer.
    EXPECT_EQ(resolveSelectedProxy(QStringLiteral("A"), groups, s.selectedMap).proxyName, QStringLiteral("A"));
}

// A lookup that would point into a list about to be destroyed.
template <typename List>
concept GroupLookupAccepts = requires(List&& list) { findGroupByName(std::forward<List>(list), QString()); };

TEST(ComputeGroups, FindGroupByNameGivesTheFirstOfTheName)
{
    std::vector<Group> groups(3);
    groups[0].name = QStringLiteral("A");
    groups[1].name = QStringLiteral("B");
    groups[2].name = QStringLiteral("A");
    // The result points into the caller's list, so it is valid only while that list lives and its
    // elements stay in place. Names are compared with case, and no match gives nullptr.
    EXPECT_EQ(findGroupByName(groups, QStringLiteral("A")), &groups[0]);
    EXPECT_EQ(findGroupByName(groups, QStringLiteral("B")), &groups[1]);
    EXPECT_EQ(findGroupByName(groups, QStringLiteral("a")), nullptr);
    const std::vector<Group> none;
    EXPECT_EQ(findGroupByName(none, QStringLiteral("A")), nullptr);
    // Checked at compile time: a list that stays alive is accepted, while passing a temporary must
    // not compile.
    static_assert(GroupLookupAccepts<const std::vector<Group>&>);
    static_assert(!GroupLookupAccepts<std::vector<Group>>, "a temporary list is refused");
}

// ---- events ----

struct Recorder : CoreEventListener {
    std::function<void(const Log&)> onLogHook;
    std::vector<QString> seen;
    void onLog(const Log& log) override
    {
        // Recorded before the hook runs, so a listener whose hook throws has still noted the
        // event.
        seen.push_back(log.payload);
        if (onLogHook)
            onLogHook(log);
    }
    void onCrash(const QString& message) override { seen.push_back(message); }
};

CoreEvent logEvent(const char* payload, const char* level = "info")
{
    return {CoreEventType::log, {{"LogLevel", level}, {"Payload", payload}}};
}

TEST(CoreEventDispatcher, DeliversToEveryListenerAfterTheEmittingStep)
{
    CoreEventDispatcher dispatcher;
    // The two difficult listeners are registered ahead of last: neither an exception nor a removal
    // in the middle of a delivery may keep the event from those that follow.
    Recorder thrower, leaver, last;
    thrower.onLogHook = [](const Log&) { throw std::runtime_error("listener failed"); };
    leaver.onLogHook = [&](const Log&) { dispatcher.removeListener(&leaver); };
    for (Recorder* r : {&thrower, &leaver, &last})
        dispatcher.addListener(r);

    dispatcher.emitCoreEvent(logEvent("one"));
    EXPECT_TRUE(last.seen.empty());  // asynchronous
    dispatcher.emitCoreEvent(logEvent("bad level", "warn"));   // dropped
    dispatcher.emitCoreEvent({CoreEventType::crash, Json(12)});  // not a text: dropped
    dispatcher.emitCoreEvent(logEvent("two"));
    // Delivery waits for the event loop, so the test has to run it. Only two of the four events
    // arrive, in the order they were emitted.
    ASSERT_TRUE(processEventsUntil([&] { return last.seen.size() == 2; }));
    EXPECT_EQ(last.seen, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(thrower.seen.size(), 2u);
    EXPECT_EQ(leaver.seen, std::vector<QString>{QStringLiteral("one")});
    // The recorders are locals, so those still registered are taken out before they are destroyed;
    // leaver has already removed itself.
    dispatcher.removeListener(&thrower);
    dispatcher.removeListener(&last);
}

// ---- reported records ----

TEST(ReportedRecords, ReadTheCoreShapes)
{
    VirtualClock clock;
    const Log log = base::fromJson<Log>(Json{{"LogLevel", "warning"}, {"dateTime", "1999-01-01 00:00:00"}});
    EXPECT_EQ(log.logLevel, LogLevel::warning);
    EXPECT_EQ(log.payload, QString());
    // The time in the record is ignored and the time of reading is used. The virtual clock stands
    // still, so both calls to logTimeNow agree.
    EXPECT_EQ(log.dateTime, logTimeNow());
    EXPECT_THROW(base::fromJson<Log>(Json{{"LogLevel", "warn"}}), std::exception);

    // A fraction is cut off, not rounded: 120.7 becomes 120. A missing value stays absent instead
    // of turning into 0.
    EXPECT_EQ(base::fromJson<Delay>(Json{{"name", "a"}, {"url", "u"}, {"value", 120.7}}).value, 120);
    EXPECT_EQ(base::fromJson<Delay>(Json{{"name", "a"}, {"url", "u"}}).value, std::nullopt);

    Json tracker = {{"id", "1"}, {"start", "2024-05-01T10:00:00Z"}, {"chains", {"p"}}, {"rule", "MATCH"},
                    {"rulePayload", ""}, {"metadata", {{"dnsMode", "fake-ip"}, {"sourcePort", "443"}}}};
    const TrackerInfo info = base::fromJson<TrackerInfo>(tracker);
    EXPECT_EQ(info.downloadSpeed, std::nullopt);
    EXPECT_EQ(info.metadata.dnsMode, DnsMode::fakeIp);
    EXPECT_EQ(base::toJson(info.metadata).at("dnsMode"), "fake-ip");
    // The port has to be a text; the same port as a number makes the whole record fail.
    tracker["metadata"]["sourcePort"] = 443;
    EXPECT_THROW(base::fromJson<TrackerInfo>(tracker), std::exception);

    const Json provider = {{"name", "p"}, {"type", "Proxy"}, {"count", 2}, {"vehicle-type", "HTTP"},
                           {"update-at", "2024-05-01T10:00:00Z"}, {"subscription-info", {{"Upload", 5}}}};
    const auto read = base::fromJson<ExternalProvider>(provider);
    ASSERT_TRUE(read.subscriptionInfo.has_value());
    EXPECT_EQ(read.subscriptionInfo->upload, 5);
    // Inside a subscription that is present, a missing count reads as 0.
    EXPECT_EQ(read.subscriptionInfo->download, 0);

    const Group g = base::fromJson<Group>(Json{{"type", "Fallback"}, {"name", "g"}});
    EXPECT_TRUE(g.all.empty());
    EXPECT_EQ(g.icon, QString());
    // A group without all reads as an empty list, but proxies data without its proxies map is
    // refused.
    EXPECT_THROW(base::fromJson<ProxiesData>(Json{{"all", Json::array()}}), std::exception);
}

// ---- large requests ----

// A profile of exactly size bytes that reads as {a: 1}.
QByteArray profileOfSize(qsizetype size)
{
    // The first line is the whole content; the rest is a YAML comment that fills up the size. The
    // frame takes 7 bytes, the smallest size allowed: 8 gives one x between the # and the final
    // newline.
    QByteArray text = "a: 1\n#";
    text += QByteArray(size - text.size() - 1, 'x');
    text += '\n';
    return text;
}

class CoreRequestTest : public CoreFixture {};

TEST_F(CoreRequestTest, AreEncodedOnAWorkerAndLeaveInTheOrderOfTheCalls)
{
    startCore();
    // One byte below the limit is still encoded without the worker, while exactly
    // largeRequestBytes goes to it, so the limit itself counts as large.
    const auto small = runTask(service->getConfigBytes(profileOfSize(largeRequestBytes - 1)));
    ASSERT_TRUE(small.has_value() && small->isSuccess());
    EXPECT_EQ(*small->data, (Json{{"a", 1}}));
    EXPECT_EQ(service->workerEncodeCount(), 0u);

    const QByteArray bytes = profileOfSize(largeRequestBytes);
    auto large = launch(service->getConfigBytes(bytes));
    auto valid = launch(service->validateConfigBytes(bytes));
    // A small request that needs no worker, made while two large ones are still being encoded. It
    // must not overtake them, which the recorded order below confirms.
    auto quick = launch(service->getIsInit());
    EXPECT_EQ(service->pendingRequestCount(), 4u);  // registered before the lines are built
    ASSERT_TRUE(processEventsUntil([&] { return large->done && valid->done && quick->done; }));
    EXPECT_EQ(service->workerEncodeCount(), 2u);
    ASSERT_TRUE(large->value->has_value() && (*large->value)->isSuccess());
    EXPECT_EQ(*(*large->value)->data, (Json{{"a", 1}}));
    EXPECT_EQ(*valid->value, QString());

    std::vector<Json> requests;
    for (const Json& r : records()) {
        if (r.value("type", "") == "request")
            requests.push_back(r.at("request"));
    }
    // The first entry is the small profile from above, so the three launched calls are found at 1,
    // 2 and 3.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].at("method"), "getConfigBytes");
    EXPECT_EQ(requests[2].at("method"), "validateConfigBytes");
    EXPECT_EQ(requests[3].at("method"), "getIsInit");
    for (int i : {1, 2}) {
        EXPECT_EQ(requests[i].at("data"), bytes.toBase64().toStdString());
        EXPECT_TRUE(requests[i].at("id").get<std::string>().starts_with(requests[i].at("method").get<std::string>() + "#"));
    }
}

// Bytes are encoded a slice at a time: the pieces join into one base64 text,
// padding only at its end.
TEST_F(CoreRequestTest, BytesOfSeveralSlicesGoAsOneBase64Text)
{
    startCore();
    // None of the sizes is a multiple of three: 8 leaves two bytes over and ends in one padding
    // sign, 393217 and 327682 leave one and end in two. A slice cut off a three-byte boundary
    // would put padding inside the text.
    for (const qsizetype size : {qsizetype(1), qsizetype(2 * 3 * 64 * 1024 + 1), qsizetype(5 * 64 * 1024 + 2)}) {
        // Size 1 is raised to 8 because profileOfSize cannot build anything shorter than its
        // frame.
        const QByteArray bytes = profileOfSize(std::max<qsizetype>(size, 8));
        EXPECT_EQ(runTask(service->validateConfigBytes(bytes)), QString());
        const std::vector<Json> seen = records();
        // Searched from the end, since the record file still holds the requests of the earlier
        // rounds. The records are kept in a named vector because the iterator found here points
        // into it.
        const auto last = std::find_if(seen.rbegin(), seen.rend(), [](const Json& r) {
            return r.value("type", "") == "request" && r.at("request").at("method") == "validateConfigBytes";
        });
        ASSERT_NE(last, seen.rend());
        EXPECT_EQ(last->at("request").at("data"), bytes.toBase64().toStdString()) << size;
    }
}

}  // namespace
}  // namespace corvanta::test
