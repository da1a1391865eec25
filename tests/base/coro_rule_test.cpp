// The forms that the coroutine rule in ARCHITECTURE.md calls safe, checked on
// the compiler that builds us: every object made for an awaited call is
// destroyed exactly once, whether or not the coroutine suspends.
//
// The fault itself: a full-expression containing co_await that creates a
// temporary by aggregate initialisation (a lambda with captures, Agg{...},
// Agg(...), a bare {...} argument, an aggregate default argument) runs that
// temporary's destructor twice under g++ 12. coro_miscompile_repro.cpp shows
// it under AddressSanitizer (a double free); it is not part of the suite.

#include <functional>

#include <gtest/gtest.h>

#include "base/coro.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta::base;
using corvanta::test::VirtualClock;

namespace {

struct Tally {
    int made = 0;
    int destroyed = 0;
};
Tally tally;

// Counts its lives; copies and moves count as new lives.
struct Counted {
    Counted() { ++tally.made; }
    Counted(const Counted&) { ++tally.made; }
    Counted(Counted&&) noexcept { ++tally.made; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { ++tally.destroyed; }
};

struct Agg {  // an aggregate whose destructor is not trivial
    Counted counted;
    int value = 0;
};

struct WithConstructor {
    explicit WithConstructor(int v) : value(v) { }
    Counted counted;
    int value;
};

Agg makeAgg(int v)
{
    return Agg{Counted{}, v};
}

QCoro::Task<int> readAgg(const Agg& a, bool suspend)
{
    if (suspend)
        co_await sleepFor(1ms);
    co_return a.value;
}

QCoro::Task<int> takeAgg(Agg a, bool suspend)
{
    if (suspend)
        co_await sleepFor(1ms);
    co_return a.value;
}

QCoro::Task<int> readOther(const WithConstructor& w, bool suspend)
{
    if (suspend)
        co_await sleepFor(1ms);
    co_return w.value;
}

QCoro::Task<int> call(std::function<int()> fn, bool suspend)
{
    if (suspend)
        co_await sleepFor(1ms);
    co_return fn();
}

QCoro::Task<Agg> returnAgg(bool suspend)
{
    if (suspend)
        co_await sleepFor(1ms);
    co_return Agg{Counted{}, 5};
}

using Form = QCoro::Task<int> (*)(bool suspend);

const struct {
    const char* name;
    Form form;
} safeForms[] = {
    {"named aggregate", [](bool s) -> QCoro::Task<int> {
         const Agg arg{Counted{}, 5};
         const int r = co_await readAgg(arg, s);
         co_return r;
     }},
    {"named aggregate copied into a by-value parameter", [](bool s) -> QCoro::Task<int> {
         const Agg arg{Counted{}, 5};
         const int r = co_await takeAgg(arg, s);
         co_return r;
     }},
    {"aggregate returned by a function", [](bool s) -> QCoro::Task<int> {
         const int r = co_await takeAgg(makeAgg(5), s);
         co_return r;
     }},
    {"temporary made by a constructor", [](bool s) -> QCoro::Task<int> {
         const int r = co_await readOther(WithConstructor(5), s);
         co_return r;
     }},
    {"named lambda with captures", [](bool s) -> QCoro::Task<int> {
         const Agg captured{Counted{}, 5};
         auto fn = [captured] { return captured.value; };
         const int r = co_await call(fn, s);
         co_return r;
     }},
    {"named task", [](bool s) -> QCoro::Task<int> {
         auto task = takeAgg(Agg{Counted{}, 5}, s);
         const int r = co_await std::move(task);
         co_return r;
     }},
    {"aggregate in a statement without co_await", [](bool s) -> QCoro::Task<int> {
         const int before = Agg{Counted{}, 2}.value;
         const int r = co_await readAgg(makeAgg(3), s);
         co_return before + r;
     }},
    {"co_return of an aggregate", [](bool s) -> QCoro::Task<int> {
         const Agg a = co_await returnAgg(s);
         co_return a.value;
     }},
};

int finish(QCoro::Task<int> task, VirtualClock& clock)
{
    std::optional<int> out;
    [](QCoro::Task<int> t, std::optional<int>& o) -> QCoro::Task<> {
        const int v = co_await std::move(t);
        o = v;
    }(std::move(task), out);
    clock.advance(1ms);
    return out.value_or(-1);
}

}  // namespace

TEST(CoroutineRule, SafeFormsDestroyEveryTemporaryOnce)
{
    VirtualClock clock;
    for (const auto& f : safeForms) {
        for (const bool suspend : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (suspend ? ", suspending" : ", not suspending"));
            tally = {};
            EXPECT_EQ(finish(f.form(suspend), clock), 5);
            EXPECT_GT(tally.made, 0);
            EXPECT_EQ(tally.destroyed, tally.made);
        }
    }
}
