#pragma once
// The inside of an rx container: one element per live node, the dependency
// edges between them and their listeners. Only rx.h and rx.cpp use this.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "base/rx_policy.h"

namespace corvanta::base::rx {

class Container;

namespace detail {

class Graph;

// The argument of a family member, type-erased for the container's table.
struct ArgBase {
    virtual ~ArgBase() = default;
    virtual bool equals(const ArgBase& other) const = 0;
    virtual QString text() const = 0;
};

template <typename A>
struct ArgBox final : ArgBase {
    explicit ArgBox(A v) : value(std::move(v)) {}
    // Keys are compared only under the same family, so the type matches.
    bool equals(const ArgBase& other) const override { return static_cast<const ArgBox&>(other).value == value; }
    QString text() const override { return argText(value); }
    A value;
};

// A single node is its descriptor's address; a family member adds the argument.
struct NodeKey {
    const void* owner = nullptr;
    std::shared_ptr<const ArgBase> arg;
    std::size_t hash = 0;

    bool operator==(const NodeKey& other) const
    {
        if (owner != other.owner || hash != other.hash)
            return false;
        if (!arg || !other.arg)
            return !arg && !other.arg;
        return arg == other.arg || arg->equals(*other.arg);
    }
};

struct NodeKeyHash {
    std::size_t operator()(const NodeKey& key) const { return key.hash; }
};

class ElementBase;

// Decides whether a watcher that projected a source must recompute.
struct SelectorBase {
    virtual ~SelectorBase() = default;
    virtual bool unchanged(const ElementBase& source) const = 0;
};

struct Edge {
    ElementBase* source = nullptr;
    std::uint64_t version = 0;  // the source's version when last seen
    std::uint64_t run = 0;      // the computation that last used the edge
    bool whole = false;         // watched as a whole, not only through selectors
    std::vector<std::unique_ptr<SelectorBase>> selectors;

    bool changed(const ElementBase& current) const;
};

struct ListenerBase {
    virtual ~ListenerBase() = default;
    bool active = true;
};

// clean: value is current; check: some input may have changed; dirty: must
// recompute.
enum class Mark : std::uint8_t { clean, check, dirty };

class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    explicit ElementBase(Graph& g) : graph(g) {}
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    // Computes the value (the node's build step); errors are stored, not thrown.
    virtual void compute() = 0;
    // Calls the listeners when the value changed since the last delivery.
    virtual void deliver() = 0;
    // Hands out what must be failed once the element is gone (async waiters).
    virtual std::function<void(std::exception_ptr)> takeWaiters() { return {}; }

    bool observed() const { return !listeners.empty() || !dependants.empty(); }

    Graph& graph;
    NodeKey key;
    QString text;  // the node's text form, for diagnostics
    bool autoDispose = false;
    Mark mark = Mark::dirty;
    bool computing = false;
    bool queued = false;
    bool disposed = false;
    bool disposeQueued = false;
    std::uint8_t scratch = 0;
    std::uint64_t version = 0;        // bumped on every change of value or error
    std::uint64_t run = 0;            // the current computation
    std::uint64_t futureVersion = 0;  // async: bumped when a run starts or data is pushed
    std::size_t cursor = 0;           // watches made so far by the current computation
    std::exception_ptr error;
    std::vector<Edge> sources;
    std::vector<ElementBase*> dependants;
    std::vector<std::shared_ptr<ListenerBase>> listeners;
    std::vector<std::function<void()>> disposers;
};

// Payload of a seed or an override, recognised by the node that made it.
struct OverrideBase {
    virtual ~OverrideBase() = default;
};

template <typename S>
struct SeedPayload final : OverrideBase {
    explicit SeedPayload(S v) : value(std::move(v)) {}
    S value;
};

template <typename R>
struct RecipePayload final : OverrideBase {
    explicit RecipePayload(R r) : recipe(std::move(r)) {}
    R recipe;
};

// The engine behind a Container: the table of live elements, pull-based
// recomputation, the rounds of listener calls and the deferred disposal.
class Graph {
public:
    explicit Graph(Container& owner);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Every public entry point holds one; the outermost runs the listeners.
    class Op {
    public:
        explicit Op(Graph& g);
        ~Op();
        Op(const Op&) = delete;
        Op& operator=(const Op&) = delete;

    private:
        Graph& graph_;
    };

    Container& owner;

    ElementBase* find(const NodeKey& key) const;
    ElementBase& insert(std::shared_ptr<ElementBase> element);
    const OverrideBase* overrideFor(const NodeKey& key) const;
    void addOverride(NodeKey key, const QString& text, std::shared_ptr<const OverrideBase> payload);

    // Brings the element up to date, recomputing it (once) when an input changed.
    void update(ElementBase& element);
    // Records that me's computation `run` used source.
    void track(ElementBase& me, ElementBase& source, std::uint64_t run, std::unique_ptr<SelectorBase> selector);
    // Drops the edges the finished computation of me did not use.
    void prune(ElementBase& me);
    // An async element completing while marked: true when an input really moved on.
    bool inputsChanged(ElementBase& element);
    // After a new value: mark everything downstream, queue the listeners.
    void afterWrite(ElementBase& element);
    void invalidate(ElementBase& element);
    void enqueue(ElementBase& element);
    void checkWritable(const ElementBase& element) const;
    void addListener(ElementBase& element, std::shared_ptr<ListenerBase> listener);
    void removeListener(ElementBase& element, ListenerBase* listener);
    // Runs fn after the current round of listeners (used to wake awaiting coroutines).
    void defer(std::function<void()> fn);
    void disposeUnused();
    std::uint64_t nextRun();

private:
    void recompute(ElementBase& element);
    void runDisposers(ElementBase& element);
    void markDownstream(ElementBase& root);
    void unlink(ElementBase& source, ElementBase& dependant);
    void queueDispose(ElementBase& element);
    void dispose(ElementBase& element);
    void settle();
    [[noreturn]] void throwCycle(const ElementBase& element) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace detail
}  // namespace corvanta::base::rx
