// Parse and emit throughput of the YAML layer on generated profiles, and the
// peak memory of parsing the large one (measured in a fresh child process so
// earlier runs do not hide allocations in already resident memory).

#include "base/yaml.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

// Measures parsing and emitting of generated YAML profiles, and the memory that parsing the large
// one takes at its peak. The speed benchmarks share two texts that are built once. For memory, the
// program starts itself again with a private flag; that child parses the text, prints two numbers
// into a pipe and exits, and the parent turns them into counters. main must therefore look for the
// flag before it hands the arguments to the benchmark library.
extern char** environ;

using corvanta::base::emitYaml;
using corvanta::base::parseYaml;

namespace {

constexpr std::string_view kPeakChildFlag = "--yaml-peak-memory-child";

struct ProfileShape {
    int proxies;
    int groups;
    int rules;
};

constexpr ProfileShape kSmall{50, 3, 500};
constexpr ProfileShape kLarge{5000, 20, 50000};

std::string proxyName(int i)
{
    return "HK " + std::to_string(i) + " 香港 🇭🇰";
}

void appendProxy(std::string& out, int i)
{
    const std::string n = std::to_string(i);
    out += "  - name: \"" + proxyName(i) + "\"\n";
    // Every third proxy takes the longer form with nested maps, so the parser meets deeper levels
    // as well as flat entries.
    if (i % 3 == 0) {
        out += "    type: vmess\n    server: v" + n + ".example.net\n    port: 443\n";
        // Adding i to a twelve-digit number keeps the last part of the uuid at twelve digits
        // without padding: proxy 3 ends in 100000000003.
        out += "    uuid: 2f1c0a4e-8b6d-4c3e-9a7f-" + std::to_string(100000000000 + i) + "\n";
        out += "    alterId: 0\n    cipher: auto\n    tls: true\n    network: ws\n";
        out += "    ws-opts:\n      path: /ray\n      headers:\n        Host: cdn.example.net\n";
    } else {
        out += "    type: ss\n    server: node" + n + ".example.com\n    port: " + std::to_string(10000 + i) + "\n";
        out += "    cipher: aes-256-gcm\n    password: \"pw-" + std::to_string(7919L * i) + "-secret\"\n";
    }
    out += "    udp: true\n";
}

std::string makeProfile(ProfileShape shape)
{
    std::string out;
    // An estimate to avoid regrowing the string: the small shape reserves 50 * (230 + 90) + 500 *
    // 48 + 1024 = 41024 bytes. If it falls short, the string just grows.
    out.reserve(static_cast<std::size_t>(shape.proxies) * (230 + 30 * shape.groups)
                + static_cast<std::size_t>(shape.rules) * 48 + 1024);
    out += "mixed-port: 7890\nallow-lan: false\nmode: rule\nlog-level: info\n";
    out += "external-controller: 127.0.0.1:9090\n";
    out += "dns:\n  enable: true\n  ipv6: false\n  nameserver:\n    - 223.5.5.5\n    - tls://dns.example.net\n";
    out += "proxies:\n";
    for (int i = 0; i < shape.proxies; ++i)
        appendProxy(out, i);
    out += "proxy-groups:\n";
    for (int g = 0; g < shape.groups; ++g) {
        out += "  - name: Group " + std::to_string(g) + "\n    type: select\n    proxies:\n";
        // Every group lists every proxy, so the large profile has 20 * 5000 = 100000 member lines.
        for (int i = 0; i < shape.proxies; ++i)
            out += "      - \"" + proxyName(i) + "\"\n";
    }
    out += "rules:\n";
    for (int r = 0; r < shape.rules; ++r)
        out += "  - DOMAIN-SUFFIX,site" + std::to_string(r) + ".example.com,Group " + std::to_string(r % 20) + "\n";
    // Comes on top of shape.rules, so the small profile ends up with 501 rules.
    out += "  - MATCH,DIRECT\n";
    return out;
}

// The first call builds both texts, whichever is asked for. The references stay valid until the
// program ends.
const std::string& profile(bool large)
{
    static const std::string small = makeProfile(kSmall);
    static const std::string big = makeProfile(kLarge);
    return large ? big : small;
}

void BM_Parse(benchmark::State& state)
{
    const std::string& text = profile(state.range(0) != 0);
    for (auto _ : state) {
        auto tree = parseYaml(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_Emit(benchmark::State& state)
{
    const auto tree = parseYaml(profile(state.range(0) != 0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = emitYaml(tree);
        // Summed over the passes, since the emitted text need not be as long as the parsed one.
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Finds the line "field:" and returns its number, or -1 if there is none. For "VmRSS:   1234 kB"
// stol skips the blanks and stops before the unit, giving 1234. Checking the colon keeps a longer
// field name with the same beginning from matching.
long statusKilobytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size(), field) == 0 && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Child: parse the large profile, print "<input bytes> <peak bytes above the
// resident size before parsing>".
int peakMemoryChild()
{
    // Calls makeProfile directly, because profile() would also build and keep the small text.
    const std::string text = makeProfile(kLarge);
    // Hands free heap pages back to the system first; otherwise the parser could reuse pages
    // already counted in the starting size and the peak would look too small.
    malloc_trim(0);
    const long before = statusKilobytes("VmRSS");
    // Restart the high-water mark here so building the input is not counted.
    std::ofstream("/proc/self/clear_refs") << "5";
    {
        auto tree = parseYaml(text);
        benchmark::DoNotOptimize(tree);
        const long peak = statusKilobytes("VmHWM");
        // The status values are in kilobytes, hence the factor. The format has to match the sscanf
        // in runPeakChild.
        std::printf("%zu %ld\n", text.size(), (peak - before) * 1024);
    }
    return 0;
}

bool runPeakChild(std::size_t& inputBytes, long& peakBytes)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Names the running program itself, whatever the working directory or argv[0].
    std::string self = "/proc/self/exe";
    std::string flag(kPeakChildFlag);
    char* argv[] = {self.data(), flag.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading, or read would never report the end of
    // the output.
    close(fds[1]);
    std::string output;
    char buffer[256];
    // Reads until the child closes its end, and only then waits for it, so the child cannot block
    // on a full pipe. A failed spawn skips the loop.
    for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // The checks run left to right, so waitpid is not called without a child and status is only
    // examined after a successful wait.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(output.c_str(), "%zu %ld", &inputBytes, &peakBytes) == 2;
}

void BM_ParseLargePeakMemory(benchmark::State& state)
{
    std::size_t inputBytes = 0;
    long peakBytes = 0;
    for (auto _ : state) {
        if (!runPeakChild(inputBytes, peakBytes)) {
            state.SkipWithError("peak memory child failed");
            // Leaving here also avoids the division by inputBytes below, which may still be zero.
            return;
        }
    }
    state.counters["input_MB"] = static_cast<double>(inputBytes) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakBytes) / 1e6;
    state.counters["peak_per_input_byte"] = static_cast<double>(peakBytes) / static_cast<double>(inputBytes);
}

} // namespace

BENCHMARK(BM_Parse)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Emit)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// One pass is enough, as each starts a new process and the counters show only the last result.
BENCHMARK(BM_ParseLargePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The child has to branch off here: the library does not know the flag and would report it as
    // unrecognized.
    if (argc > 1 && argv[1] == kPeakChildFlag)
        return peakMemoryChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
