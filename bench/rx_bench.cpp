// Cost of the reactive layer: one change pulled through many derived nodes,
// a capped list written at a high rate with one listener, and the 20-node
// chain a view update may sit behind.

#include "bench_main.h"
#include "base/fixed_list.h"
#include "base/rx.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace rx = corvanta::base::rx;
using corvanta::base::FixedList;

namespace {

// The nodes are shared definitions, while their values belong to the container each benchmark
// creates, so every benchmark starts from source 0. A listener is attached before the loop and
// keeps the derived nodes in use; each pass then writes a new value at one end and the listener
// stores what arrives at the other.
const rx::State<int> source{"source", 0};

// chain(i) = chain(i - 1) + 1, chain(0) = source.
const rx::DerivedFamily<int, int> chain{"chain", [](rx::Ref& ref, const int& i) {
                                            // Each node watches the one before it, down to
                                            // chain(0), so listening to chain(19) brings 20 nodes
                                            // into play. The index must not be negative, or the
                                            // recursion has no end.
                                            return i == 0 ? ref.watch(source) : ref.watch(chain(i - 1)) + 1;
                                        }};

// spread(i) = source + i; gather sums every spread(i).
constexpr int kSpread = 1000;
const rx::DerivedFamily<int, int> spread{"spread", [](rx::Ref& ref, const int& i) { return ref.watch(source) + i; }};
const rx::Derived<long long> gather{"gather", [](rx::Ref& ref) {
                                        // With source at v the sum is 1000 * v + 499500, which
                                        // would leave the range of int once v passes about 2.1
                                        // million.
                                        long long sum = 0;
                                        for (int i = 0; i < kSpread; ++i)
                                            sum += ref.watch(spread(i));
                                        return sum;
                                    }};

void propagateChain(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    rx::Container c;
    long long seen = 0;
    auto sub = c.listen(chain(length - 1), [&](const int& v) { seen = v; });
    int value = 0;
    for (auto _ : state) {
        // Counting up makes every write a real change; an equal value could not show propagation.
        c.set(source, ++value);
        benchmark::DoNotOptimize(seen);
    }
    // Each link after the first adds 1: after 5 writes a chain of 20 must end at 5 + 19 = 24.
    if (seen != value + length - 1)
        state.SkipWithError("wrong value at the end of the chain");
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(propagateChain)->Arg(20)->Arg(1000);

void propagateSpread(benchmark::State& state)
{
    rx::Container c;
    long long seen = 0;
    auto sub = c.listen(gather, [&](const long long& v) { seen = v; });
    int value = 0;
    for (auto _ : state) {
        c.set(source, ++value);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kSpread);
}
BENCHMARK(propagateSpread);

class Entries : public rx::Notifier<FixedList<int>> {
public:
    FixedList<int> build(rx::Ref&) override { return FixedList<int>(1000); }
    void add(int entry)
    {
        // The held list is not edited in place: a copy takes the entry and setState publishes it,
        // so the copy is part of each measured write.
        auto next = corvanta::base::copyFixedList(state());
        corvanta::base::addToFixedList(next, entry);
        setState(next);
    }
};
const rx::NotifierNode<Entries> entries{"entries"};

void cappedListWrites(benchmark::State& state)
{
    rx::Container c;
    std::size_t shown = 0;
    auto sub = c.listen(entries, [&](const FixedList<int>& list) { shown = list.size(); });
    auto& notifier = c.notifier(entries);
    int i = 0;
    for (auto _ : state) {
        notifier.add(++i);
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(cappedListWrites);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
