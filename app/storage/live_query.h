#pragma once
// A query that runs again after every committed write touching its tables
// and hands each result (or error) to its listener on the event loop. It
// stops when the LiveQuery object is destroyed. Results arrive in order;
// while one run is in flight a second change queues one more run, not many.
// A write queued while a run is in flight makes that run's answer stale (the
// state already shows the write): it is dropped and the query runs again.

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/coro.h"

namespace corvanta::storage {

struct Connection;

// Tables a write changed, a query reads.
enum class Tables : unsigned {
    none = 0,
    profiles = 1,
    scripts = 2,
    rules = 4,
    profileRuleLinks = 8,
    all = 15,
};
constexpr Tables operator|(Tables a, Tables b)
{
    return static_cast<Tables>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool intersects(Tables a, Tables b)
{
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}

template <typename T>
struct QueryResult {
    std::optional<T> value;
    std::exception_ptr error;  // set when the run failed
};

namespace detail {
class LiveQueryBase {
public:
    virtual ~LiveQueryBase() = default;
    virtual void refresh() = 0;
    // A write over the tables was queued: a run in flight read the rows before it.
    virtual void supersede() = 0;
    // The database is going: a run whose answer is still queued ends there.
    virtual void stop() = 0;
    Tables tables = Tables::none;
};
}  // namespace detail

class AppDatabase;

template <typename T>
class LiveQuery {
public:
    using Listener = std::function<void(const QueryResult<T>&)>;
    using Query = std::function<T(Connection&)>;

    ~LiveQuery() { state_->alive = false; }
    LiveQuery(const LiveQuery&) = delete;
    LiveQuery& operator=(const LiveQuery&) = delete;

private:
    friend class AppDatabase;
    struct State final : detail::LiveQueryBase {
        AppDatabase* db = nullptr;
        Query query;
        Listener listener;
        bool alive = true;
        bool running = false;
        bool dirty = false;
        std::weak_ptr<State> self;

        void refresh() override
        {
            if (!alive)
                return;
            if (running) {
                dirty = true;
                return;
            }
            running = true;
            base::detach(loop(self.lock()), "live query");
        }
        void supersede() override
        {
            if (alive && running)
                dirty = true;
        }
        void stop() override { alive = false; }
        static QCoro::Task<> loop(std::shared_ptr<State> s);
    };

    explicit LiveQuery(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace corvanta::storage
