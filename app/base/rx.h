#pragma once
// rx: reactive state on the event loop. Nodes are constant descriptors; a
// Container holds their values. A node is built the first time it is read
// (from its seed when the container was given one), derived nodes record
// what they watch, and a change is pulled through the graph once: a diamond
// recomputes once, after both of its inputs settled. Listeners run after the
// whole change has propagated (nodes in the order the change reached them,
// each node's listeners in the order they subscribed); a write made from a
// listener applies at once and its own listeners run in the next round,
// before the call returns. Computations must not write.
//
//   inline const rx::State<int> counterNode{"counterNode", 0};
//   inline const rx::StateFamily<QString, bool> isBusyNode{
//       "isBusyNode", [](const QString&) { return false; }, rx::autoDispose};
//   inline const rx::Derived<bool> evenNode{"evenNode", [](rx::Ref& ref) {
//       return ref.watch(counterNode) % 2 == 0;   // or ref.select(node, projection)
//   }};
//   class ScoreNotifier : public rx::Notifier<ScoreMap> {
//   public:
//       ScoreMap build(rx::Ref&) override { return {}; }
//       void record(const Score& s) { auto next = state(); next[s.group][s.name] = s.value; setState(next); }
//   };
//   inline const rx::NotifierNode<ScoreNotifier> scoresNode{"scoresNode"};
//   inline const rx::Async<Item> remoteItemNode{"remoteItemNode", [](rx::Ref ref) -> QCoro::Task<Item> {
//       auto id = ref.watch(counterNode);   // copy what you need before awaiting
//       co_return co_await fetchItem(id);
//   }, rx::autoDispose};
//
//   rx::Container c{rx::seed(counterNode, 3)};               // tests: a fresh container each
//   c.read(evenNode);                                        // false
//   auto sub = c.listen(evenNode, [](const bool& even) { ... });
//   c.set(counterNode, 4);                                   // the listener runs before set returns
//   c.bind(widget, isBusyNode(QStringLiteral("item_12")), [label](bool on) { label->setVisible(on); });
//   c.notifier(scoresNode).record(score);
//   Item item = co_await c.readAsync(remoteItemNode);
//
// An async computation awaits another async node with
// `co_await ref.watchAsync(node)`; the value of an async node is an
// AsyncValue (rx_async_value.h).
//
// Equal values notify nobody by the node's policy (rx_policy.h). An
// auto-dispose node is dropped on the next turn of the event loop after its
// last listener and dependant went (so a page replaced by another in the same
// turn hands its state over); reading it again starts from its seed.
// Descriptors must outlive the containers (declare them `inline const`).
// In async computations take arguments by value and copy watched values
// before an await: the references watch() returns live only until then.
// Everything runs on one thread.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/coro.h"
#include "base/rx_async_value.h"
#include "base/rx_element.h"
#include "base/rx_policy.h"

namespace corvanta::base::rx {

// A derived node that (indirectly) watches itself; the text names the path.
class CycleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The node was disposed (or its container destroyed) while it was awaited.
class DisposedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Container;
class Ref;
template <typename T>
class Notifier;
template <typename T>
class AsyncNotifier;

namespace detail {
template <typename T>
class ValueElement;
template <typename T>
class SyncElement;
template <typename T>
class AsyncElement;
}  // namespace detail

// ---- Ref: what a computation uses to read other nodes ----

class Ref {
public:
    // The node's value; the computation reruns when it changes.
    template <typename Node>
    const typename Node::Value& watch(const Node& node) const;
    // projection(value); the computation reruns only when that changes.
    template <typename Node, typename F>
    auto select(const Node& node, F projection) const;
    // The node's value, without a dependency.
    template <typename Node>
    typename Node::Value read(const Node& node) const;
    // Awaits the data of an async node (rethrowing its error) and reruns the
    // computation when the node starts over or is given new data.
    template <typename Node>
    QCoro::Task<typename Node::Data> watchAsync(const Node& node) const;
    // Runs fn before the next computation of this node and when it is disposed.
    void onDispose(std::function<void()> fn) const;
    Container& container() const { return graph_->owner; }

private:
    template <typename>
    friend class detail::SyncElement;
    template <typename>
    friend class detail::AsyncElement;
    Ref(detail::Graph& g, detail::ElementBase* self, std::weak_ptr<detail::ElementBase> weak, std::uint64_t run)
        : graph_(&g), self_(self), weak_(std::move(weak)), run_(run), async_(!weak_.expired())
    {
    }
    // Keeps an async run's element alive for the call; throws DisposedError.
    std::shared_ptr<detail::ElementBase> lockSelf() const;
    bool current(const detail::ElementBase& me) const { return me.run == run_ && !me.disposed; }

    detail::Graph* graph_;
    detail::ElementBase* self_;
    std::weak_ptr<detail::ElementBase> weak_;  // set for async runs only
    std::uint64_t run_;
    bool async_;
};

// Name and options shared by the members of a family.
class FamilyBase {
public:
    const QString& name() const { return name_; }
    const Options& options() const { return options_; }

protected:
    FamilyBase(const char* name, Options options) : name_(QString::fromUtf8(name)), options_(options) {}

private:
    QString name_;
    Options options_;
};

class NodeBase {
public:
    // The bare name; for a family member the family's name.
    const QString& name() const { return name_; }
    // The name, or for a family member "name(argument)".
    QString text() const;
    const Options& options() const { return options_; }
    const detail::NodeKey& key() const { return key_; }

protected:
    NodeBase(const char* name, Options options);
    template <typename A>
    NodeBase(const FamilyBase& family, const A& arg) : name_(family.name()), options_(family.options())
    {
        key_.owner = &family;
        key_.hash = hashCombine(std::hash<const void*>{}(&family), detail::argHash(arg));
        key_.arg = std::make_shared<const detail::ArgBox<A>>(arg);
    }

private:
    QString name_;
    Options options_;
    detail::NodeKey key_;
};

// A seed or override, given to a Container when it is created.
class Override {
public:
    template <typename Node>
    friend Override seed(const Node& node, typename Node::Seed value);
    template <typename Node>
    friend Override overrideWith(const Node& node, typename Node::Recipe recipe);

private:
    friend class Container;
    Override(const NodeBase& node, std::shared_ptr<const detail::OverrideBase> payload)
        : key_(node.key()), text_(node.text()), payload_(std::move(payload))
    {
    }
    detail::NodeKey key_;
    QString text_;
    std::shared_ptr<const detail::OverrideBase> payload_;
};

// The node starts from value instead of running its own initial step.
template <typename Node>
Override seed(const Node& node, typename Node::Seed value)
{
    return Override(node, std::make_shared<const detail::SeedPayload<typename Node::Seed>>(std::move(value)));
}

// The node is built by recipe (its initial value, computation or notifier
// factory) instead of its own.
template <typename Node>
Override overrideWith(const Node& node, typename Node::Recipe recipe)
{
    return Override(node, std::make_shared<const detail::RecipePayload<typename Node::Recipe>>(std::move(recipe)));
}

// ---- node kinds ----

// Plain state: an initial value (or factory), written with set/update.
template <typename T>
class State : public NodeBase {
public:
    using Value = T;
    using Seed = T;
    using Recipe = std::function<T()>;

    State(const char* name, T initial, Options options = keepAlive)
        : NodeBase(name, options), initial_([v = std::move(initial)] { return v; })
    {
        detail::checkPolicy<T>(options.policy);
    }
    template <typename F>
        requires(std::is_invocable_r_v<T, F&> && !std::is_convertible_v<F, T>)
    State(const char* name, F factory, Options options = keepAlive) : NodeBase(name, options), initial_(std::move(factory))
    {
        detail::checkPolicy<T>(options.policy);
    }

    std::shared_ptr<detail::ElementBase> makeElement(detail::Graph& g, const detail::OverrideBase* o) const;

private:
    template <typename, typename>
    friend class StateFamily;
    template <typename A>
    State(const FamilyBase& family, const A& arg, Recipe initial) : NodeBase(family, arg), initial_(std::move(initial))
    {
    }
    Recipe initial_;
};

// A value computed from other nodes; recomputed when a watched input changes.
template <typename T>
class Derived : public NodeBase {
public:
    using Value = T;
    using Seed = T;
    using Recipe = std::function<T(Ref&)>;

    Derived(const char* name, Recipe compute, Options options = keepAlive) : NodeBase(name, options), compute_(std::move(compute))
    {
        detail::checkPolicy<T>(options.policy);
    }

    std::shared_ptr<detail::ElementBase> makeElement(detail::Graph& g, const detail::OverrideBase* o) const;

private:
    template <typename, typename>
    friend class DerivedFamily;
    template <typename A>
    Derived(const FamilyBase& family, const A& arg, Recipe compute) : NodeBase(family, arg), compute_(std::move(compute))
    {
    }
    Recipe compute_;
};

// A node whose value is owned by a notifier object N (a Notifier<T>): its
// build() gives the initial value (and may watch), its methods replace it.
template <typename N>
class NotifierNode : public NodeBase {
public:
    using Value = typename N::Value;
    using Seed = Value;
    using Recipe = std::function<std::unique_ptr<N>()>;

    explicit NotifierNode(const char* name, Options options = keepAlive)
        : NodeBase(name, options), factory_([] { return std::make_unique<N>(); })
    {
        detail::checkPolicy<Value>(options.policy);
    }

    std::shared_ptr<detail::ElementBase> makeElement(detail::Graph& g, const detail::OverrideBase* o) const;

private:
    template <typename, typename>
    friend class NotifierFamily;
    template <typename A>
    NotifierNode(const FamilyBase& family, const A& arg, Recipe factory) : NodeBase(family, arg), factory_(std::move(factory))
    {
    }
    Recipe factory_;
};

// An asynchronous computation: its value is AsyncValue<T> (loading, data or
// error, keeping the previous data). A result of an older run is dropped.
template <typename T>
class Async : public NodeBase {
public:
    using Value = AsyncValue<T>;
    using Data = T;
    using Seed = T;
    using Recipe = std::function<QCoro::Task<T>(Ref)>;

    Async(const char* name, Recipe compute, Options options = keepAlive) : NodeBase(name, options), compute_(std::move(compute))
    {
        detail::checkPolicy<Value>(options.policy);
    }

    std::shared_ptr<detail::ElementBase> makeElement(detail::Graph& g, const detail::OverrideBase* o) const;

private:
    template <typename, typename>
    friend class AsyncFamily;
    template <typename A>
    Async(const FamilyBase& family, const A& arg, Recipe compute) : NodeBase(family, arg), compute_(std::move(compute))
    {
    }
    Recipe compute_;
};

// An asynchronous node owned by a notifier N (an AsyncNotifier<T>).
template <typename N>
class AsyncNotifierNode : public NodeBase {
public:
    using Data = typename N::Data;
    using Value = AsyncValue<Data>;
    using Seed = Data;
    using Recipe = std::function<std::unique_ptr<N>()>;

    explicit AsyncNotifierNode(const char* name, Options options = keepAlive)
        : NodeBase(name, options), factory_([] { return std::make_unique<N>(); })
    {
        detail::checkPolicy<Value>(options.policy);
    }

    std::shared_ptr<detail::ElementBase> makeElement(detail::Graph& g, const detail::OverrideBase* o) const;

private:
    template <typename, typename>
    friend class AsyncNotifierFamily;
    template <typename A>
    AsyncNotifierNode(const FamilyBase& family, const A& arg, Recipe factory)
        : NodeBase(family, arg), factory_(std::move(factory))
    {
    }
    Recipe factory_;
};

// ---- families: family(arg) is the member node for arg ----
// The argument needs ==, a hash and a text form (rx_policy.h argText/argHash).

template <typename A, typename T>
class StateFamily : public FamilyBase {
public:
    StateFamily(const char* name, std::function<T(const A&)> initial, Options options = keepAlive)
        : FamilyBase(name, options), initial_(std::move(initial))
    {
        detail::checkPolicy<T>(options.policy);
    }
    State<T> operator()(A arg) const
    {
        return State<T>(*this, arg, [this, arg] { return initial_(arg); });
    }

private:
    std::function<T(const A&)> initial_;
};

template <typename A, typename T>
class DerivedFamily : public FamilyBase {
public:
    DerivedFamily(const char* name, std::function<T(Ref&, const A&)> compute, Options options = keepAlive)
        : FamilyBase(name, options), compute_(std::move(compute))
    {
        detail::checkPolicy<T>(options.policy);
    }
    Derived<T> operator()(A arg) const
    {
        return Derived<T>(*this, arg, [this, arg](Ref& ref) { return compute_(ref, arg); });
    }

private:
    std::function<T(Ref&, const A&)> compute_;
};

// Members are built with N(arg).
template <typename A, typename N>
class NotifierFamily : public FamilyBase {
public:
    explicit NotifierFamily(const char* name, Options options = keepAlive) : FamilyBase(name, options)
    {
        detail::checkPolicy<typename N::Value>(options.policy);
    }
    NotifierNode<N> operator()(A arg) const
    {
        return NotifierNode<N>(*this, arg, [arg] { return std::make_unique<N>(arg); });
    }
};

// Members are built with N(arg); a stream per argument, for example.
template <typename A, typename N>
class AsyncNotifierFamily : public FamilyBase {
public:
    explicit AsyncNotifierFamily(const char* name, Options options = keepAlive) : FamilyBase(name, options)
    {
        detail::checkPolicy<typename N::Value>(options.policy);
    }
    AsyncNotifierNode<N> operator()(A arg) const
    {
        return AsyncNotifierNode<N>(*this, arg, [arg] { return std::make_unique<N>(arg); });
    }
};

// The computation takes the argument by value (it lives in the coroutine).
template <typename A, typename T>
class AsyncFamily : public FamilyBase {
public:
    AsyncFamily(const char* name, std::function<QCoro::Task<T>(Ref, A)> compute, Options options = keepAlive)
        : FamilyBase(name, options), compute_(std::move(compute))
    {
        detail::checkPolicy<AsyncValue<T>>(options.policy);
    }
    Async<T> operator()(A arg) const
    {
        return Async<T>(*this, arg, [this, arg](Ref ref) { return compute_(std::move(ref), arg); });
    }

private:
    std::function<QCoro::Task<T>(Ref, A)> compute_;
};

// ---- notifiers ----

class NotifierBase {
public:
    NotifierBase() = default;
    virtual ~NotifierBase() = default;
    NotifierBase(const NotifierBase&) = delete;
    NotifierBase& operator=(const NotifierBase&) = delete;

protected:
    // The container that holds this notifier.
    Container& container() const { return element().graph.owner; }
    detail::ElementBase& element() const;

private:
    template <typename>
    friend class NotifierNode;
    template <typename>
    friend class AsyncNotifierNode;
    std::weak_ptr<detail::ElementBase> element_;
};

template <typename T>
class Notifier : public NotifierBase {
public:
    using Value = T;

    // The initial state (not run for a seeded node); may watch other nodes,
    // in which case a change of theirs builds it again.
    virtual T build(Ref& ref) = 0;
    // The current state; an error before the first build finished.
    const T& state() const;
    // Replaces the state; listeners are told unless the policy finds it equal.
    void setState(T next);
    // The state becomes builder(state); a builder that throws changes nothing.
    template <typename F>
    void update(F&& builder)
    {
        setState(std::forward<F>(builder)(state()));
    }
};

template <typename T>
class AsyncNotifier : public NotifierBase {
public:
    using Data = T;
    using Value = AsyncValue<T>;

    virtual QCoro::Task<T> build(Ref ref) = 0;
    const AsyncValue<T>& state() const;
    // Replaces the state; a build still running is superseded (its result is dropped).
    void setState(AsyncValue<T> next);
    void setData(T data) { setState(AsyncValue<T>::data(std::move(data))); }
};

// ---- subscriptions ----

// Ends its listener when closed or destroyed.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription() { close(); }

    void close();
    bool active() const { return listener_ != nullptr && listener_->active; }

private:
    friend class Container;
    Subscription(std::weak_ptr<detail::ElementBase> element, std::shared_ptr<detail::ListenerBase> listener)
        : element_(std::move(element)), listener_(std::move(listener))
    {
    }
    std::weak_ptr<detail::ElementBase> element_;
    std::shared_ptr<detail::ListenerBase> listener_;
};

// ---- the container ----

class Container {
public:
    Container();
    Container(std::initializer_list<Override> overrides);
    explicit Container(std::vector<Override> overrides);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // The node's current value (built on first read). A failed derived node rethrows.
    template <typename Node>
    typename Node::Value read(const Node& node);
    // fn(value) on the node's current value, without copying it; fn must not
    // change the container.
    template <typename Node, typename F>
    auto inspect(const Node& node, F&& fn);

    template <typename T>
    void set(const State<T>& node, T value);
    // value becomes builder(value); a builder that throws changes nothing.
    template <typename T, typename F>
    void update(const State<T>& node, F&& builder);

    // The notifier of the node (building it first). Do not keep the reference
    // across an await: an auto-dispose node may be gone by then.
    template <typename N>
    N& notifier(const NotifierNode<N>& node);
    template <typename N>
    N& notifier(const AsyncNotifierNode<N>& node);

    // callback(next) or callback(prev, next) with prev a std::optional (empty
    // for the immediate call) after every change of the node's value.
    template <typename Node, typename F>
    Subscription listen(const Node& node, F callback, bool fireImmediately = false);
    // listen() for as long as owner lives.
    template <typename Node, typename F>
    void bind(QObject* owner, const Node& node, F callback, bool fireImmediately = true);
    // bind() narrowed to projection(value): callback(part) runs at once and
    // then only when the part changes, not when another field does.
    template <typename Node, typename P, typename F>
    void bindSelect(QObject* owner, const Node& node, P projection, F callback);

    // The data of an async node once it has some; rethrows its error.
    template <typename Node>
    QCoro::Task<typename Node::Data> readAsync(Node node);

    // Builds the node again on its next read (a running node at once).
    template <typename Node>
    void invalidate(const Node& node);
    // Whether the node currently has a value in this container.
    template <typename Node>
    bool exists(const Node& node) const
    {
        return graph_.find(node.key()) != nullptr;
    }
    // Drops unobserved auto-dispose nodes now instead of on the next turn.
    void disposeUnused() { graph_.disposeUnused(); }

private:
    template <typename Node>
    detail::ElementBase& element(const Node& node);
    template <typename Node>
    QCoro::Task<typename Node::Data> future(const Node& node);

    detail::Graph graph_;
};

}  // namespace corvanta::base::rx

// A node type's element code (everything its makeElement builds) is large:
// providers that many files read declare it extern in their header and have
// it compiled once, in one file of their layer. Inside namespace
// corvanta::base::rx: CORVANTA_RX_EXTERN_NODE(State<bool>); and
// CORVANTA_RX_INSTANTIATE_NODE(State<bool>);
#define CORVANTA_RX_EXTERN_NODE(...) \
    extern template std::shared_ptr<detail::ElementBase> __VA_ARGS__::makeElement(detail::Graph&, const detail::OverrideBase*) const
#define CORVANTA_RX_INSTANTIATE_NODE(...) \
    template std::shared_ptr<detail::ElementBase> __VA_ARGS__::makeElement(detail::Graph&, const detail::OverrideBase*) const

#include "base/rx_impl.h"
