// The coroutine fault the rule in ARCHITECTURE.md guards against, as small as
// it gets. Not part of the suite (it fails by design); build and run it by hand:
//
//   cmake --build build --target coro_miscompile_repro && build/bin/coro_miscompile_repro
//
// With g++ 12.2 and QCoro 0.8, AddressSanitizer reports "attempting
// double-free" at the end of the co_await statement: the aggregate temporary
// Agg{...} is constructed once and destroyed twice, once from the coroutine
// frame and once where the full-expression ends. A lambda with captures, a
// bare {...} argument, Agg(...) and an aggregate default argument fail the
// same way; the named form below (SAFE) passes. It does not matter whether
// the awaited call suspends.

#include <cstdio>
#include <string>

#include <qcoro/qcorotask.h>

namespace {

struct Agg {
    std::string text;  // long enough to live on the heap
};

QCoro::Task<int> length(const Agg& a)
{
    co_return static_cast<int>(a.text.size());
}

QCoro::Task<int> run()
{
#ifdef SAFE
    const Agg named{std::string(64, 'x')};
    const int n = co_await length(named);
#else
    const int n = co_await length(Agg{std::string(64, 'x')});
#endif
    co_return n;
}

QCoro::Task<> report()
{
    const int n = co_await run();
    std::printf("length %d\n", n);
}

}  // namespace

int main()
{
    report();
    return 0;
}
