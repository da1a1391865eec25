/*
 * Gives the reactive graph its typed half: elements that cache a value or an error, the factories
 * that make them from nodes, and the read, write and listen calls built on them. A read finds or
 * creates the element, has the graph update it and then takes the value. A write goes through
 * assign, which compares by policy and queues the element; deliver later compares what listeners
 * last saw with the newest value. Async elements number their runs, and an outcome counts only
 * while its number is still the current one.
 */
#pragma once
// Template part of rx.h: the typed elements and the container's operations.
// Include rx.h, not this file.

#include <QObject>

#include "base/rx.h"

namespace corvanta::base::rx {

namespace detail {

void logFailure(const QString& what, std::exception_ptr error);

template <typename T>
struct Listener final : ListenerBase {
    explicit Listener(std::function<void(const T*, const T&)> f) : fn(std::move(f)) {}
    std::function<void(const T*, const T&)> fn;
};

// Brings both listener shapes to one signature. The two-argument form is tested first, so a
// callable that accepts both also gets the previous value; a null prev becomes an empty optional.
template <typename T, typename F>
std::function<void(const T*, const T&)> adaptListener(F f)
{
    if constexpr (std::is_invocable_v<F&, const std::optional<T>&, const T&>) {
        return [f = std::move(f)](const T* prev, const T& next) mutable {
            f(prev ? std::optional<T>(*prev) : std::optional<T>(), next);
        };
    } else {
        static_assert(std::is_invocable_v<F&, const T&>, "rx: a listener takes (next) or (std::optional prev, next)");
        return [f = std::move(f)](const T*, const T& next) mutable { f(next); };
    }
}

// An element holding a value of type T.
template <typename T>
class ValueElement : public ElementBase {
public:
    ValueElement(Graph& g, Policy p) : ElementBase(g), policy(p) {}

    // An error wins over a value: after a failed rebuild the old value is still stored, but
    // readers get the exception. The reference points into the stored value and holds only until
    // that is replaced.
    const T& get() const
    {
        if (error)
            std::rethrow_exception(error);
        if (!value)
            throw std::logic_error(("rx: " + text + " used before its build finished").toStdString());
        return *value;
    }

    // Takes next unless the policy finds it equal; true when it changed.
    bool assign(std::shared_ptr<const T> next)
    {
        // A value that follows an error counts as changed even when it equals the one before the
        // error, because readers have been getting the exception in between.
        const bool hadError = error != nullptr;
        error = nullptr;
        if (value && !hadError && same(policy, *value, *next))
            return false;
        if (!listeners.empty()) {
            // Only the first change since the last delivery saves the old value. With a byValue
            // int going 1, 2, 3 before deliver runs, delivered stays 1 and listeners get one call
            // with (1, 3); going 1, 2, 1 they get none.
            if (!changePending) {
                delivered = value;
                changePending = true;
            }
            graph.enqueue(*this);
        }
        value = std::move(next);
        ++version;
        return true;
    }

    // Leaves value as it is, so deliver can still compare the next good one with it. No delivery
    // is queued: listeners do not hear of a failure, it is only logged when there are any.
    void fail(std::exception_ptr e)
    {
        error = std::move(e);
        ++version;
        if (!listeners.empty())
            logFailure(text, error);
    }

    void deliver() override
    {
        if (!changePending || error || !value)
            return;  // after a failure, wait for a good value to compare
        changePending = false;
        auto before = std::move(delivered);
        delivered.reset();
        auto after = value;  // listeners may replace value meanwhile
        if (before && same(policy, *before, *after))
            return;
        auto current = listeners;
        for (const auto& l : current) {
            if (!l->active)
                continue;
            try {
                static_cast<Listener<T>&>(*l).fn(before.get(), *after);
            } catch (...) {
                logFailure(text + QStringLiteral(" listener"), std::current_exception());
            }
        }
    }

    std::shared_ptr<const T> value;
    std::shared_ptr<const T> delivered;  // what listeners last saw (none: nothing good yet)
    bool changePending = false;
    Policy policy;
};

// State, derived and notifier nodes: the builder gives the value.
template <typename T>
class SyncElement final : public ValueElement<T> {
public:
    using ValueElement<T>::ValueElement;

    // Runs the builder to its end within this call, so the Ref gets no weak pointer. A throw
    // becomes the stored error, which get raises again in whoever reads this element.
    void compute() override
    {
        Ref ref(this->graph, this, {}, this->run);
        try {
            T v = builder(ref);
            this->graph.prune(*this);
            this->assign(std::make_shared<const T>(std::move(v)));
        } catch (...) {
            this->graph.prune(*this);
            this->fail(std::current_exception());
        }
    }

    std::function<T(Ref&)> builder;
    std::shared_ptr<NotifierBase> notifier;
};

// An element whose value is itself a loading, data or error state. compute stores loading and
// starts the builder's task; watchRun awaits it and hands the outcome to finish, which publishes
// it if the run still counts. A failing builder therefore becomes an error state inside value, not
// the element's own error.
template <typename T>
class AsyncElement final : public ValueElement<AsyncValue<T>> {
public:
    using Base = ValueElement<AsyncValue<T>>;
    using Base::Base;

    void compute() override
    {
        if (seed) {
            this->assign(std::make_shared<const AsyncValue<T>>(AsyncValue<T>::data(*seed)));
            return;
        }
        const std::uint64_t myRun = this->run;
        // Raised once per run, here and not when the run ends. If it goes from 3 to 4, watchAsync
        // stores 4 and the finished run still leaves 4, so a watcher awaiting the task is not
        // restarted by its result.
        ++this->futureVersion;
        std::optional<T> previous;
        if (this->value)
            previous = this->value->value();
        this->assign(std::make_shared<const AsyncValue<T>>(AsyncValue<T>::loading(std::move(previous))));
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        std::optional<QCoro::Task<T>> task;
        try {
            task.emplace(builder(Ref(this->graph, this, weak, myRun)));
        } catch (...) {
            finish(myRun, std::nullopt, std::current_exception());
            return;
        }
        // The returned task may be dropped: QCoro coroutines start at once and go on without their
        // Task object. A builder that never suspends therefore reaches finish before compute
        // returns.
        watchRun(weak, notifier, myRun, std::move(*task));
    }

    std::function<void(std::exception_ptr)> takeWaiters() override
    {
        if (waiters.empty())
            return {};
        return [ws = std::move(waiters)](std::exception_ptr e) mutable {
            for (auto& w : ws)
                w.setException(e);
        };
    }

    // A task for the data: at once when there is data (or an error), else
    // when the running build settles.
    QCoro::Task<T> future()
    {
        Completion<T> c;
        const AsyncValue<T>& v = this->get();
        if (v.hasData())
            c.set(*v.value());
        else if (v.hasError())
            c.setException(v.error());
        else
            waiters.push_back(c);
        return awaitCompletion(std::move(c));
    }

    // A new state from the notifier or a finished run.
    void publish(AsyncValue<T> next, bool pushed)
    {
        if (pushed && next.hasData())
            ++this->futureVersion;
        bool changed = this->assign(std::make_shared<const AsyncValue<T>>(std::move(next)));
        if (changed && !this->computing)
            this->graph.afterWrite(*this);
        wakeWaiters();
    }

    // Exactly one of result and error must be set, because result is dereferenced whenever error
    // is null.
    void finish(std::uint64_t run, std::optional<T> result, std::exception_ptr error)
    {
        if (run != this->run || this->disposed)
            return;  // a newer run (or a pushed state) took over
        auto keep = this->shared_from_this();
        std::optional<Graph::Op> op;
        if (!this->computing) {
            op.emplace(this->graph);
            // The inputs may have changed while the task ran. If they did, this result comes from
            // old inputs and is not published; with waiters the graph is asked to update at once,
            // without them the element is left as it is.
            if (this->mark != Mark::clean) {
                const bool moved = this->graph.inputsChanged(*this);
                if (run != this->run || this->disposed)
                    return;  // checking the inputs started a newer run
                if (moved) {
                    if (!waiters.empty())
                        this->graph.update(*this);  // start over at once for those waiting
                    return;
                }
            }
        }
        this->graph.prune(*this);
        std::optional<T> kept;
        if (this->value)
            kept = this->value->value();
        publish(error ? AsyncValue<T>::error(error, std::move(kept)) : AsyncValue<T>::data(std::move(*result)), false);
    }

    std::function<QCoro::Task<T>(Ref)> builder;
    std::shared_ptr<NotifierBase> notifier;
    std::optional<T> seed;
    std::vector<Completion<T>> waiters;

private:
    // Waiters stay queued while the state is loading. Otherwise they go to the graph together with
    // the present state, so all of them get this outcome even if value is replaced before the
    // deferred call runs.
    void wakeWaiters()
    {
        if (waiters.empty() || !this->value || this->value->isLoading())
            return;
        auto snapshot = this->value;
        this->graph.defer([ws = std::move(waiters), snapshot]() mutable {
            for (auto& w : ws) {
                if (snapshot->hasData())
                    w.set(*snapshot->value());
                else
                    w.setException(snapshot->error());
            }
        });
        waiters.clear();
    }

    static QCoro::Task<T> awaitCompletion(Completion<T> c)
    {
        auto awaiter = c.wait();
        co_return co_await awaiter;
    }

    // Holds the notifier (whose build may be the running coroutine) until the run ends.
    static QCoro::Task<> watchRun(std::weak_ptr<ElementBase> weak, std::shared_ptr<NotifierBase> keepNotifier,
                                  std::uint64_t run, QCoro::Task<T> task)
    {
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        // The element may be gone by now, in which case the outcome is dropped; holding it weakly
        // keeps a long task from prolonging its life.
        auto self = weak.lock();
        if (self)
            static_cast<AsyncElement&>(*self).finish(run, std::move(result), error);
        keepNotifier.reset();
    }
};

// Tells whether a select still gives the same part by running the projection again on the source's
// present value. With a list's size as the part, replacing 3 entries by 3 others is unchanged, by
// 4 it is not. An error or a throwing projection counts as changed, and so does a part that is a
// list without identity().
template <typename T, typename P, typename F>
struct Selector final : SelectorBase {
    Selector(F f, P p) : projection(std::move(f)), last(std::move(p)) {}
    bool unchanged(const ElementBase& source) const override
    {
        const auto& e = static_cast<const ValueElement<T>&>(source);
        if (e.error || !e.value)
            return false;
        try {
            return same(Policy::automatic, std::invoke(projection, *e.value), last);
        } catch (...) {
            return false;
        }
    }
    F projection;
    P last;
};

// watchAsync: only a new run or pushed data counts as a change.
struct FutureSelector final : SelectorBase {
    explicit FutureSelector(std::uint64_t v) : seen(v) {}
    bool unchanged(const ElementBase& source) const override { return source.futureVersion == seen; }
    std::uint64_t seen;
};

template <typename Node>
ElementBase& createElement(Graph& g, const Node& node);

template <typename Node>
ElementBase& ensureElement(Graph& g, const Node& node)
{
    if (ElementBase* found = g.find(node.key()))
        return *found;
    return createElement(g, node);
}

template <typename Node>
ElementBase& createElement(Graph& g, const Node& node)
{
    std::shared_ptr<ElementBase> e = node.makeElement(g, g.overrideFor(node.key()));
    e->key = node.key();
    e->text = node.text();
    e->autoDispose = node.options().autoDispose;
    return g.insert(std::move(e));
}

// A recomputation mostly watches what it watched last time, in the same
// order: try the next edge before the table.
template <typename Node>
ElementBase& sourceFor(Graph& g, ElementBase& me, const Node& node)
{
    // With sources A, B, C and cursor 1, a request for B is answered from the edge; a request for
    // D goes to the table and may create the element. A disposed source must not be reused, hence
    // the second test.
    if (me.cursor < me.sources.size()) {
        ElementBase* next = me.sources[me.cursor].source;
        if (next->key == node.key() && !next->disposed)
            return *next;
    }
    return ensureElement(g, node);
}

template <typename T>
void write(ValueElement<T>& e, T next)
{
    Graph::Op op(e.graph);
    e.graph.checkWritable(e);
    // Brings the element up to date before it is written, so the new value is compared with a
    // current one. A stored error does not block the write: assign clears it.
    e.graph.update(e);
    if (!e.value && !e.error)
        throw std::logic_error(("rx: " + e.text + " written before its build finished").toStdString());
    if (e.assign(std::make_shared<const T>(std::move(next))))
        e.graph.afterWrite(e);
}

}  // namespace detail

// ---- node element factories ----

template <typename T>
std::shared_ptr<detail::ElementBase> State<T>::makeElement(detail::Graph& g, const detail::OverrideBase* o) const
{
    auto e = std::make_shared<detail::SyncElement<T>>(g, options().policy);
    if (auto* s = dynamic_cast<const detail::SeedPayload<T>*>(o))
        e->builder = [v = s->value](Ref&) { return v; };
    else if (auto* r = dynamic_cast<const detail::RecipePayload<Recipe>*>(o))
        e->builder = [f = r->recipe](Ref&) { return f(); };
    else
        e->builder = [f = initial_](Ref&) { return f(); };
    return e;
}

template <typename T>
std::shared_ptr<detail::ElementBase> Derived<T>::makeElement(detail::Graph& g, const detail::OverrideBase* o) const
{
    auto e = std::make_shared<detail::SyncElement<T>>(g, options().policy);
    if (auto* s = dynamic_cast<const detail::SeedPayload<T>*>(o))
        e->builder = [v = s->value](Ref&) { return v; };
    else if (auto* r = dynamic_cast<const detail::RecipePayload<Recipe>*>(o))
        e->builder = r->recipe;
    else
        e->builder = compute_;
    return e;
}

template <typename N>
std::shared_ptr<detail::ElementBase> NotifierNode<N>::makeElement(detail::Graph& g, const detail::OverrideBase* o) const
{
    auto e = std::make_shared<detail::SyncElement<Value>>(g, options().policy);
    auto* r = dynamic_cast<const detail::RecipePayload<Recipe>*>(o);
    // The notifier is made even for a seeded node, because Container::notifier hands it out; the
    // seed only takes the place of build.
    std::shared_ptr<N> n = r ? r->recipe() : factory_();
    n->element_ = e;
    if (auto* s = dynamic_cast<const detail::SeedPayload<Value>*>(o))
        e->builder = [v = s->value](Ref&) { return v; };
    else
        e->builder = [raw = n.get()](Ref& ref) { return raw->build(ref); };
    // The element owns both the notifier and the builder, so the raw pointer captured above stays
    // valid for as long as the element can call the builder.
    e->notifier = std::move(n);
    return e;
}

template <typename T>
std::shared_ptr<detail::ElementBase> Async<T>::makeElement(detail::Graph& g, const detail::OverrideBase* o) const
{
    auto e = std::make_shared<detail::AsyncElement<T>>(g, options().policy);
    if (auto* s = dynamic_cast<const detail::SeedPayload<T>*>(o))
        e->seed = s->value;
    else if (auto* r = dynamic_cast<const detail::RecipePayload<Recipe>*>(o))
        e->builder = r->recipe;
    else
        e->builder = compute_;
    return e;
}

template <typename N>
std::shared_ptr<detail::ElementBase> AsyncNotifierNode<N>::makeElement(detail::Graph& g, const detail::OverrideBase* o) const
{
    auto e = std::make_shared<detail::AsyncElement<Data>>(g, options().policy);
    auto* r = dynamic_cast<const detail::RecipePayload<Recipe>*>(o);
    std::shared_ptr<N> n = r ? r->recipe() : factory_();
    n->element_ = e;
    if (auto* s = dynamic_cast<const detail::SeedPayload<Data>*>(o))
        e->seed = s->value;
    else
        e->builder = [raw = n.get()](Ref ref) { return raw->build(std::move(ref)); };
    e->notifier = std::move(n);
    return e;
}

// ---- Ref ----

template <typename Node>
const typename Node::Value& Ref::watch(const Node& node) const
{
    detail::Graph::Op op(*graph_);
    // An async builder may use its Ref after a suspension, so the element is locked for the length
    // of this call. Where there is nothing to lock, self_ is used directly.
    auto me = lockSelf();
    detail::ElementBase& e = *(me ? me.get() : self_);
    auto& source = static_cast<detail::ValueElement<typename Node::Value>&>(detail::sourceFor(*graph_, e, node));
    graph_->update(source);
    // When the run is no longer current, the call still reads but records no edge. The edge is
    // recorded before get, which can throw, so a failed source is watched too.
    if (current(e))
        graph_->track(e, source, run_, nullptr);
    return source.get();
}

template <typename Node, typename F>
auto Ref::select(const Node& node, F projection) const
{
    using V = typename Node::Value;
    using P = std::decay_t<std::invoke_result_t<F&, const V&>>;
    detail::Graph::Op op(*graph_);
    auto me = lockSelf();
    detail::ElementBase& e = *(me ? me.get() : self_);
    auto& source = static_cast<detail::ValueElement<V>&>(detail::sourceFor(*graph_, e, node));
    graph_->update(source);
    if (source.error) {
        if (current(e))
            graph_->track(e, source, run_, nullptr);
        std::rethrow_exception(source.error);
    }
    P projected = std::invoke(projection, source.get());
    if (current(e))
        graph_->track(e, source, run_, std::make_unique<detail::Selector<V, P, F>>(std::move(projection), projected));
    return projected;
}

template <typename Node>
typename Node::Value Ref::read(const Node& node) const
{
    // Goes through the container and tracks nothing, so a later change of the node does not by
    // itself rebuild this element.
    return container().read(node);
}

template <typename Node>
QCoro::Task<typename Node::Data> Ref::watchAsync(const Node& node) const
{
    using D = typename Node::Data;
    detail::Graph::Op op(*graph_);
    auto me = lockSelf();
    detail::ElementBase& e = *(me ? me.get() : self_);
    auto& source = static_cast<detail::AsyncElement<D>&>(detail::ensureElement(*graph_, node));
    graph_->update(source);
    // futureVersion is taken after update, because a run started there raises it; the earlier
    // number would make the watcher look changed at once.
    if (current(e))
        graph_->track(e, source, run_, std::make_unique<detail::FutureSelector>(source.futureVersion));
    return source.future();
}

// ---- notifiers ----

template <typename T>
const T& Notifier<T>::state() const
{
    return static_cast<const detail::ValueElement<T>&>(element()).get();
}

template <typename T>
void Notifier<T>::setState(T next)
{
    detail::write(static_cast<detail::ValueElement<T>&>(element()), std::move(next));
}

template <typename T>
const AsyncValue<T>& AsyncNotifier<T>::state() const
{
    return static_cast<const detail::ValueElement<AsyncValue<T>>&>(element()).get();
}

template <typename T>
void AsyncNotifier<T>::setState(AsyncValue<T> next)
{
    auto& e = static_cast<detail::AsyncElement<T>&>(element());
    detail::Graph::Op op(e.graph);
    e.graph.checkWritable(e);
    if (!e.value)
        throw std::logic_error(("rx: " + e.text + " written before its build started").toStdString());
    // From here on finish sees a different number and ignores the older run, so its late result
    // cannot overwrite the pushed state.
    e.run = e.graph.nextRun();  // a build still running is superseded
    e.publish(std::move(next), true);
}

// ---- container ----

template <typename Node>
detail::ElementBase& Container::element(const Node& node)
{
    detail::ElementBase& e = detail::ensureElement(graph_, node);
    graph_.update(e);
    return e;
}

template <typename Node>
typename Node::Value Container::read(const Node& node)
{
    detail::Graph::Op op(graph_);
    return static_cast<detail::ValueElement<typename Node::Value>&>(element(node)).get();
}

template <typename Node, typename F>
auto Container::inspect(const Node& node, F&& fn)
{
    detail::Graph::Op op(graph_);
    const auto& e = static_cast<detail::ValueElement<typename Node::Value>&>(element(node));
    return std::forward<F>(fn)(e.get());
}

template <typename T>
void Container::set(const State<T>& node, T value)
{
    detail::Graph::Op op(graph_);
    detail::write(static_cast<detail::ValueElement<T>&>(detail::ensureElement(graph_, node)), std::move(value));
}

template <typename T, typename F>
void Container::update(const State<T>& node, F&& builder)
{
    detail::Graph::Op op(graph_);
    T next = std::forward<F>(builder)(static_cast<detail::ValueElement<T>&>(element(node)).get());
    set(node, std::move(next));
}

template <typename N>
N& Container::notifier(const NotifierNode<N>& node)
{
    detail::Graph::Op op(graph_);
    auto& e = static_cast<detail::SyncElement<typename N::Value>&>(element(node));
    return static_cast<N&>(*e.notifier);
}

template <typename N>
N& Container::notifier(const AsyncNotifierNode<N>& node)
{
    detail::Graph::Op op(graph_);
    auto& e = static_cast<detail::AsyncElement<typename N::Data>&>(element(node));
    return static_cast<N&>(*e.notifier);
}

template <typename Node, typename F>
Subscription Container::listen(const Node& node, F callback, bool fireImmediately)
{
    using V = typename Node::Value;
    detail::Graph::Op op(graph_);
    // The element is built before the listener is added, so the new listener does not hear of that
    // first build; fireImmediately is the way to get the present value.
    auto& e = static_cast<detail::ValueElement<V>&>(element(node));
    auto l = std::make_shared<detail::Listener<V>>(detail::adaptListener<V>(std::move(callback)));
    graph_.addListener(e, l);
    Subscription sub(e.weak_from_this(), l);
    if (fireImmediately && e.value && !e.error) {
        auto now = e.value;
        // Called directly, not through deliver: prev is null, and an exception reaches the caller
        // instead of the log.
        l->fn(nullptr, *now);
    }
    return sub;
}

namespace detail {
// Lives as a child of the bound object, so it ends with it.
class SubscriptionHolder final : public QObject {
public:
    SubscriptionHolder(QObject* parent, Subscription s) : QObject(parent), sub(std::move(s)) {}
    Subscription sub;
};
}  // namespace detail

template <typename Node, typename F>
void Container::bind(QObject* owner, const Node& node, F callback, bool fireImmediately)
{
    // Without a parent nothing would delete the holder, and the subscription would stay. The owner
    // must live on the calling thread, as QObject parents and children share one.
    if (!owner)
        throw std::invalid_argument("rx: bind needs an owner");
    new detail::SubscriptionHolder(owner, listen(node, std::move(callback), fireImmediately));
}

template <typename Node, typename P, typename F>
void Container::bindSelect(QObject* owner, const Node& node, P projection, F callback)
{
    using V = typename Node::Value;
    using Part = std::decay_t<std::invoke_result_t<P&, const V&>>;
    // Held through a pointer because the lambda's captures are const and copies of it share the
    // last part. It starts empty, so the first value delivered reaches callback; parts 3, 3, 4
    // give two calls, with 3 and 4. Parts are compared with their own ==, not with the automatic
    // policy that Ref::select uses.
    auto last = std::make_shared<std::optional<Part>>();
    bind(owner, node, [last, projection = std::move(projection), callback = std::move(callback)](const V& value) {
        Part part = projection(value);
        if (*last && **last == part)
            return;
        *last = part;
        callback(part);
    });
}

template <typename Node>
QCoro::Task<typename Node::Data> Container::future(const Node& node)
{
    detail::Graph::Op op(graph_);
    return static_cast<detail::AsyncElement<typename Node::Data>&>(element(node)).future();
}

template <typename Node>
QCoro::Task<typename Node::Data> Container::readAsync(Node node)
{
    // The listener keeps an auto-dispose node alive while it is awaited.
    Subscription keep = listen(node, [](const typename Node::Value&) {});
    QCoro::Task<typename Node::Data> pending = future(node);
    co_return co_await std::move(pending);
}

template <typename Node>
void Container::invalidate(const Node& node)
{
    detail::Graph::Op op(graph_);
    // A node that has no element yet is left alone: invalidating creates nothing.
    if (detail::ElementBase* e = graph_.find(node.key()))
        graph_.invalidate(*e);
}

}  // namespace corvanta::base::rx
