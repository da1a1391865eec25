/*
 * Runs delay tests one at a time or many in a window. testOne() resolves a name, stores a 0,
 * awaits the answer and stores it through the StoreDelay it was given: straight into the delay map
 * for a single proxy, or into the pending list of a TestWindow for many. The window moves on by
 * calls of pump(), from its owner, from a timer and from each test that ends, and completes done,
 * which testProxiesDelay() awaits. Counters, flags and the test slot have no lock, so all of this
 * must stay on one thread.
 */
#include "views/proxies/latency_test.h"

#include <unordered_set>

#include "base/coro.h"
#include "base/stack_trace.h"
#include "core/compute_groups.h"
#include "core/core_controller.h"
#include "l10n/localized_messages.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "views/home/node_sheet_status.h"
#include "window/app_controller.h"

namespace corvanta::views {

namespace {

// One slot for the whole process. Setting an empty function brings back the test by the
// controller's core.
DelayTest& delayTestSlot()
{
    static DelayTest test;
    return test;
}

QCoro::Task<core::Delay> runDelayTest(QString testUrl, QString proxyName)
{
    if (const DelayTest& test = delayTestSlot()) {
        auto task = test(testUrl, proxyName);
        core::Delay d = co_await task;
        co_return d;
    }
    auto task = window::appController().core().testDelay(testUrl, proxyName);
    core::Delay d = co_await task;
    co_return d;
}

using StoreDelay = std::function<void(const core::Delay&)>;

QCoro::Task<> testOne(rx::Container& container, QString proxyName, std::optional<QString> testUrl, StoreDelay store)
{
    const auto profile = readCurrentProfile(container);
    const core::SelectedMap selected = profile ? profile->selectedMap : core::SelectedMap{};
    // Once per proxy of a run: the groups (thousands of proxies) are not copied.
    const core::SelectedProxyState state = container.inspect(
        storage::groupsProvider,
        [&](const std::vector<core::Group>& groups) { return core::resolveSelectedProxy(proxyName, groups, selected); });
    // A name that resolves to no proxy ends quietly, before anything is stored for it.
    if (state.proxyName.isEmpty())
        co_return;
    // The URL found with the resolved proxy wins. The caller's testUrl counts only when that one
    // is missing or blank.
    QString url = state.testUrl ? state.testUrl->trimmed() : QString();
    if (url.isEmpty())
        url = readGroupTestUrl(container, testUrl);
    store(core::Delay{state.proxyName, url, 0});
    auto task = runDelayTest(url, state.proxyName);
    const core::Delay result = co_await task;
    store(result);
}

// The window of a test run: starts tests while fewer than the batch size
// run, and completes once the last running one ended after everything was
// started or an error stopped the starts.
class TestWindow : public std::enable_shared_from_this<TestWindow> {
public:
    TestWindow(rx::Container& c, std::vector<QString> names, std::optional<QString> url)
        : container_(c), names_(std::move(names)), url_(std::move(url))
    {
    }

    void pump()
    {
        // A test can end without ever waiting, for example when its name resolves to nothing, and
        // then calls pump() from inside start(). That inner call is turned away here, and the
        // outer loop sees the freed place by itself.
        if (pumping_)
            return;
        pumping_ = true;
        // A few starts per turn of the event loop: each one writes the delay
        // map, and a burst of answers must not turn into a burst of writes.
        int startedNow = 0;
        // With 250 names and slow answers, the first call starts 10 and each further turn 10 more
        // until 100 run. From then on a test that ends makes room for the next.
        while (!error_ && running_ < latencyBatchSize && next_ < names_.size() && startedNow < startsPerTurn) {
            ++running_;
            ++startedNow;
            start(names_[next_++]);
        }
        pumping_ = false;
        // After an error the names left over no longer matter, but the tests still running do, so
        // the run ends only at zero. An empty list of names passes here on the first call.
        if (running_ == 0 && (error_ || next_ == names_.size())) {
            // The last results are stored before the run ends.
            flush();
            if (error_)
                done.setException(error_);
            else
                done.set({});
            return;
        }
        // Reached with places and names left over because of the limit on starts. With a full
        // window no timer is needed, since the next test to end calls pump(). again_ keeps it to
        // one waiting timer.
        if (!error_ && running_ < latencyBatchSize && next_ < names_.size() && !again_) {
            again_ = true;
            // A weak pointer, so that a waiting timer does not keep the window alive.
            std::weak_ptr<TestWindow> weak = weak_from_this();
            base::scheduler().singleShot(std::chrono::milliseconds(0), [weak] {
                if (auto self = weak.lock()) {
                    self->again_ = false;
                    self->pump();
                }
            });
        }
    }

    // The delays of a turn of the event loop go into the map together: each
    // store copies the whole map, and a burst of answers arrives in one turn.
    void store(const core::Delay& delay)
    {
        // Appended in order, so when a 0 and its answer fall into the same batch, the answer comes
        // later in it.
        pending_.push_back(delay);
        if (flushArmed_)
            return;
        flushArmed_ = true;
        std::weak_ptr<TestWindow> weak = weak_from_this();
        base::scheduler().singleShot(std::chrono::milliseconds(0), [weak] {
            if (auto self = weak.lock())
                self->flush();
        });
    }

    void flush()
    {
        // pump() also flushes directly, while a timer may still be waiting. That timer then finds
        // the list empty and writes nothing.
        flushArmed_ = false;
        if (pending_.empty())
            return;
        std::vector<core::Delay> batch = std::move(pending_);
        pending_.clear();
        container_.notifier(storage::delayDataSourceProvider).updateDelays(batch);
    }

    base::Completion<void> done;

private:
    void start(const QString& name)
    {
        auto self = shared_from_this();
        // The lambda captures nothing on purpose of lifetime: parameters are copied into the
        // coroutine's frame and last across the wait, while captures would go with the temporary
        // lambda at the end of the statement. w keeps the window alive as long as the test runs.
        [](std::shared_ptr<TestWindow> w, QString n) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                std::weak_ptr<TestWindow> weak = w;
                StoreDelay store = [weak](const core::Delay& d) {
                    if (auto self = weak.lock())
                        self->store(d);
                };
                auto task = testOne(w->container_, n, w->url_, std::move(store));
                co_await task;
            } catch (...) {
                failure = std::current_exception();
            }
            // Only the first failure is kept for the caller; later ones are dropped.
            if (failure && !w->error_)
                w->error_ = failure;
            // Lowered before pump(), which reads it to see whether a place is free or the run is
            // over.
            --w->running_;
            w->pump();
        }(self, name);
    }

    rx::Container& container_;
    std::vector<QString> names_;
    std::optional<QString> url_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    std::exception_ptr error_;
    bool pumping_ = false;
    bool again_ = false;
    bool flushArmed_ = false;
    std::vector<core::Delay> pending_;
    static constexpr int startsPerTurn = 10;
};

}  // namespace

void bumpProxiesSortNum(rx::Container& container)
{
    container.set(storage::sortNumProvider, container.read(storage::sortNumProvider) + 1);
}

QString readGroupTestUrl(rx::Container& container, const std::optional<QString>& testUrl)
{
    return container.read(storage::realTestUrlProvider(testUrl));
}

std::vector<core::Group> readGroups(rx::Container& container) { return container.read(storage::groupsProvider); }

std::optional<core::Profile> readCurrentProfile(rx::Container& container)
{
    return container.read(storage::currentProfileProvider);
}

std::optional<QString> readCurrentGroupName(rx::Container& container)
{
    const auto profile = readCurrentProfile(container);
    return profile ? profile->currentGroupName : std::nullopt;
}

std::vector<core::Group> readCurrentGroups(rx::Container& container)
{
    return container.read(storage::currentGroupsStateProvider).value;
}

void setDelayTest(DelayTest test) { delayTestSlot() = std::move(test); }

QCoro::Task<> testOneProxyDelay(rx::Container& container, QString proxyName, std::optional<QString> testUrl)
{
    // The container is held by address across the wait and must outlive the task.
    rx::Container* c = &container;
    StoreDelay store = [c](const core::Delay& d) { c->notifier(storage::delayDataSourceProvider).updateDelay(d); };
    auto task = testOne(container, std::move(proxyName), std::move(testUrl), std::move(store));
    co_await task;
}

QCoro::Task<> testProxiesDelay(rx::Container& container, std::vector<core::Proxy> proxies,
                               std::optional<QString> testUrl)
{
    std::vector<QString> names;
    std::unordered_set<QString> seen;
    for (const core::Proxy& p : proxies) {
        // Keeps the order of first appearance: A, B, A becomes A, B. Names are compared as given,
        // so two that lead to the same node are both tested.
        if (seen.insert(p.name).second)
            names.push_back(p.name);
    }
    auto window = std::make_shared<TestWindow>(container, std::move(names), std::move(testUrl));
    window->pump();
    auto waiting = window->done.wait();
    // A failed run throws here, which skips the raising of the counter below. The local window
    // pointer keeps the run's object alive until then.
    co_await waiting;
    bumpProxiesSortNum(container);
}

QCoro::Task<> testProxyDelay(rx::Container& container, QString proxyName, std::optional<QString> testUrl)
{
    auto task = testOneProxyDelay(container, std::move(proxyName), std::move(testUrl));
    co_await task;
}

QCoro::Task<> startNodeCardLatencyTest(rx::Container& container, QPointer<QObject> card,
                                       std::shared_ptr<NodeSheetNotifiers> sheet)
{
    const l10n::LocalizedMessages texts;
    // card and sheet are parameters of the coroutine and live in its frame, so the references hold
    // across the waits. card is checked at each write, because it can be destroyed during the
    // test.
    auto write = [&card, &sheet](std::optional<NodeSheetStatus> status) {
        if (card)
            sheet->status.set(std::move(status));
    };
    if (card)
        sheet->isTesting.set(true);
    const std::vector<core::Group> groups = readCurrentGroups(container);
    if (!groups.empty()) {
        const std::optional<QString> name = readCurrentGroupName(container);
        const core::Group* named = name ? core::findGroupByName(groups, *name) : nullptr;
        // Points into groups, a local copy that stays in place during the wait even if the
        // provider's list changes. A current name that is not listed falls back to the first
        // group.
        const core::Group* group = named ? named : &groups.front();
        write(NodeSheetStatus{texts.testingNodeLatency(), NodeSheetStatus::inProgress});
        if (!group->all.empty()) {
            std::exception_ptr failure;
            try {
                auto task = testProxiesDelay(container, group->all, group->testUrl);
                co_await task;
            } catch (...) {
                // The failure becomes the sheet's error status and goes no further, so isTesting
                // is still reset below.
                failure = std::current_exception();
            }
            if (failure)
                write(NodeSheetStatus{QStringLiteral("延迟测试失败: ") + base::whatOf(failure), NodeSheetStatus::error});
            else
                write(NodeSheetStatus{texts.nodeTestCompleted(), NodeSheetStatus::success});
        }
    }
    if (card)
        sheet->isTesting.set(false);
}

}  // namespace corvanta::views
