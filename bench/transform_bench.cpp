// Assembly of the final core configuration plus its YAML text, on generated
// profiles: a typical one and a very large one (goal: under 300 ms).

#include <string>

#include <benchmark/benchmark.h>

#include "base/json.h"
#include "base/yaml.h"
#include "core/profile_assembly.h"

namespace {

using corvanta::base::Json;
using corvanta::core::MakeRealProfileState;

// Times the building of a configuration from a generated profile together with its encoding as
// YAML. A shape sets the number of proxies, groups and rules; the profile made from it goes into a
// state with fixed extras, and one shared routine runs both steps on that state in every pass. The
// state is built once, before timing starts, so generating the profile costs the result nothing.
struct Shape {
    int proxies;
    int groups;
    int rules;
};

Json generatedProfile(const Shape& shape)
{
    Json profile = Json::object();
    profile["mixed-port"] = 7890;
    profile["dns"] = Json { { "enable", true }, { "nameserver", Json::array({ "223.5.5.5", "119.29.29.29" }) } };
    Json proxies = Json::array();
    for (int i = 0; i < shape.proxies; ++i) {
        proxies.push_back(Json { { "name", "HK " + std::to_string(i) + " 香港" }, { "type", "ss" },
            { "server", "s" + std::to_string(i) + ".example.test" }, { "port", 8000 + i % 1000 },
            { "cipher", "aes-256-gcm" }, { "password", "pw-" + std::to_string(i) }, { "udp", true } });
    }
    profile["proxies"] = std::move(proxies);
    Json groups = Json::array();
    for (int g = 0; g < shape.groups; ++g) {
        Json members = Json::array();
        // Deals the proxies out in turn, so each belongs to exactly one group: with 20 groups,
        // Group 3 gets proxies 3, 23, 43 and so on.
        for (int i = g; i < shape.proxies; i += shape.groups)
            members.push_back("HK " + std::to_string(i) + " 香港");
        groups.push_back(
            Json { { "name", "Group " + std::to_string(g) }, { "type", "select" }, { "proxies", members } });
    }
    profile["proxy-groups"] = std::move(groups);
    profile["proxy-providers"] = Json { { "sub",
        Json { { "type", "http" }, { "url", "https://sub.example.test/p" }, { "interval", 3600 } } } };
    Json rules = Json::array();
    // Stops one short so that the closing MATCH brings the total to shape.rules: 500 means 499
    // suffix rules and one MATCH. The modulo needs at least one group.
    for (int i = 0; i + 1 < shape.rules; ++i)
        rules.push_back(
            "DOMAIN-SUFFIX,site" + std::to_string(i) + ".example.test,Group " + std::to_string(i % shape.groups));
    rules.push_back("MATCH,Group 0");
    profile["rules"] = std::move(rules);
    return profile;
}

MakeRealProfileState stateFor(const Shape& shape)
{
    MakeRealProfileState state;
    state.profilesPath = QStringLiteral("/home/u/app/profiles");
    state.profileId = 7;
    state.rawConfig = generatedProfile(shape);
    state.defaultUA = QStringLiteral("bench/1");
    for (int i = 0; i < 20; ++i) {
        // Ids run from 1 to 20; odd values of i target DIRECT and even ones MATCH.
        state.addedRules.push_back(corvanta::core::Rule {
            i + 1, QStringLiteral("DOMAIN,added%1.example.test,%2").arg(i).arg(i % 2 ? "DIRECT" : "MATCH"), {} });
    }
    return state;
}

void assembleAndEncode(benchmark::State& run, const Shape& shape)
{
    const MakeRealProfileState state = stateFor(shape);
    std::size_t bytes = 0;
    for (auto _ : run) {
        // The copy stands for the one into the worker.
        Json config = corvanta::core::buildRealProfile(state);
        std::string yaml = corvanta::base::emitYaml(config);
        bytes = yaml.size();
        benchmark::DoNotOptimize(yaml.data());
    }
    // Only the last pass's size is kept, and it is multiplied by the number of passes because each
    // one encodes the same state.
    run.SetBytesProcessed(static_cast<std::int64_t>(bytes) * run.iterations());
    run.counters["yaml_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Transform_Small(benchmark::State& run)
{
    assembleAndEncode(run, { 50, 5, 500 });
}

void BM_Transform_Large(benchmark::State& run)
{
    // Each group lists 250 proxies here, against 10 in the small shape.
    assembleAndEncode(run, { 5000, 20, 50000 });
}

}  // namespace

BENCHMARK(BM_Transform_Small)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform_Large)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
