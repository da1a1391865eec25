/*
 * Checks how applyLandingProxy edits a profile in place so that its proxies can be chained to the
 * active landing entry. Each test parses a profile, builds the preference text with landing() and
 * compares the changed JSON with what is expected. The active entry is found by its id, chained
 * copies are added after the original proxies, and the groups are then pointed at those copies.
 * One test goes through the preference interface instead of passing the text directly.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "core/landing_proxy.h"
#include "support/run_task.h"

namespace corvanta::core {
namespace {

using base::Json;
using base::parseJson;

// Auto mixes proxy names with DIRECT and the name of another group, so a test can see that only
// the proxy names are replaced.
const char* profileAB = R"({"proxies": [{"name": "A", "type": "ss"}, {"name": "B", "type": "vmess"}],
    "proxy-groups": [{"name": "Auto", "type": "url-test", "proxies": ["A", "B", "DIRECT", "Other"]},
                     {"name": "Other", "type": "select", "proxies": ["Auto"]}]})";

// activeId is pasted in as raw JSON, so a string must bring its own quotes, while null or 5 can be
// passed as they are.
std::optional<QString> landing(const char* itemJson, const char* activeId = "\"l1\"")
{
    return QString::fromUtf8("{\"activeId\": %1, \"items\": [%2]}")
        .arg(QString::fromUtf8(activeId), QString::fromUtf8(itemJson));
}

class FakeLandingPreference final : public LandingProxyPreference {
public:
    std::optional<QString> text;
    QCoro::Task<std::optional<QString>> landingProxyJson() override { co_return text; }
};

TEST(LandingProxy, ChainsEveryProxyAndAddsGlobal)
{
    Json config = parseJson(profileAB);
    applyLandingProxy(config, landing(R"({"id": "l1", "label": "L", "ip": "203.0.113.9", "port": 1081,
        "username": "u", "password": "p", "protocol": "http"})"));
    EXPECT_EQ(config["proxies"], parseJson(R"([{"name": "A", "type": "ss"}, {"name": "B", "type": "vmess"},
        {"name": "A → L", "type": "http", "server": "203.0.113.9", "port": 1081, "dialer-proxy": "A",
         "username": "u", "password": "p"},
        {"name": "B → L", "type": "http", "server": "203.0.113.9", "port": 1081, "dialer-proxy": "B",
         "username": "u", "password": "p"}])"));
    // In Auto, A and B become their chained names while DIRECT and Other stay. The added GLOBAL
    // group lists the chained proxies and DIRECT, but no groups.
    EXPECT_EQ(config["proxy-groups"], parseJson(R"([
        {"name": "Auto", "type": "url-test", "proxies": ["A → L", "B → L", "DIRECT", "Other"]},
        {"name": "Other", "type": "select", "proxies": ["Auto"]},
        {"name": "GLOBAL", "type": "select", "proxies": ["A → L", "B → L", "DIRECT"]}])"));
}

TEST(LandingProxy, LowerCaseGlobalIsReusedAndDefaultsApply)
{
    // A group named global in lower case counts as the existing one: it keeps its name, no second
    // group is added, and its old members, Auto among them, are replaced.
    Json config = parseJson(R"({"proxies": [{"name": "A"}],
        "proxy-groups": [{"name": "global", "type": "select", "proxies": ["A", "Auto"]}]})");
    applyLandingProxy(config, landing(R"({"id": "l1", "label": "", "ip": "h.test", "username": "", "password": ""})"));
    // The entry names neither port nor protocol, so 1080 and socks5 are filled in.
    EXPECT_EQ(config["proxies"][1], parseJson(R"({"name": "A → 落地代理", "type": "socks5", "server": "h.test",
        "port": 1080, "dialer-proxy": "A"})"));
    EXPECT_EQ(config["proxy-groups"], parseJson(R"([{"name": "global", "type": "select",
        "proxies": ["A → 落地代理", "DIRECT"]}])"));
}

TEST(LandingProxy, ProfileWithoutGroupsGetsGlobal)
{
    Json config = parseJson(R"({"proxies": [{"name": "A"}]})");
    applyLandingProxy(config, landing(R"({"id": "l1", "label": "L", "ip": "h.test"})"));
    EXPECT_EQ(config["proxy-groups"], parseJson(R"([{"name": "GLOBAL", "type": "select",
        "proxies": ["A → L", "DIRECT"]}])"));
}

TEST(LandingProxy, LeavesConfigUnchangedWithoutUsableEntry)
{
    // Covers a missing preference, text that is not JSON or not an object, an active id that is
    // null, a number or matches no item, and an address that is missing or not a string.
    const std::optional<QString> inputs[] = {
        std::nullopt,
        QStringLiteral("not json"),
        QStringLiteral("[1]"),
        landing(R"({"id": "l1", "label": "L", "ip": "h.test"})", "null"),
        landing(R"({"id": "l1", "label": "L", "ip": "h.test"})", "\"\""),
        landing(R"({"id": "l1", "label": "L", "ip": "h.test"})", "5"),
        landing(R"({"id": "l2", "label": "L", "ip": "h.test"})"),
        landing(R"({"id": "l1", "label": "L", "ip": ""})"),
        landing(R"({"id": "l1", "label": "L"})"),
        landing(R"({"id": "l1", "label": "L", "ip": 7})"),
        QStringLiteral(R"({"items": []})"),
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.value_or(QStringLiteral("<none>")).toStdString());
        Json config = parseJson(profileAB);
        applyLandingProxy(config, input);
        // Compared with a fresh parse because the config is edited in place; even a lone added
        // GLOBAL group would fail here.
        EXPECT_EQ(config, parseJson(profileAB));
    }
}

TEST(LandingProxy, ReadsThePreference)
{
    FakeLandingPreference preference;
    preference.text = landing(R"({"id": "l1", "label": "L", "ip": "h.test"})");
    Json config = parseJson(R"({"proxies": [{"name": "A"}]})");
    test::runTask(applyLandingProxy(config, preference));
    // The original plus its chained copy make two, which shows that the text was fetched from the
    // preference and applied.
    EXPECT_EQ(config["proxies"].size(), 2u);
}

}  // namespace
}  // namespace corvanta::core
