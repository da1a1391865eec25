/*
 * Keeps a graph of computed elements up to date. Each element knows the sources it read, with the
 * version seen, and the dependants that read it. A write or an invalidation only marks elements
 * downstream; update later walks upstream and recomputes where a source really changed. Work runs
 * inside an Op, and when the outermost one closes, settle updates the listened elements, delivers
 * to their listeners and then runs the deferred callbacks. Auto-dispose elements that nobody
 * observes are queued and removed from a zero-delay timer.
 */
#include "base/rx.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "base/log.h"
#include "base/scheduler.h"

namespace corvanta::base::rx {

namespace detail {

// Rethrowing is the way to reach the message, so error must not be null. Whatever is not a
// std::exception keeps the "unknown error" text.
void logFailure(const QString& what, std::exception_ptr error)
{
    QString reason = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
    }
    appLog(QStringLiteral("rx: %1 failed: %2").arg(what, reason), LogLevel::warning);
}

// Called once the source's version differs from the stored one. A reader of the whole value is
// then affected at once; a reader through selectors only if at least one selected part differs.
bool Edge::changed(const ElementBase& current) const
{
    if (whole)
        return true;
    return std::any_of(selectors.begin(), selectors.end(),
                       [&](const std::unique_ptr<SelectorBase>& s) { return !s->unchanged(current); });
}

struct Graph::Impl {
    // Holds the owning pointers. Sources and dependants refer to each other by raw pointer, so an
    // element has to be unlinked before it is dropped here.
    std::unordered_map<NodeKey, std::shared_ptr<ElementBase>, NodeKeyHash> elements;
    std::unordered_map<NodeKey, std::shared_ptr<const OverrideBase>, NodeKeyHash> overrides;
    std::vector<std::shared_ptr<ElementBase>> pending;  // listened elements of the next round
    std::vector<std::function<void()>> deferred;
    // Weak, so that waiting for disposal does not keep an element alive.
    std::vector<std::weak_ptr<ElementBase>> disposeQueue;
    std::vector<ElementBase*> computing;  // the computations in progress, outermost first
    // Scratch space of markDownstream, which leaves it empty; kept here so its memory is reused.
    std::vector<ElementBase*> markStack;
    // The disposal timer holds this weakly and does nothing once the graph is gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    TimerHandle disposeTimer;
    std::uint64_t runCounter = 0;
    // Number of open Ops; settle runs when it falls back to zero.
    int depth = 0;
    bool settling = false;
    bool dying = false;
};

Graph::Graph(Container& o) : owner(o), impl_(std::make_unique<Impl>()) {}

// From here on dying makes a new Op throw, so a disposer that tries to use the graph ends as a log
// line from runDisposers.
Graph::~Graph()
{
    impl_->dying = true;
    impl_->disposeTimer.cancel();
    std::vector<std::function<void(std::exception_ptr)>> fails;
    // The map is emptied before the disposers run, so a lookup from one of them finds nothing and
    // cannot disturb the loop.
    auto all = std::move(impl_->elements);
    impl_->elements.clear();
    for (auto& [key, e] : all) {
        e->disposed = true;
        if (auto f = e->takeWaiters())
            fails.push_back(std::move(f));
        runDisposers(*e);
    }
    impl_->pending.clear();
    impl_->deferred.clear();
    all.clear();
    // Awaiting coroutines learn of it last, when nothing of the graph is left to touch.
    auto error = std::make_exception_ptr(DisposedError("rx: the container was destroyed"));
    for (auto& f : fails)
        f(error);
}

// Throws before counting: the destructor of an object whose constructor threw does not run, so
// depth stays balanced.
Graph::Op::Op(Graph& g) : graph_(g)
{
    if (g.impl_->dying)
        throw std::logic_error("rx: the container is being destroyed");
    ++g.impl_->depth;
}

// Several writes under one outer Op are settled together, when that Op ends.
Graph::Op::~Op()
{
    if (--graph_.impl_->depth == 0)
        graph_.settle();
}

ElementBase* Graph::find(const NodeKey& key) const
{
    auto it = impl_->elements.find(key);
    return it == impl_->elements.end() ? nullptr : it->second.get();
}

// The key must not be present yet: emplace would keep the old entry, and the returned reference
// would not belong to the map.
ElementBase& Graph::insert(std::shared_ptr<ElementBase> element)
{
    ElementBase& e = *element;
    impl_->elements.emplace(e.key, std::move(element));
    queueDispose(e);  // a bare read leaves it unobserved
    return e;
}

const OverrideBase* Graph::overrideFor(const NodeKey& key) const
{
    if (impl_->overrides.empty())
        return nullptr;
    auto it = impl_->overrides.find(key);
    return it == impl_->overrides.end() ? nullptr : it->second.get();
}

void Graph::addOverride(NodeKey key, const QString& text, std::shared_ptr<const OverrideBase> payload)
{
    if (!impl_->overrides.emplace(std::move(key), std::move(payload)).second)
        throw std::logic_error(("rx: " + text + " is overridden twice").toStdString());
}

// Numbers start at 1 and grow with each run or disposal, so work of an older run can be told from
// the current one.
std::uint64_t Graph::nextRun()
{
    return ++impl_->runCounter;
}

// Brings one element up to date. Dirty means compute again; check means that something upstream
// may have changed. In a chain a, b, c, where b is recomputed but keeps its version, c turns clean
// without computing.
void Graph::update(ElementBase& e)
{
    if (e.mark == Mark::clean)
        return;
    if (e.computing)
        throwCycle(e);
    if (e.mark == Mark::check) {
        for (std::size_t i = 0; i < e.sources.size(); ++i) {
            ElementBase* source = e.sources[i].source;
            update(*source);
            if (e.mark != Mark::check)
                return;  // brought up to date meanwhile by a computation that read it
            // Fetched only after update, which may run computations that rebuild e.sources and
            // would leave an earlier reference dangling.
            Edge& edge = e.sources[i];
            if (source->version == edge.version)
                continue;
            // Stops at the first real change, in watch order: the new run may no longer read the
            // later sources, so they are not computed for nothing.
            if (edge.changed(*source)) {
                e.mark = Mark::dirty;
                break;
            }
            // The selected parts are equal, so the new version is accepted and not compared again
            // next time.
            edge.version = source->version;
        }
        if (e.mark == Mark::check) {
            e.mark = Mark::clean;
            return;
        }
    }
    recompute(e);
}

// Does the source check of update but stops short of computing: on true the element is left dirty,
// and the caller has to bring it up to date.
bool Graph::inputsChanged(ElementBase& e)
{
    if (e.mark == Mark::check) {
        for (std::size_t i = 0; i < e.sources.size() && e.mark == Mark::check; ++i) {
            ElementBase* source = e.sources[i].source;
            update(*source);
            if (e.mark != Mark::check)
                break;
            Edge& edge = e.sources[i];
            if (source->version == edge.version)
                continue;
            if (edge.changed(*source))
                e.mark = Mark::dirty;
            else
                edge.version = source->version;
        }
        if (e.mark == Mark::check)
            e.mark = Mark::clean;
    }
    return e.mark == Mark::dirty;
}

// Ends the previous run, by calling its disposers and taking a new run number, before the next one
// starts. The cursor goes back to 0 so that track can sort the old edges into used and unused.
void Graph::recompute(ElementBase& e)
{
    // Disposers and compute are free to drop the element from the graph; this keeps it alive until
    // the end.
    auto keep = e.shared_from_this();
    runDisposers(e);
    e.run = nextRun();
    e.cursor = 0;
    e.computing = true;
    impl_->computing.push_back(&e);
    try {
        e.compute();
    } catch (...) {
        impl_->computing.pop_back();
        e.computing = false;
        // A failed computation counts as clean too, so it is not repeated until something marks
        // the element again.
        e.mark = Mark::clean;
        throw;
    }
    impl_->computing.pop_back();
    e.computing = false;
    e.mark = Mark::clean;
}

void Graph::runDisposers(ElementBase& e)
{
    if (e.disposers.empty())
        return;
    // Moved out first, so a disposer registered during the loop goes into a fresh list instead of
    // changing the one being walked.
    auto fns = std::move(e.disposers);
    e.disposers.clear();
    for (auto& fn : fns) {
        try {
            fn();
        } catch (...) {
            logFailure(e.text + QStringLiteral(" onDispose"), std::current_exception());
        }
    }
}

// Builds the path from the first entry of e on the stack: with X, A, B computing and B reading A,
// it is "A -> B -> A", without X.
void Graph::throwCycle(const ElementBase& e) const
{
    QString path;
    auto& stack = impl_->computing;
    auto from = std::find(stack.begin(), stack.end(), &e);
    if (from == stack.end())
        path = e.text + QStringLiteral(" -> ");  // an async run watching its own node
    for (auto it = from; it != stack.end(); ++it)
        path += (*it)->text + QStringLiteral(" -> ");
    path += e.text;
    throw CycleError(("rx: dependency cycle: " + path).toStdString());
}

// Records that me read source. Edges before the cursor belong to this run, those after it are left
// from the last. If the last run read a, b, c and this one reads a, then c, the swap gives a, c, b
// with the cursor at 2, and prune drops b.
void Graph::track(ElementBase& me, ElementBase& source, std::uint64_t run, std::unique_ptr<SelectorBase> selector)
{
    if (&me == &source)
        throwCycle(me);
    auto& sources = me.sources;
    const std::size_t c = me.cursor;
    std::size_t index = sources.size();
    // A run that reads in the same order as the last finds its edge here, without a search.
    if (c < sources.size() && sources[c].source == &source) {
        index = c;
    } else {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].source == &source) {
                index = i;
                break;
            }
        }
    }
    if (index == sources.size()) {
        sources.emplace_back();
        sources.back().source = &source;
        source.dependants.push_back(&me);
    }
    if (index >= c) {
        // First use in this run: keep the edges of this run in front, in watch order.
        if (index != c)
            std::swap(sources[index], sources[c]);
        index = c;
        ++me.cursor;
        Edge& fresh = sources[index];
        // The selectors of the earlier run are dropped; a second read in the same run skips this
        // and adds to them.
        fresh.run = run;
        fresh.whole = false;
        fresh.selectors.clear();
    }
    Edge& edge = sources[index];
    edge.version = source.version;
    if (selector)
        edge.selectors.push_back(std::move(selector));
    else
        edge.whole = true;
}

// To be called after the reads of a run, since it drops whatever track did not reach. The min
// matters when dispose cleared the sources meanwhile: a cursor of 2 would otherwise grow the list
// by empty edges.
void Graph::prune(ElementBase& me)
{
    for (std::size_t i = me.cursor; i < me.sources.size(); ++i)
        unlink(*me.sources[i].source, me);
    me.sources.resize(std::min(me.cursor, me.sources.size()));
}

// Removes only the source's side of the link; the caller drops the edge itself.
void Graph::unlink(ElementBase& source, ElementBase& dependant)
{
    auto& d = source.dependants;
    auto it = std::find(d.begin(), d.end(), &dependant);
    if (it != d.end())
        d.erase(it);
    if (!source.observed())
        queueDispose(source);
}

// The written element keeps its own mark, because its value is already in place; only its
// dependants have to look again.
void Graph::afterWrite(ElementBase& e)
{
    if (!e.listeners.empty())
        enqueue(e);
    markDownstream(e);
}

// Marks check rather than dirty, as it is not yet known whether a value will differ. An explicit
// stack replaces recursion, so a long chain cannot exhaust the call stack.
void Graph::markDownstream(ElementBase& root)
{
    auto& stack = impl_->markStack;
    stack.push_back(&root);
    while (!stack.empty()) {
        ElementBase* x = stack.back();
        stack.pop_back();
        for (ElementBase* d : x->dependants) {
            if (d->mark != Mark::clean)
                continue;  // it and everything below it are marked already
            d->mark = Mark::check;
            if (!d->listeners.empty())
                enqueue(*d);
            stack.push_back(d);
        }
    }
}

// Unlike afterWrite, this forces the element itself to compute again.
void Graph::invalidate(ElementBase& e)
{
    if (e.computing)
        throwCycle(e);
    e.mark = Mark::dirty;
    if (!e.listeners.empty())
        enqueue(e);
    markDownstream(e);
}

// The flag allows one entry per element and round. settle clears it before updating, so a write
// made during delivery can queue the element again.
void Graph::enqueue(ElementBase& e)
{
    if (e.queued)
        return;
    e.queued = true;
    impl_->pending.push_back(e.shared_from_this());
}

// A computation may only read; the message names the innermost one in progress.
void Graph::checkWritable(const ElementBase& e) const
{
    if (!impl_->computing.empty())
        throw std::logic_error(
            ("rx: " + e.text + " written while " + impl_->computing.back()->text + " computes").toStdString());
}

void Graph::addListener(ElementBase& e, std::shared_ptr<ListenerBase> listener)
{
    e.listeners.push_back(std::move(listener));
}

void Graph::removeListener(ElementBase& e, ListenerBase* listener)
{
    listener->active = false;
    auto& ls = e.listeners;
    auto it = std::find_if(ls.begin(), ls.end(), [&](const auto& l) { return l.get() == listener; });
    if (it != ls.end())
        ls.erase(it);
    // Has to come before the Op, whose constructor throws while the graph is dying.
    if (impl_->dying)
        return;
    // queueDispose only fills the queue; closing this Op runs settle, which starts the timer.
    Op op(*this);
    if (!e.observed())
        queueDispose(e);
}

// Does not start settle itself, so outside an Op the callback waits until the next one ends.
void Graph::defer(std::function<void()> fn)
{
    impl_->deferred.push_back(std::move(fn));
}

void Graph::queueDispose(ElementBase& e)
{
    if (!e.autoDispose || e.disposeQueued || e.disposed || impl_->dying)
        return;
    e.disposeQueued = true;
    impl_->disposeQueue.push_back(e.weak_from_this());
}

// Checks each element again, as it may have been observed since it was queued. Disposing one can
// queue its sources, hence the outer loop: an unused chain of three goes in three passes.
void Graph::disposeUnused()
{
    Op op(*this);
    impl_->disposeTimer.cancel();
    while (!impl_->disposeQueue.empty()) {
        auto queue = std::move(impl_->disposeQueue);
        impl_->disposeQueue.clear();
        for (auto& weak : queue) {
            auto e = weak.lock();
            if (!e)
                continue;
            e->disposeQueued = false;
            if (!e->disposed && e->autoDispose && !e->observed() && !e->computing)
                dispose(*e);
        }
    }
}

// The element leaves the map before its disposers run, so they no longer find it by key. Waiters
// are failed through defer, after the graph has settled, and not in the middle of the removal.
void Graph::dispose(ElementBase& e)
{
    auto keep = e.shared_from_this();
    e.disposed = true;
    e.run = nextRun();  // drops whatever an async run still delivers
    impl_->elements.erase(e.key);
    for (auto& edge : e.sources)
        unlink(*edge.source, e);
    e.sources.clear();
    runDisposers(e);
    if (auto fail = e.takeWaiters()) {
        auto error = std::make_exception_ptr(DisposedError(("rx: " + e.text + " was disposed").toStdString()));
        defer([fail = std::move(fail), error] { fail(error); });
    }
}

// Works in rounds until nothing is left. Pending elements go before deferred callbacks, and new
// ones queued by a callback are handled before the next batch of callbacks.
void Graph::settle()
{
    if (impl_->settling)
        return;
    impl_->settling = true;
    // Held above zero so that Ops opened by listeners or callbacks do not start a nested settle.
    ++impl_->depth;
    for (;;) {
        if (!impl_->pending.empty()) {
            auto round = std::move(impl_->pending);
            impl_->pending.clear();
            for (auto& e : round) {
                e->queued = false;
                if (e->disposed)
                    continue;
                try {
                    update(*e);
                } catch (...) {
                    logFailure(e->text, std::current_exception());
                }
                e->deliver();
            }
            continue;
        }
        if (!impl_->deferred.empty()) {
            auto fns = std::move(impl_->deferred);
            impl_->deferred.clear();
            for (auto& fn : fns) {
                try {
                    fn();
                } catch (...) {
                    logFailure(QStringLiteral("a deferred wake-up"), std::current_exception());
                }
            }
            continue;
        }
        break;
    }
    --impl_->depth;
    impl_->settling = false;
    // One timer serves the whole queue. The delay lets an element that was just read gain a
    // listener before it is judged unused.
    if (!impl_->disposeQueue.empty() && !impl_->disposeTimer.isActive()) {
        std::weak_ptr<int> alive = impl_->alive;
        impl_->disposeTimer = scheduler().singleShot(std::chrono::milliseconds(0), [this, alive] {
            if (alive.lock())
                disposeUnused();
        });
    }
}

}  // namespace detail

// A node with an argument prints like a call, such as "user(7)".
QString NodeBase::text() const
{
    if (!key_.arg)
        return name_;
    return name_ + QLatin1Char('(') + key_.arg->text() + QLatin1Char(')');
}

NodeBase::NodeBase(const char* name, Options options) : name_(QString::fromUtf8(name)), options_(options)
{
    // Identity is the node's address, not its name, so two nodes with equal names stay distinct.
    key_.owner = this;
    key_.hash = std::hash<const void*>{}(this);
}

// An async run can outlive its element, so it locks a weak pointer; the caller must hold the
// result while using the element. Null means that self_ is to be used.
std::shared_ptr<detail::ElementBase> Ref::lockSelf() const
{
    if (!async_)
        return nullptr;  // a synchronous computation: self_ is alive
    auto locked = weak_.lock();
    if (!locked || locked->disposed)
        throw DisposedError("rx: the node was disposed");
    return locked;
}

void Ref::onDispose(std::function<void()> fn) const
{
    auto me = lockSelf();
    detail::ElementBase& e = *(me ? me.get() : self_);
    if (current(e))
        e.disposers.push_back(std::move(fn));
    else
        fn();  // a stale run cleans up at once
}

// A notifier may outlive its node, and then this throws. The returned reference does not keep the
// element alive.
detail::ElementBase& NotifierBase::element() const
{
    auto e = element_.lock();
    if (!e || e->disposed)
        throw DisposedError("rx: the notifier's node was disposed");
    return *e;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    // Without this test, assigning a subscription to itself would close it.
    if (this != &other) {
        close();
        element_ = std::move(other.element_);
        listener_ = std::move(other.listener_);
    }
    return *this;
}

void Subscription::close()
{
    // Taken out first, so a second or nested close finds nothing to do.
    auto listener = std::move(listener_);
    listener_.reset();
    if (!listener)
        return;
    listener->active = false;
    if (auto e = element_.lock()) {
        // The move assignment calls this and is noexcept, so an exception has to end here.
        try {
            e->graph.removeListener(*e, listener.get());
        } catch (...) {
            detail::logFailure(QStringLiteral("closing a subscription"), std::current_exception());
        }
    }
    element_.reset();
}

Container::Container() : graph_(*this) {}

Container::Container(std::initializer_list<Override> overrides) : Container(std::vector<Override>(overrides)) {}

// Overrides are in place before the first read; a node overridden twice makes the constructor
// throw.
Container::Container(std::vector<Override> overrides) : graph_(*this)
{
    for (auto& o : overrides)
        graph_.addOverride(std::move(o.key_), o.text_, std::move(o.payload_));
}

Container::~Container() = default;

}  // namespace corvanta::base::rx
