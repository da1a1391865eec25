/*
 * Exercises the reactive node library against small graphs of nodes. The nodes are shared
 * constants that describe how a value is made, while the values live in the rx::Container each
 * test builds, so a write to counter in one test does not reach the next. Run counts and gates are
 * plain globals outside any container, so tests that use them reset them by hand. Async runs stop
 * at a gate, and a test opens gates by index, in the order the runs started. Disposal tests create
 * a VirtualClock first and advance it by 0ms to let pending disposals happen.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QObject>

#include "base/fixed_list.h"
#include "base/rx.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta::base;
using corvanta::test::VirtualClock;

namespace {

struct Traffic {
    int up = 0;
    int down = 0;
    bool operator==(const Traffic&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// ---- nodes shared by the tests ----

const rx::State<int> counter{"counter", 0};
const rx::State<Point> point{"point", Point{}};
const rx::State<bool> realTun{"realTun", false, rx::autoDispose};

// Counts runs of bottom across all containers, so a test zeroes it just before the step it
// measures.
int diamondRuns = 0;
// left and right react differently to counter so that a half-updated bottom would show. Going from
// 0 to 2 takes bottom from 1 + 0 to 3 + 20; a mix of old and new would give 3 or 21.
const rx::Derived<int> left{"left", [](rx::Ref& ref) { return ref.watch(counter) + 1; }};
const rx::Derived<int> right{"right", [](rx::Ref& ref) { return ref.watch(counter) * 10; }};
const rx::Derived<int> bottom{"bottom", [](rx::Ref& ref) {
                                  ++diamondRuns;
                                  return ref.watch(left) + ref.watch(right);
                              }};

int xRuns = 0;
// The dependency is on the projected x, not on the whole point, so a write that leaves x equal
// does not run this again.
const rx::Derived<int> onlyX{"onlyX", [](rx::Ref& ref) {
                                 ++xRuns;
                                 return ref.select(point, [](const Point& p) { return p.x; }) * 2;
                             }};

const rx::StateFamily<QString, bool> isUpdating{"isUpdatingProvider", [](const QString&) { return false; },
                                                rx::autoDispose};
const rx::StateFamily<QString, std::set<int>> selectedItems{
    "selectedItemsProvider", [](const QString&) { return std::set<int>{}; }, rx::autoDispose};
// Several arguments travel as one tuple, which is the key of the member. The watched counter is
// added to the number, so {"a", 1} gives "a1" while counter is 0.
const rx::DerivedFamily<std::tuple<QString, int>, QString> labelled{
    "labelled", [](rx::Ref& ref, const std::tuple<QString, int>& a) {
        return std::get<0>(a) + QString::number(std::get<1>(a) + ref.watch(counter));
    }};

// Auto-disposed itself and watching an auto-disposed node: while tunShown is alive it keeps
// realTun alive, and once it goes realTun can go too.
const rx::Derived<bool> tunShown{"tunShown", [](rx::Ref& ref) { return ref.watch(realTun); }, rx::autoDispose};

// A cycle: a -> b -> a.
extern const rx::Derived<int> cycleB;
// Naming cycleB before its definition works because the lambda uses it when a read runs the
// computation, by which time both constants exist.
const rx::Derived<int> cycleA{"cycleA", [](rx::Ref& ref) { return ref.watch(cycleB) + 1; }};
const rx::Derived<int> cycleB{"cycleB", [](rx::Ref& ref) { return ref.watch(cycleA) + 1; }};

// Notifier whose build watches another node (rebuilt when it changes).
class ListNotifier : public rx::Notifier<std::vector<int>> {
public:
    // Returns as many sevens as counter says. Watching counter makes a change of it run build
    // again, which replaces whatever push had added.
    std::vector<int> build(rx::Ref& ref) override
    {
        ++builds;
        return std::vector<int>(static_cast<std::size_t>(ref.watch(counter)), 7);
    }
    // Works on a copy and hands the whole list to setState, so the node's own notification rule
    // decides whether listeners hear of it.
    void push(int v)
    {
        auto next = state();
        next.push_back(v);
        setState(next);
    }
    // Static because the container creates the notifier objects; a test has no instance of its own
    // to ask.
    static inline int builds = 0;
};
const rx::NotifierNode<ListNotifier> listNode{"listNode"};
// Same notifier class as listNode, but an equal list counts as no change here.
const rx::NotifierNode<ListNotifier> elementWiseList{"elementWiseList", rx::elementWise};

class FakeList : public ListNotifier {
public:
    // Neither watches counter nor touches builds, so the value 42 can come from nowhere but the
    // override.
    std::vector<int> build(rx::Ref&) override { return {42}; }
};

// ---- async: each run waits for a gate the test opens ----

std::vector<Completion<int>> gates;

// Stores a copy of the gate before suspending, so the test can reach it as soon as the run has
// started. Copies share one state: setting the one in gates resumes the coroutine waiting on the
// local one. The index in gates is therefore the start order of the runs.
QCoro::Task<int> waitGate()
{
    Completion<int> gate;
    gates.push_back(gate);
    auto awaiter = gate.wait();
    co_return co_await awaiter;
}

// counter is read before the wait, so the result belongs to the counter value the run started
// with: counter 2 and gate value 1 give 201. The Ref is taken by value because the coroutine's
// frame must still own it after suspending.
const rx::Async<int> remote{"remote", [](rx::Ref ref) -> QCoro::Task<int> {
                                const int base = ref.watch(counter);
                                const int got = co_await waitGate();
                                co_return base * 100 + got;
                            }};
int remoteAutoDisposed = 0;
const rx::Async<int> remoteAuto{"remoteAuto", [](rx::Ref ref) -> QCoro::Task<int> {
                                    // Registered before the wait, so disposal during loading is
                                    // counted as well.
                                    ref.onDispose([] { ++remoteAutoDisposed; });
                                    co_return co_await waitGate();
                                },
                                rx::autoDispose};
// Waits for the data of remote rather than watching its loading states. With counter 0, gate value
// 4 and add 3 the result is 0 * 100 + 4 + 3 = 7.
const rx::AsyncFamily<int, int> plusRemote{"plusRemote", [](rx::Ref ref, int add) -> QCoro::Task<int> {
                                               const int v = co_await ref.watchAsync(remote);
                                               co_return v + add;
                                           }};

class Loader : public rx::AsyncNotifier<std::vector<int>> {
public:
    // The gate value becomes the length of a list of ones: opening with 2 yields {1, 1}.
    QCoro::Task<std::vector<int>> build(rx::Ref) override
    {
        const int n = co_await waitGate();
        co_return std::vector<int>(static_cast<std::size_t>(n), 1);
    }
};
const rx::AsyncNotifierNode<Loader> loader{"loader", rx::elementWise};

// Empties the global gate list on both ends, so index 0 is the first run of the current test.
// Tests declare it ahead of the container, which is therefore destroyed before the gates are
// dropped.
struct Gates {
    Gates() { gates.clear(); }
    ~Gates() { gates.clear(); }
    // The waiting run continues inside this call, which is why tests check results on the next
    // line without turning an event loop. at() throws if no run with that index has started.
    void open(std::size_t i, int v) { gates.at(i).set(v); }
    // The exception's text is what errorText() later reports.
    void fail(std::size_t i) { gates.at(i).setException(std::make_exception_ptr(std::runtime_error("offline"))); }
};

}  // namespace

// ---- notification policies ----

namespace {
// Seeds the first value, so storing it cannot count as a change, then listens without an immediate
// call and writes the second. The result is 1 if the node's rule sees a change and 0 if not. T is
// deduced from the node alone when the values are braced lists, which lets callers write {1, 2}.
template <typename T>
int notificationsFor(const rx::State<T>& node, T first, T second)
{
    rx::Container c{rx::seed(node, first)};
    int calls = 0;
    auto sub = c.listen(node, [&](const T&) { ++calls; });
    c.set(node, second);
    return calls;
}

const rx::State<Traffic> trafficNode{"traffic", Traffic{}};
const rx::State<std::vector<int>> listState{"list", std::vector<int>{}};
// Same type as listState with another rule: writing {1, 2} over {1, 2} notifies on listState and
// stays quiet here.
const rx::State<std::vector<int>> listByValue{"listByValue", std::vector<int>{}, rx::byValue};
const rx::State<std::map<QString, int>> mapState{"map", std::map<QString, int>{}};
const rx::State<std::optional<int>> optionalState{"optional", std::optional<int>{}};
const rx::State<QString> textState{"text", QString()};
const rx::State<std::shared_ptr<const int>> sharedState{"shared", std::shared_ptr<const int>{}};
const rx::State<FixedList<int>> fixedState{"fixed", [] { return FixedList<int>(3); }};
// The element-wise rule looks through the AsyncValue at the list inside, so going from loading to
// data with an equal list is not a change.
const rx::State<rx::AsyncValue<std::vector<int>>> asyncElementWise{
    "asyncElementWise", rx::AsyncValue<std::vector<int>>{}, rx::elementWise};
}  // namespace

// By default records, numbers, text and optionals compare by value, whereas a newly written vector
// or map notifies even if its contents are equal. Shared pointers and FixedList handles compare by
// identity, so a copy with equal contents is a change.
TEST(RxPolicy, TellsListenersOnlyOfChangesByTheNodesRule)
{
    auto one = std::make_shared<const int>(1);
    FixedList<int> fixed(3, {1, 2});
    using AV = rx::AsyncValue<std::vector<int>>;
    struct Case {
        const char* what;
        int calls;
        int expected;
    };
    // Each count is taken while the array is filled, in a container of its own, so the cases
    // cannot influence one another.
    const Case cases[] = {
        {"equal record", notificationsFor(trafficNode, Traffic{1, 2}, Traffic{1, 2}), 0},
        {"different record", notificationsFor(trafficNode, Traffic{1, 2}, Traffic{1, 3}), 1},
        {"equal number", notificationsFor(counter, 5, 5), 0},
        {"equal text", notificationsFor(textState, QStringLiteral("a"), QStringLiteral("a")), 0},
        {"none to none", notificationsFor(optionalState, std::optional<int>{}, std::optional<int>{}), 0},
        {"new list, equal elements", notificationsFor(listState, {1, 2}, {1, 2}), 1},
        {"new map, equal pairs", notificationsFor(mapState, {{"a", 1}}, {{"a", 1}}), 1},
        {"list by value, equal", notificationsFor(listByValue, {1, 2}, {1, 2}), 0},
        {"same shared object", notificationsFor(sharedState, one, one), 0},
        {"equal shared value, new object", notificationsFor(sharedState, one, std::make_shared<const int>(1)), 1},
        {"same FixedList handle", notificationsFor(fixedState, fixed, fixed), 0},
        {"copied FixedList", notificationsFor(fixedState, fixed, copyFixedList(fixed)), 1},
        {"element-wise: loading to data, equal list",
         notificationsFor(asyncElementWise, AV::loading(std::vector<int>{1}), AV::data({1})), 0},
        {"element-wise: longer list", notificationsFor(asyncElementWise, AV::data({1}), AV::data({1, 2})), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.calls, c.expected) << c.what;
}

TEST(RxPolicy, ElementWiseNotifierIgnoresAnEqualList)
{
    rx::Container c{rx::seed(elementWiseList, std::vector<int>{1, 2})};
    int calls = 0;
    auto sub = c.listen(elementWiseList, [&](const std::vector<int>&) { ++calls; });
    // Replacing {1, 2} by an equal list is silent; the push below makes it {1, 2, 3} and gives the
    // first call.
    c.notifier(elementWiseList).setState({1, 2});
    EXPECT_EQ(calls, 0);
    c.notifier(elementWiseList).push(3);
    EXPECT_EQ(calls, 1);
}

// ---- derived nodes ----

TEST(RxDerived, ProjectionIgnoresOtherFields)
{
    rx::Container c;
    xRuns = 0;
    std::vector<int> seen;
    // The final true delivers the current value at once, which accounts for the first run and for
    // the 0 in seen.
    auto sub = c.listen(onlyX, [&](const int& v) { seen.push_back(v); }, true);
    // The comma expression assigns to the local copy and then returns that copy as the new state.
    c.update(point, [](Point p) { return p.y = 5, p; });
    EXPECT_EQ(xRuns, 1) << "a change of y must not recompute";
    c.update(point, [](Point p) { return p.x = 2, p; });
    EXPECT_EQ(seen, (std::vector<int>{0, 4}));
    EXPECT_EQ(xRuns, 2);
}

TEST(RxDerived, DiamondRecomputesOnceWithSettledInputs)
{
    rx::Container c;
    std::vector<std::pair<std::optional<int>, int>> seen;
    auto sub = c.listen(bottom, [&](const std::optional<int>& prev, const int& next) { seen.emplace_back(prev, next); });
    // listen has already computed bottom once to have a value to compare with, so the count is
    // cleared after it and not before.
    diamondRuns = 0;
    c.set(counter, 2);
    EXPECT_EQ(diamondRuns, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 1);         // 0 + 1 + 0
    EXPECT_EQ(seen[0].second, 3 + 20);   // never a mix of old and new inputs
}

// Computing cycleA asks for cycleB, which asks for cycleA while that is still being computed. The
// message lists the path from the first node back to itself.
TEST(RxDerived, CycleIsReportedWithTheNamesOnIt)
{
    rx::Container c;
    try {
        c.read(cycleA);
        FAIL() << "no cycle reported";
    } catch (const rx::CycleError& e) {
        EXPECT_STREQ(e.what(), "rx: dependency cycle: cycleA -> cycleB -> cycleA");
    }
}

TEST(RxDerived, WritingFromAComputationIsRefused)
{
    static const rx::Derived<int> writer{"writer", [](rx::Ref& ref) {
                                             // The write throws inside the computation and the
                                             // error comes out of read. counter keeps its 0, so
                                             // the refused write leaves no trace.
                                             ref.container().set(counter, 1);
                                             return 0;
                                         }};
    rx::Container c;
    EXPECT_THROW(c.read(writer), std::logic_error);
    EXPECT_EQ(c.read(counter), 0);
}

// ---- listeners ----

TEST(RxListen, OrderAndQueuedWriteFromAListener)
{
    rx::Container c;
    std::vector<QString> log;
    // The handle has to be kept, since a subscription ends with it. The test for v == 1 stops the
    // listener from writing again when it hears of 2.
    auto a = c.listen(counter, [&](const int& v) {
        log.push_back(QStringLiteral("a%1").arg(v));
        if (v == 1) {
            // The value is stored at once, so the read below gives 2, but telling listeners of it
            // waits until the current round is over. left is then computed from 2 and reports 3 a
            // single time, as the second round finds it unchanged.
            c.set(counter, 2);
            log.push_back(QStringLiteral("a reads %1").arg(c.read(counter)));
        }
    });
    auto b = c.listen(counter, [&](const int& v) { log.push_back(QStringLiteral("b%1").arg(v)); });
    auto d = c.listen(left, [&](const int& v) { log.push_back(QStringLiteral("left%1").arg(v)); });
    c.set(counter, 1);
    log.push_back(QStringLiteral("returned"));
    // b still hears of 1 after a's write, left (not told yet) sees the write;
    // the write's own round follows before set returns.
    const std::vector<QString> expected{"a1", "a reads 2", "b1", "left3", "a2", "b2", "returned"};
    EXPECT_EQ(log, expected);
}

TEST(RxListen, FireImmediatelyAndClose)
{
    rx::Container c{rx::seed(counter, 4)};
    std::vector<std::pair<std::optional<int>, int>> seen;
    // An immediate call has no earlier value, so its prev is empty; the later call carries 4 as
    // prev.
    auto sub = c.listen(counter, [&](const std::optional<int>& prev, const int& next) { seen.emplace_back(prev, next); },
                        true);
    c.set(counter, 5);
    sub.close();
    c.set(counter, 6);
    const std::vector<std::pair<std::optional<int>, int>> expected{{std::nullopt, 4}, {4, 5}};
    EXPECT_EQ(seen, expected);
}

TEST(RxListen, BindEndsWithTheObject)
{
    rx::Container c;
    int calls = 0;
    // Held as a raw pointer so the test can end its life halfway. A binding that outlived it would
    // raise calls to 3 on the last write.
    auto* owner = new QObject;
    c.bind(owner, counter, [&](const int&) { ++calls; });
    EXPECT_EQ(calls, 1);  // the current value at once
    c.set(counter, 1);
    delete owner;
    c.set(counter, 2);
    EXPECT_EQ(calls, 2);
}

TEST(RxListen, ThrowingListenerDoesNotStopTheOthers)
{
    rx::Container c;
    int calls = 0;
    // Registered first, so b being called shows that the round went on after the exception, and
    // that set did not pass it to its caller.
    auto a = c.listen(counter, [](const int&) { throw std::runtime_error("boom"); });
    auto b = c.listen(counter, [&](const int&) { ++calls; });
    c.set(counter, 1);
    EXPECT_EQ(calls, 1);
}

// ---- families ----

TEST(RxFamily, MembersAreSharedPerKeyAndIndependentAcrossKeys)
{
    rx::Container c;
    // name() is the family's name shared by its members, while text() adds the argument, with
    // tuple parts separated by a comma.
    auto member = isUpdating(QStringLiteral("profile_12"));
    EXPECT_EQ(member.name(), QStringLiteral("isUpdatingProvider"));
    EXPECT_EQ(member.text(), QStringLiteral("isUpdatingProvider(profile_12)"));
    EXPECT_EQ(labelled({QStringLiteral("HK 01"), 2}).text(), QStringLiteral("labelled(HK 01, 2)"));

    // Calling the family again with an equal key yields the same member, so the write and read
    // below meet although each builds its own handle. The listener keeps this auto-disposed member
    // in use.
    auto sub = c.listen(selectedItems(QStringLiteral("rules")), [](const std::set<int>&) {});
    c.set(selectedItems(QStringLiteral("rules")), std::set<int>{1, 2});
    EXPECT_EQ(c.read(selectedItems(QStringLiteral("rules"))), (std::set<int>{1, 2}));
    EXPECT_TRUE(c.read(selectedItems(QStringLiteral("scripts"))).empty());
    EXPECT_EQ(c.read(labelled({QStringLiteral("a"), 1})), QStringLiteral("a1"));
}

TEST(RxFamily, NotifierMembersGetTheirArgument)
{
    struct Flag : rx::Notifier<QString> {
        // The family passes its key to the constructor, so build can use it without being given
        // it.
        explicit Flag(int tag) : tag(tag) {}
        QString build(rx::Ref&) override { return QString::number(tag); }
        int tag;
    };
    static const rx::NotifierFamily<int, Flag> flags{"flags"};
    rx::Container c;
    EXPECT_EQ(c.read(flags(3)), QStringLiteral("3"));
    // Changes member 3 alone; member 4 still gets its value from build.
    c.notifier(flags(3)).setState(QStringLiteral("x"));
    EXPECT_EQ(c.read(flags(3)), QStringLiteral("x"));
    EXPECT_EQ(c.read(flags(4)), QStringLiteral("4"));
}

// ---- seeds, overrides, notifiers ----

TEST(RxNotifier, SeedSkipsBuildAndOverrideSwapsTheNotifier)
{
    ListNotifier::builds = 0;
    // The seed stands in for the result of build, which is why builds remains 0 after the read.
    rx::Container seeded{rx::seed(listNode, std::vector<int>{9})};
    EXPECT_EQ(seeded.read(listNode), std::vector<int>{9});
    EXPECT_EQ(ListNotifier::builds, 0);

    // The override supplies a factory, so the container creates and owns the notifier. FakeList
    // derives from ListNotifier because the node is typed to it.
    rx::Container faked{rx::overrideWith(listNode, [] { return std::make_unique<FakeList>(); })};
    EXPECT_EQ(faked.read(listNode), std::vector<int>{42});

    // Two seeds for one node are rejected when the container is constructed. The extra parentheses
    // keep the macro from splitting the braces at the comma.
    EXPECT_THROW((rx::Container{rx::seed(counter, 1), rx::seed(counter, 2)}), std::logic_error);
}

TEST(RxNotifier, BuildReRunsWhenItsInputChanges)
{
    rx::Container c;
    // Asking for the notifier builds its state first: counter is 0, so push starts from an empty
    // list.
    c.notifier(listNode).push(1);
    EXPECT_EQ(c.read(listNode), std::vector<int>{1});
    c.set(counter, 2);  // the build watched counter: the state starts over
    EXPECT_EQ(c.read(listNode), (std::vector<int>{7, 7}));
}

TEST(RxNotifier, ThrowingBuilderLeavesStateUnchanged)
{
    rx::Container c{rx::seed(counter, 3)};
    // The exception leaves the updater before there is a new value to store. The explicit return
    // type is needed because a body that just throws would be deduced as void.
    EXPECT_THROW(c.update(counter, [](int) -> int { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_EQ(c.read(counter), 3);
}

// ---- auto-dispose ----

TEST(RxAutoDispose, UnwatchedNodeStartsAgainFromItsSeed)
{
    VirtualClock clock;
    rx::Container c{rx::seed(realTun, true)};
    auto sub = c.listen(tunShown, [](const bool&) {});
    c.set(realTun, false);
    EXPECT_FALSE(c.read(realTun));
    // Disposal is put off to the next turn, and advancing by zero runs that turn. realTun has no
    // listener of its own but survives, as tunShown still watches it.
    clock.advance(0ms);
    EXPECT_TRUE(c.exists(realTun)) << "a dependant keeps it";
    sub.close();
    EXPECT_TRUE(c.exists(realTun)) << "dropped on the next turn, not at once";
    // One turn is enough for both: dropping tunShown releases realTun, which goes in the same
    // advance.
    clock.advance(0ms);
    EXPECT_FALSE(c.exists(tunShown));
    EXPECT_FALSE(c.exists(realTun));
    EXPECT_TRUE(c.read(realTun)) << "the seed again, not the last value";
}

TEST(RxAutoDispose, KeepAliveNodesStay)
{
    VirtualClock clock;
    rx::Container c;
    // counter is not marked auto-dispose, so a value written without any listener outlasts the
    // turn.
    c.set(counter, 8);
    clock.advance(0ms);
    EXPECT_EQ(c.read(counter), 8);
}

// ---- async ----

TEST(RxAsync, LoadsKeepsPreviousDataAndDropsAStaleResult)
{
    Gates g;
    rx::Container c;
    std::vector<rx::AsyncValue<int>> seen;
    // The immediate call starts the first run and delivers its loading state, so seen is never
    // empty when back() is used.
    auto sub = c.listen(remote, [&](const rx::AsyncValue<int>& v) { seen.push_back(v); }, true);
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_TRUE(seen.back().isLoading());
    g.open(0, 5);
    EXPECT_EQ(seen.back(), rx::AsyncValue<int>::data(5));

    c.set(counter, 1);  // run 2
    EXPECT_TRUE(seen.back().isRefreshing());
    EXPECT_EQ(seen.back().value(), 5);
    c.set(counter, 2);  // run 3; run 2 is stale now
    ASSERT_EQ(gates.size(), 3u);
    // Run 2 would give 1 * 100 + 9 = 109, but counter has moved on to 2, so its answer must not
    // replace the state of run 3.
    g.open(1, 9);
    EXPECT_TRUE(seen.back().isLoading()) << "the stale result of run 2 is dropped";
    g.open(2, 1);
    EXPECT_EQ(seen.back(), rx::AsyncValue<int>::data(201));

    // Starts the fourth run, whose gate has index 3.
    c.set(counter, 3);
    g.fail(3);
    EXPECT_TRUE(seen.back().hasError());
    EXPECT_EQ(seen.back().value(), 201) << "an error keeps the previous data";
    EXPECT_EQ(seen.back().errorText(), QStringLiteral("offline"));
}

TEST(RxAsync, WatchAsyncAwaitsTheDataAndReadAsyncToo)
{
    Gates g;
    rx::Container c;
    bool done = false;
    int result = 0;
    // A coroutine lambda must not capture here: the lambda object dies at the end of the statement
    // while the coroutine is still suspended. References passed as parameters are kept in its
    // frame, and the variables they name outlive the wait.
    [](rx::Container& c, bool& done, int& result) -> QCoro::Task<> {
        result = co_await c.readAsync(plusRemote(3));
        done = true;
    }(c, done, result);
    EXPECT_FALSE(done);
    ASSERT_EQ(gates.size(), 1u);
    g.open(0, 4);
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(gates.size(), 1u) << "the data arriving does not restart the dependant";
}

TEST(RxAsync, ElementWiseNotifierStaysQuietFromLoadingToAnEqualList)
{
    Gates g;
    rx::Container c;
    int calls = 0;
    auto sub = c.listen(loader, [&](const rx::AsyncValue<std::vector<int>>&) { ++calls; });
    g.open(0, 2);
    EXPECT_EQ(calls, 1);
    // Goes to loading and back to data with the same {1, 1}; under the element-wise rule neither
    // step is a change, so calls stays at 1.
    c.notifier(loader).setState(rx::AsyncValue<std::vector<int>>::loading(std::vector<int>{1, 1}));
    c.notifier(loader).setData({1, 1});
    EXPECT_EQ(calls, 1);
    c.notifier(loader).setData({1});
    EXPECT_EQ(calls, 2);
}

TEST(RxAsync, DisposedWhileLoadingDropsTheResult)
{
    VirtualClock clock;
    Gates g;
    rx::Container c;
    {
        // The subscription ends with this block, leaving the run waiting at gate 0 and the node
        // due for disposal on the next turn.
        auto sub = c.listen(remoteAuto, [](const rx::AsyncValue<int>&) {});
    }
    remoteAutoDisposed = 0;
    clock.advance(0ms);
    EXPECT_FALSE(c.exists(remoteAuto));
    EXPECT_EQ(remoteAutoDisposed, 1);
    g.open(0, 1);  // nothing to deliver to; must not crash
    // Reading creates the node anew and starts another run, which waits at gate 1.
    EXPECT_TRUE(c.read(remoteAuto).isLoading()) << "a fresh start";
    g.open(1, 2);
}

TEST(RxAsync, DependantAwaitingARestartedInputGetsTheNewResult)
{
    Gates g;
    rx::Container c;
    std::optional<int> result;
    [](rx::Container& c, std::optional<int>& result) -> QCoro::Task<> {
        result = co_await c.readAsync(plusRemote(3));
    }(c, result);
    c.set(counter, 1);  // remote starts over while plusRemote waits for it
    ASSERT_EQ(gates.size(), 2u);
    g.open(1, 4);
    // The waiting caller is not cut off by the restart: it gets the second run's answer, computed
    // with counter 1, which makes 107.
    EXPECT_EQ(result, 1 * 100 + 4 + 3);
    g.open(0, 9);  // the first run's late answer changes nothing
    EXPECT_EQ(c.read(plusRemote(3)), rx::AsyncValue<int>::data(107));

    // With a listener attached, the next change of counter starts a new run at once, so gate 2
    // exists when it is failed.
    auto sub = c.listen(plusRemote(3), [](const rx::AsyncValue<int>&) {});
    c.set(counter, 2);
    g.fail(2);  // the awaited input fails: so does the dependant, keeping its data
    const auto failed = c.read(plusRemote(3));
    EXPECT_EQ(failed.errorText(), QStringLiteral("offline"));
    EXPECT_EQ(failed.value(), 107);
}

// ---- dependencies that come and go, failures ----

namespace {
const rx::State<bool> useLeft{"useLeft", true};
const rx::State<int> other{"other", 100, rx::autoDispose};
int switchRuns = 0;
// Just the branch taken is watched, so the dependencies are those of the latest run and can change
// from run to run.
const rx::Derived<int> switching{"switching", [](rx::Ref& ref) {
                                     ++switchRuns;
                                     return ref.watch(useLeft) ? ref.watch(counter) : ref.watch(other);
                                 }};
// counter is watched before the throw, so a failed run still depends on it and a later change can
// bring the node back.
const rx::Derived<int> failing{"failing", [](rx::Ref& ref) {
                                   const int v = ref.watch(counter);
                                   if (v < 0)
                                       throw std::runtime_error("negative");
                                   return v;
                               }};
}  // namespace

TEST(RxDerived, DroppedDependencyNoLongerRecomputesAndIsReleased)
{
    VirtualClock clock;
    // Seeded false so that the first run takes the other branch and gives 100; setting useLeft to
    // true then swaps other for counter.
    rx::Container c{rx::seed(useLeft, false)};
    auto sub = c.listen(switching, [](const int&) {});
    EXPECT_EQ(c.read(switching), 100);
    c.set(useLeft, true);
    switchRuns = 0;
    c.set(other, 5);
    EXPECT_EQ(switchRuns, 0);
    clock.advance(0ms);
    EXPECT_FALSE(c.exists(other)) << "nothing watches it any more";
}

TEST(RxDerived, FailureRethrowsOnReadAndRecovers)
{
    rx::Container c{rx::seed(counter, -1)};
    std::vector<int> seen;
    EXPECT_THROW(c.read(failing), std::runtime_error);
    // Listening to a node in a failed state does not throw. The listener hears of 2 and 3, while
    // the failure at -5 is not delivered to it.
    auto sub = c.listen(failing, [&](const int& v) { seen.push_back(v); });
    c.set(counter, 2);
    c.set(counter, -5);
    c.set(counter, 3);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(c.read(failing), 3);
}

TEST(RxAsync, UnobservedRunWhoseInputMovedOnIsDropped)
{
    Gates g;
    rx::Container c;
    EXPECT_TRUE(c.read(remote).isLoading());
    // With no listener, the change merely leaves remote out of date; no second run starts until
    // the next read.
    c.set(counter, 1);  // nobody pulls remote now
    g.open(0, 5);       // an answer computed from counter 0
    // The late 5 was computed with counter 0 and is not kept even as previous data: the state is
    // plain loading. This read starts the second run, which gives 1 * 100 + 5.
    EXPECT_EQ(c.read(remote), rx::AsyncValue<int>::loading()) << "read starts over instead";
    ASSERT_EQ(gates.size(), 2u);
    g.open(1, 5);
    EXPECT_EQ(c.read(remote), rx::AsyncValue<int>::data(105));
}

TEST(RxAsync, StreamFamilyPushesLaterResults)
{
    // A live query per key: the first result ends the build, later ones are pushed.
    struct Stream : rx::AsyncNotifier<int> {
        explicit Stream(int key) : key(key) {}
        QCoro::Task<int> build(rx::Ref) override
        {
            const int first = co_await waitGate();
            co_return first + key;
        }
        int key;
    };
    static const rx::AsyncNotifierFamily<int, Stream> streams{"streams", rx::autoDispose};
    Gates g;
    rx::Container c;
    std::vector<int> seen;
    auto sub = c.listen(streams(10), [&](const rx::AsyncValue<int>& v) {
        // States without data are skipped, as value() would be empty and must not be dereferenced.
        if (v.hasData())
            seen.push_back(*v.value());
    });
    g.open(0, 1);
    // setData stores the value as given, without adding the key: the build gave 1 + 10 = 11, and
    // this gives 12.
    c.notifier(streams(10)).setData(12);
    EXPECT_EQ(seen, (std::vector<int>{11, 12}));
    EXPECT_EQ(streams(10).text(), QStringLiteral("streams(10)"));
}

TEST(RxAsync, DestroyingTheContainerFailsWhoeverAwaits)
{
    Gates g;
    // Lives outside the block because the coroutine writes to it while the container is being
    // destroyed.
    std::optional<QString> failure;
    {
        rx::Container c;
        [](rx::Container& c, std::optional<QString>& failure) -> QCoro::Task<> {
            try {
                co_await c.readAsync(remote);
            } catch (const rx::DisposedError& e) {
                failure = QString::fromUtf8(e.what());
            }
        }(c, failure);
        EXPECT_FALSE(failure);
    }
    EXPECT_EQ(failure, QStringLiteral("rx: the container was destroyed"));
    g.open(0, 1);  // the orphaned run ends quietly
}

TEST(RxDerived, InvalidateRecomputesAListenedNodeAtOnce)
{
    // Static so that the lambda of the static node can use it without a capture.
    static int runs = 0;
    static const rx::Derived<int> counted{"counted", [](rx::Ref&) { return ++runs; }};
    rx::Container c;
    runs = 0;
    auto sub = c.listen(counted, [](const int&) {});
    EXPECT_EQ(runs, 1);
    // Nothing that counted depends on has changed; the listener is what makes the recomputation
    // happen now.
    c.invalidate(counted);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(c.read(counted), 2);
}
