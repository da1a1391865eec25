// One pass from a subscription on the stand-in panel to the stand-in core
// running with it.

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/yaml.h"
#include "core/config_file.h"
#include "core/config_scramble.h"
#include "core/core_fixture.h"
#include "core/profile_files.h"
#include "core/setup_errors.h"
#include "panel_server.h"
#include "shell/core_setup_host.h"
#include "shell/profile_download.h"
#include "shell/setup_pipeline.h"

namespace corvanta::shell {
namespace {

using base::Json;
using core::Profile;
using standins::PanelServer;
using test::CoreSetupHost;
using test::runTask;

// The quotes matter: without them "443", "true" and "null" would be read as a number, a boolean
// and a null. SG 01 exists only inside the provider, so it reaches the group Main through "use",
// not through the group's own list.
const QByteArray subscriptionYaml = R"(mixed-port: 7899
proxies:
  - {name: HK 01, type: ss, server: hk.test, port: 8388, cipher: aes-128-gcm, password: "443"}
  - {name: JP 01, type: ss, server: jp.test, port: 8388, cipher: aes-128-gcm, password: "true", plugin: ""}
proxy-providers:
  extra: {type: inline, payload: [{name: SG 01, type: ss, server: sg.test, port: 1, cipher: aes-128-gcm, password: "null"}]}
proxy-groups:
  - {name: Main, type: select, proxies: [HK 01, JP 01], use: [extra]}
rules:
  - MATCH,Main
)";

class SetupEndToEndTest : public test::CoreFixture {};

TEST_F(SetupEndToEndTest, SubscriptionToRunningCore)
{
    PanelServer panel;
    ASSERT_TRUE(panel.isListening());
    // The file name is percent-encoded UTF-8 and decodes to the label checked below. The path is
    // served without a query, while the profile's address carries one, so requests are matched by
    // path alone.
    panel.serve("/sub", {200, subscriptionYaml,
                         {{"subscription-userinfo", "upload=1; download=2; total=30; expire=4"},
                          {"content-disposition", "attachment; filename*=UTF-8''%E8%AE%A2%E9%98%85.yaml"}}});
    startCore();
    ASSERT_TRUE(runTask(controller->initClash(1)));
    CoreSetupHost host(*controller);

    Profile profile;
    profile.id = 11;
    profile.url = panel.url(QStringLiteral("/sub?token=t0k"));
    // HK 01 comes first in the group, so finding JP 01 active later shows that the saved choice
    // was applied.
    profile.selectedMap.set(QStringLiteral("Main"), QStringLiteral("JP 01"));
    // The returned profile becomes the current one, because the label and traffic figures are
    // filled in on it and not on the local copy.
    host.profile = runTask(fetchProfileFromUrl(profile, host.profileCore()));
    EXPECT_EQ(host.profile->label, QStringLiteral("订阅.yaml"));
    EXPECT_EQ(host.profile->subscriptionInfo, (core::SubscriptionInfo{1, 2, 30, 4}));

    // Quoted scalars stay strings through the core's parser.
    const Json raw = runTask(core::readProfileConfig(host.profileCore(), 11));
    EXPECT_EQ(raw["proxies"][0]["password"], "443");
    EXPECT_EQ(raw["proxies"][1]["password"], "true");
    EXPECT_EQ(raw["proxies"][1]["plugin"], "");
    EXPECT_EQ(raw["proxy-providers"]["extra"]["payload"][0]["password"], "null");
    EXPECT_EQ(raw["rules"], Json::array({"MATCH,Main"}));

    bool sent = false;
    runTask(setupCoreConfig(host, [&sent] { sent = true; }));
    EXPECT_TRUE(sent);
    EXPECT_EQ(host.checkIpNum, 1);
    // The provider loads on its own after the setup has returned. Asking for proxies before this
    // event could miss SG 01.
    ASSERT_TRUE(test::processEventsUntil([&] { return events.has(core::CoreEventType::loaded, QStringLiteral("extra")); }));

    const core::ProxiesData proxies = runTask(service->getProxies());
    // GLOBAL is not in the subscription; the core adds it.
    for (const char* name : {"Main", "HK 01", "JP 01", "SG 01", "GLOBAL"})
        EXPECT_NE(proxies.proxies.find(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ((*proxies.proxies.find(QStringLiteral("Main")))["now"], "JP 01");
    // An empty string means the core accepted the change. The node chosen comes from the provider,
    // so those can be selected as well.
    EXPECT_EQ(runTask(controller->changeProxy({QStringLiteral("Main"), QStringLiteral("SG 01")})), QString());
    EXPECT_EQ((*runTask(service->getProxies()).proxies.find(QStringLiteral("Main")))["now"], "SG 01");

    // The file the core loaded: scrambled YAML with the strings intact.
    QFile file(core::coreConfigFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file on disk is not plain YAML and has to be unscrambled before it is parsed.
    const Json written = base::parseYaml(core::unscrambleConfigText(file.readAll().toStdString()));
    EXPECT_EQ(written["proxies"][0]["password"], "443");
    EXPECT_EQ(written["proxies"][1]["plugin"], "");

    // A deleted file of a subscription profile is downloaded at the next setup.
    ASSERT_TRUE(QFile::remove(core::profilePath(11)));
    runTask(setupCoreConfig(host));
    // One request from the first fetch and one from this setup. The setup before it made none, as
    // the file was still there.
    EXPECT_EQ(panel.requestsFor("/sub").size(), 2u);
    EXPECT_TRUE(QFile::exists(core::profilePath(11)));
    EXPECT_EQ(host.checkIpNum, 2);
}

// A download that does not hold a valid configuration must fail before the stored file is touched.
TEST_F(SetupEndToEndTest, RejectedSubscriptionKeepsThePreviousFile)
{
    PanelServer panel;
    panel.serve("/sub", {200, subscriptionYaml, {}});
    startCore();
    ASSERT_TRUE(runTask(controller->initClash(1)));
    CoreSetupHost host(*controller);
    Profile profile;
    profile.id = 12;
    profile.url = panel.url(QStringLiteral("/sub"));
    // The result is dropped; only the file written for profile 12 matters here.
    runTask(fetchProfileFromUrl(profile, host.profileCore()));
    QFile stored(core::profilePath(12));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    // Closed so that the same object can be opened again after the failed download.
    stored.close();

    // Replaces the answer for the path. The status is still 200, so the open bracket in the body
    // is the only ground for refusing it.
    panel.serve("/sub", {200, "proxies: [\n", {}});
    EXPECT_THROW(runTask(fetchProfileFromUrl(profile, host.profileCore())), core::ConfigError);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Compares the raw bytes on disk, so even a rewrite with the same meaning but another form
    // would fail.
    EXPECT_EQ(stored.readAll(), before);
}

}  // namespace
}  // namespace corvanta::shell
