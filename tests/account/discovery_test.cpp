// Panel host discovery against stand-in panels as sources, resolvers and
// hosts, on the virtual clock: probe batches, host forms, failures, TXT
// records, size and certificate checks, offline mode, reconnecting, the
// links document and the release manifest.

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "account/panel_host_resolver.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "panel_server.h"
#include "platform/tool_paths.h"
#include "shell/http_client.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "shell/text_error.h"
#include "shell/update_check.h"
#include "storage/account_state.h"
#include "support/fake_command_runner.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/test_certificate.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;

namespace corvanta::account {
namespace {

using base::Json;
using standins::DemoPanel;
using standins::PanelScript;
using standins::PanelServer;

// Builds the body a configuration source answers with. The list starts as an explicit array,
// because a Json value that nothing was pushed into would be written as null and not as an empty
// list, and one test needs a source that lists no host.
QByteArray configBody(const std::vector<QString>& hosts)
{
    Json list = Json::array();
    for (const QString& h : hosts)
        list.push_back(h.toStdString());
    return QByteArray::fromStdString(Json { { "hosts", list }, { "Carousel", Json::array() } }.dump());
}

// The outcome of a task that runs while the test goes on. The coroutine and the test share it:
// done turns true after either the value or the error has been stored, so a test waits for done
// before it looks at the others.
template <typename T> struct Pending {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;

    // Gives the message of the stored exception by throwing it again. The text is empty when there
    // was no error, and also while the task is still running, so it says something only after
    // done.
    QString failure() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

// Starts a task without waiting for it and returns its outcome to watch. The task runs up to its
// first wait before this returns, and continues whenever the test lets events run.
template <typename T> std::shared_ptr<Pending<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Pending<T>>();
    // The task and the outcome are passed as arguments and not captured. Arguments are kept in the
    // coroutine's own frame, whereas captures live in the lambda object, which is gone at the end
    // of this statement while the coroutine may still be waiting.
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> o) -> QCoro::Task<> {
        try {
            o->value.emplace(co_await std::move(t));
        } catch (...) {
            // Keeps the exception for failure(), since there is no caller left to receive it.
            o->error = std::current_exception();
        }
        o->done = true;
    }(std::move(task), out);
    return out;
}

// Wraps a task without a result into one that gives true, because Pending cannot hold an optional
// void.
std::shared_ptr<Pending<bool>> startVoid(QCoro::Task<> task)
{
    return start([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

// Global values of one test, emptied before and after.
struct CleanGlobals {
    // Starts from no base address and no configuration, so that a value left by another test is
    // not taken for a cached one, which would skip the discovery.
    CleanGlobals()
    {
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
    }
    ~CleanGlobals()
    {
        // Lets go of the test's container before the values are cleared, as it belongs to a test
        // that is ending.
        publishClientConfigTo({});
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
    }
};

// Members go in reverse order of declaration: the resolver ends before the servers it talks to,
// then the global values are cleared, and the clock goes last.
struct Discovery : ::testing::Test {
    test::VirtualClock clock;
    CleanGlobals globals;
    DemoPanel panel;  // resolvers, the demo's configuration and hosts
    PanelServer hosts;  // plain hosts "/<name>", 404 unless served
    PanelServer sources;
    std::unique_ptr<PanelHostResolver> resolver;

    // Each named host notes the arrival and then looks at served, at the time of the request. A
    // test can therefore bring a host up or take it down halfway, and refused probes are counted
    // too.
    void SetUp() override
    {
        // Virtual time of every probe arrival, per host name.
        for (const char* name : { "a", "b", "c", "d", "e", "x1", "x2" }) {
            const QByteArray path = QByteArray("/") + name + "/guest/comm/config";
            hosts.route(path, [this, name = QString::fromLatin1(name)](const PanelServer::Request&) {
                probedAt.emplace_back(name, clock.now());
                return PanelServer::Reply { served.contains(name) ? 200 : 404, R"({"data": {}})" };
            });
        }
    }

    // One server stands for many hosts, told apart by the path. This works because a listed host
    // with a path keeps it when it is probed.
    QString host(const char* name) const { return hosts.url(QStringLiteral("/") + QLatin1String(name)); }
    // Serves a configuration and returns its address. Calling it again with the same name changes
    // the answer at the same address, which lets a test alter what an existing resolver finds.
    QString source(const char* name, const std::vector<QString>& listed)
    {
        sources.serve(QByteArray("/") + name, { 200, configBody(listed), { { "Content-Type", "application/json" } } });
        return sources.url(QStringLiteral("/") + QLatin1String(name));
    }
    // Replaces the current resolver, so a reference from an earlier call must not be used
    // afterwards. Both DNS resolvers point to the demo panel.
    PanelHostResolver& make(std::vector<QString> list)
    {
        resolver = std::make_unique<PanelHostResolver>(std::move(list), DohResolvers { panel.base(), panel.base() });
        return *resolver;
    }
    std::vector<QString> probedNames() const
    {
        std::vector<QString> out;
        for (const auto& [name, at] : probedAt)
            out.push_back(name);
        return out;
    }
    // Virtual time from begin to the arrival of probe i, counted from 0. The probe must have
    // arrived, or at() throws.
    base::Millis probedSince(std::size_t i, base::TimePoint begin) const
    {
        return std::chrono::duration_cast<base::Millis>(probedAt.at(i).second - begin);
    }
    // Steps the virtual clock, letting the network work in between, until done.
    base::Millis drive(const bool& done, base::Millis step = 100ms)
    {
        const auto begin = clock.now();
        // Gives up after 600 steps, which is 60 virtual seconds at the default step. Each round
        // waits at most 5 ms of real time for the network before the clock moves, so a task that
        // hangs fails within seconds.
        for (int i = 0; i < 600 && !done; ++i) {
            test::processEventsUntil([&] { return done; }, 5ms);
            // Checks again before stepping, so that the time returned does not include a step made
            // after the task had finished.
            if (!done)
                clock.advance(step);
        }
        EXPECT_TRUE(done);
        return std::chrono::duration_cast<base::Millis>(clock.now() - begin);
    }
    // Lets the network work for up to 5 real seconds without moving the virtual clock. What
    // happens in here takes no virtual time, and that is why arrival times can be compared
    // exactly.
    bool settle(const std::function<bool()>& until) { return test::processEventsUntil(until, 5000ms); }

    // Names of the hosts that answer 200. The others answer 404.
    std::set<QString> served;
    std::vector<std::pair<QString, base::TimePoint>> probedAt;
};

// The first source lists a, b and c, the second b and d. Hosts a and b are probed at 0 ms and c at
// 200 ms. If the second source answers at 100 ms, d goes along with c; if it answers at 300 ms, d
// is probed right then.
TEST_F(Discovery, ProbesInBatchesOfTwoAndLateHostsJoinTheQueue)
{
    for (const bool lateSecond : { false, true }) {
        SCOPED_TRACE(lateSecond ? "second source after C" : "second source within 200 ms");
        probedAt.clear();
        const QString first = source("s1", { host("a"), host("b"), host("c") });
        const QString second = source("s2", { host("b"), host("d") });
        sources.script("/s2", PanelScript::delay(lateSecond ? 300ms : 100ms));
        auto& r = make({ first, second });
        // The server keeps its requests across both passes, so the second pass has to look for one
        // more than before, not for the first one.
        const std::size_t asked = sources.requestsFor("/s2").size();
        const auto begin = clock.now();
        auto outcome = start(r.resolveClientConfig());

        // The clock must stand still until both probes and the second source's request have
        // arrived. Moved too early, it would shift the start of the 200 ms wait or of the source's
        // delay.
        ASSERT_TRUE(settle([&] { return probedAt.size() == 2 && sources.requestsFor("/s2").size() > asked; }));
        clock.advance(100ms);  // the second source answers within the first wait, or not
        if (!lateSecond) {
            // Makes sure d is queued before the wait ends. Otherwise the next step could start c
            // alone.
            ASSERT_TRUE(settle([&] { return r.hostQueue().size() == 4; }));
        }
        clock.advance(100ms);
        // At 200 ms the first wait is over. In the late case c goes alone, since the second source
        // has not answered yet.
        ASSERT_TRUE(settle([&] { return probedAt.size() == (lateSecond ? 3u : 4u); }));
        if (lateSecond) {
            clock.advance(100ms);
            ASSERT_TRUE(settle([&] { return probedAt.size() == 4; }));
        }
        ASSERT_TRUE(settle([&] { return outcome->done; }));

        std::vector<QString> names = probedNames();
        // The two probes of the first batch leave together and may arrive in either order, so just
        // these two are sorted.
        std::sort(names.begin(), names.begin() + 2);
        EXPECT_EQ(names, (std::vector<QString> { "a", "b", "c", "d" }));
        EXPECT_EQ(probedSince(0, begin), 0ms);
        EXPECT_EQ(probedSince(1, begin), 0ms);
        EXPECT_EQ(probedSince(2, begin), 200ms);
        EXPECT_EQ(probedSince(3, begin), lateSecond ? 300ms : 200ms) << "a late host starts at once";
        // Host b is listed by both sources and queued once.
        EXPECT_EQ(r.hostQueue(), (std::vector<QString> { host("a"), host("b"), host("c"), host("d") }));
        EXPECT_EQ(outcome->failure(), QStringLiteral("所有配置源的hosts API都不可用")) << "every probe 404";
        EXPECT_EQ(r.errorCode(), QStringLiteral("API_HOST_ERROR"));
        // Removes the delay, so the next pass sets its own.
        sources.unscript("/s2");
    }
}

// A configuration lists at most so many distinct hosts; later ones are never
// probed. Each configuration has its own allowance.
TEST_F(Discovery, AConfigurationGivesAtMostItsShareOfHosts)
{
    // Host a would answer if it were asked, so the failure at the end also proves that it was left
    // out.
    served = { "a" };
    std::vector<QString> listed;
    std::vector<QString> expected;
    // The dead hosts fill the share up to one place, b takes the last one, and a is one too many.
    // Each dead host is listed twice, which would use up the share early if duplicates counted.
    for (std::size_t i = 0; i < maxHostsPerConfig - 1; ++i) {
        const QString dead = QStringLiteral("http://127.0.0.1:%1/dead%2").arg(hosts.port()).arg(i);
        listed.insert(listed.end(), { dead, dead });  // a duplicate takes no share
        expected.push_back(dead);
    }
    listed.push_back(host("b"));
    expected.push_back(host("b"));
    listed.push_back(host("a"));  // one past the share
    // The second configuration repeats b, which is queued already, and adds c. That c is still
    // accepted shows that the spent share of the first does not count against the second.
    auto& r = make({ source("long", listed), source("short", { host("b"), host("c") }) });
    sources.script("/short", PanelScript::delay(300ms));  // after the long one
    auto outcome = start(r.resolveClientConfig());
    // Works through the queue batch by batch, stepping the clock over the waits in between.
    drive(outcome->done);
    sources.unscript("/short");
    expected.push_back(host("c"));
    EXPECT_EQ(r.hostQueue(), expected);
    EXPECT_TRUE(hosts.requestsFor("/a/guest/comm/config").empty());
    EXPECT_EQ(outcome->failure(), QStringLiteral("所有配置源的hosts API都不可用"));
}

TEST_F(Discovery, HostFormsAsProbed)
{
    // Just these two paths answer, so the path that was reached tells which base address was
    // formed.
    hosts.serve("/custom/path/guest/comm/config", { 200, "{}" });
    hosts.serve("/api/v1/guest/comm/config", { 200, "{}" });
    const QString origin = hosts.url(QString());
    // The same address without its scheme.
    const QString bare = origin.mid(QStringLiteral("http://").size());
    struct Case {
        QString listed;
        std::optional<QString> base;  // of probeBaseOf
        std::optional<QString> answered;  // of probeApiHost
        QByteArray requested;  // path that reached the host, empty for none
    };
    const Case cases[] = {
        { origin + "/custom/path", origin + "/custom/path", origin + "/custom/path", "/custom/path/guest/comm/config" },
        { origin + "/", origin + "/api/v1", origin + "/api/v1", "/api/v1/guest/comm/config" },
        { " " + origin + " ", origin + "/api/v1", origin + "/api/v1", "/api/v1/guest/comm/config" },
        { bare, bare + "/api/v1", std::nullopt, {} },  // no scheme is added: the request cannot go
        { QStringLiteral("http://10.1.2.3/panel"), std::nullopt, std::nullopt, {} },
        // The scheme in any letter case: the same rule, the same address.
        { QStringLiteral("HTTP://0.0.0.0:1/api/v1"), std::nullopt, std::nullopt, {} },
        { QStringLiteral("Http://10.1.2.3"), std::nullopt, std::nullopt, {} },
        { QStringLiteral("HTTP") + origin.mid(4) + "/", origin + "/api/v1", origin + "/api/v1",
            "/api/v1/guest/comm/config" },
        { QStringLiteral("HTTPS://panel.example"), QStringLiteral("https://panel.example/api/v1"), {}, {} },
        { QStringLiteral("http://localhost:1/x"), QStringLiteral("http://localhost:1/x"), std::nullopt, {} },
        { QStringLiteral("https://panel.example"), QStringLiteral("https://panel.example/api/v1"), {}, {} },
        { QString(), std::nullopt, std::nullopt, {} },
    };
    auto& r = make({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.toStdString());
        EXPECT_EQ(probeBaseOf(c.listed), c.base);
        if (c.listed.startsWith(QLatin1String("https://panel.example"), Qt::CaseInsensitive))
            continue;  // not probed: no network here
        // Counted before the probe, so that a case that sends nothing is seen as such and does not
        // show the path of the case before it.
        const std::size_t before = hosts.requests().size();
        EXPECT_EQ(test::runTask(r.probeApiHost(c.listed)), c.answered);
        const auto& seen = hosts.requests();
        EXPECT_EQ(seen.size() > before ? seen.back().path : QByteArray(), c.requested);
    }
}

TEST_F(Discovery, FailuresNameTheirCause)
{
    const l10n::LocalizedMessages m;
    // Two ways for a source to answer and still be useless: a body that is no JSON, and hosts
    // given as a text instead of a list.
    sources.serve("/broken", { 200, "not json" });
    sources.serve("/nolist", { 200, R"({"hosts": "a"})" });
    struct Case {
        const char* name;
        std::vector<QString> list;
        QString failure;
        std::optional<QString> code;
    };
    // The code tells how far a discovery got. If no source can be read it is CONFIG_ERROR; if a
    // source was read but no host is usable, even because it lists none, it is API_HOST_ERROR.
    // Without any source there is a message but no code.
    const Case cases[] = {
        { "no source", {}, m.cannotGetConfig(), std::nullopt },
        { "none answers",
            { sources.url("/broken"), sources.url("/nolist"), sources.url("/missing"),
                QStringLiteral("nothing.demo.test") },
            QStringLiteral("所有配置源都失败"), QStringLiteral("CONFIG_ERROR") },
        { "no host listed", { source("empty", {}) }, QStringLiteral("所有配置源的hosts API都不可用"),
            QStringLiteral("API_HOST_ERROR") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new resolver for each case, so a code left by the case before cannot satisfy the
        // check.
        auto& r = make(c.list);
        auto outcome = start(r.discoverApiHost());
        drive(outcome->done);
        EXPECT_EQ(outcome->failure(), c.failure);
        EXPECT_EQ(r.errorCode(), c.code);
        // A failed discovery must not leave a half-found configuration behind.
        EXPECT_FALSE(currentClientConfig());
    }
}

TEST_F(Discovery, TxtRecordsJoinAndDecode)
{
    // The demo's record: a CNAME, two TXT records of quoted base64 chunks with blanks, an A record.
    auto& r = make({ QStringLiteral("config.demo.test") });
    auto outcome = start(r.discoverApiHost());
    drive(outcome->done);
    ASSERT_TRUE(outcome->value) << outcome->failure().toStdString();
    EXPECT_EQ(outcome->value->hosts.front(), panel.base());
    const QString chosen = shell::currentApiBaseUrl().value_or(QString());
    // Two addresses of the demo panel can answer, and whichever does so first is chosen, so either
    // is right.
    EXPECT_TRUE(chosen == panel.apiBase() || chosen == panel.secondApiBase()) << chosen.toStdString();
    // The answer may have come from the other resolver, so this request may still be on its way
    // when the discovery ends.
    ASSERT_TRUE(settle([&] { return !panel.server().requestsFor("/resolve").empty(); }));
    const auto aliQueries = panel.server().requestsFor("/resolve");
    EXPECT_EQ(aliQueries.front().query, "name=config.demo.test&type=TXT");

    // Wraps records in a DNS answer in JSON form. In it type 16 is TXT, 5 is CNAME and 1 is A, and
    // records other than TXT are to be ignored.
    const auto txt = [](std::vector<Json> records) { return Json { { "Status", 0 }, { "Answer", records } }; };
    // One record in two quoted chunks. Quotes and the blank between them are removed and the
    // chunks joined, giving eyJhIjogMX0=, which decodes to an object with a set to 1.
    const Json half1 = { { "type", 16 }, { "data", "\"eyJhIjog\" \"MX0=\"" } };
    EXPECT_EQ(joinTxtAnswer(txt({ half1, { { "type", 5 }, { "data", "x." } } })), QStringLiteral("eyJhIjogMX0="));
    EXPECT_EQ(decodeConfigText(Json("eyJhIjogMX0=")), (Json { { "a", 1 } }));
    // A TXT record whose data is not text spoils the whole answer, good half included, while one
    // without data is merely passed over.
    EXPECT_EQ(joinTxtAnswer(txt({ half1, { { "type", 16 }, { "data", 5 } } })), std::nullopt) << "non-text data";
    EXPECT_EQ(joinTxtAnswer(txt({ half1, { { "type", 16 } } })), QStringLiteral("eyJhIjogMX0=")) << "no data: skipped";
    EXPECT_EQ(joinTxtAnswer(txt({ { { "type", 1 }, { "data", "127.0.0.1" } } })), std::nullopt);
    EXPECT_EQ(joinTxtAnswer(Json { { "Status", 0 } }), std::nullopt);

    // A resolver that has no record, or answers badly, is nothing; the other one still counts.
    panel.setDnsAnswer(QStringLiteral("bad.demo.test"), Json { { "Status", 2 } });
    // An answer without records gives no configuration and does not throw.
    EXPECT_FALSE(test::runTask(r.lookupTxtConfig(QStringLiteral("https://bad.demo.test"))));
    panel.server().script("/resolve", PanelScript::answer({ 500, "down" }));
    EXPECT_TRUE(test::runTask(r.lookupTxtConfig(QStringLiteral("https://config.demo.test"))));
    EXPECT_FALSE(test::runTask(r.queryDohTxt(QStringLiteral("config.demo.test"), DnsProvider::aliDns)));
}

TEST_F(Discovery, BodiesPlainOrBase64AndWithinTheLimit)
{
    auto& r = make({});
    // The same configuration once as plain JSON and once as base64. The reader tells them apart by
    // itself, and both must give equal results.
    const auto plain = test::runTask(r.fetchConfigSource(panel.configSourceUrl()));
    const auto encoded = test::runTask(r.fetchConfigSource(panel.configSourceUrl(QStringLiteral("client.b64"))));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*plain, *encoded);
    EXPECT_EQ(plain->more, panel.url(QStringLiteral("/links.json")));

    // The same configuration padded to just under and just over 5 MiB.
    const QByteArray body = configBody({ host("a") });
    // Blanks after JSON change nothing but the size. The padding brings this body to exactly
    // maxConfigBytes, which is still accepted, and the next one is a single byte longer and is
    // refused.
    sources.serve("/fits", { 200, body + QByteArray(maxConfigBytes - body.size(), ' ') });
    sources.serve("/over", { 200, body + QByteArray(maxConfigBytes - body.size() + 1, ' ') });
    EXPECT_TRUE(test::runTask(r.fetchConfigSource(sources.url("/fits"))));
    EXPECT_FALSE(test::runTask(r.fetchConfigSource(sources.url("/over"))));
    // This answer does not announce its length, so the limit has to take effect on the bytes as
    // they arrive.
    sources.script("/stream", PanelScript::body(maxConfigBytes + 1, PanelScript::BodyEnd::withoutLength));
    EXPECT_FALSE(test::runTask(r.fetchConfigSource(sources.url("/stream"))));

    const l10n::LocalizedMessages m;
    // An error marked as too large must come out as an HttpError of the same kind with the
    // readable message as its inner error. That is why a second throw and catch follows inside the
    // first.
    shell::HttpError tooLarge(shell::HttpErrorKind::unknown, QStringLiteral("too large"));
    tooLarge.asTooLarge();
    try {
        std::rethrow_exception(rejectOversizedConfig(std::make_exception_ptr(tooLarge)));
    } catch (const shell::HttpError& e) {
        EXPECT_EQ(e.kind(), shell::HttpErrorKind::unknown);
        try {
            std::rethrow_exception(e.inner());
        } catch (const shell::TextError& inner) {
            EXPECT_EQ(inner.text(), m.configDataTooLarge());
        }
    }
}

TEST_F(Discovery, HttpsSourcesAreVerified)
{
    const auto tls = test::makeSelfSignedCertificate();
    ASSERT_TRUE(tls);
    PanelServer secure(PanelServer::Options { .tls = PanelServer::Tls { tls->certificate, tls->key } });
    secure.serve("/client", { 200, configBody({ host("a") }) });
    // With a certificate it does not trust, the fetch gives no configuration instead of throwing,
    // like other failures of a source.
    EXPECT_FALSE(test::runTask(make({}).fetchConfigSource(secure.url("/client")))) << "untrusted certificate";
    auto& trusting = make({});
    // The extra certificate is given to this resolver's client. The same address that was refused
    // above is now read, so the refusal was due to the certificate alone.
    trusting.client().setExtraTrustedCertificates({ tls->certificate });
    EXPECT_TRUE(test::runTask(trusting.fetchConfigSource(secure.url("/client"))));
}

TEST_F(Discovery, OneDiscoveryForConcurrentCallersAndThePreviousHostFirst)
{
    // With a container set, a configuration that is found also shows up in its provider, which is
    // checked below.
    auto container = std::make_shared<base::rx::Container>();
    publishClientConfigTo(container);
    served = { "b" };
    const QString src = source("s", { host("a"), host("b") });
    auto& r = make({ src });
    // The second call is made before the first has finished and must join it. Two separate
    // discoveries would ask the source twice.
    auto one = start(r.getClientConfig());
    auto two = start(r.getClientConfig());
    drive(two->done);
    ASSERT_TRUE(one->value && two->value);
    EXPECT_EQ(*one->value, *two->value);
    EXPECT_EQ(sources.requestsFor("/s").size(), 1u);
    EXPECT_EQ(r.chosenBaseUrl(), host("b"));
    ASSERT_TRUE(container->read(storage::clientConfigProvider));
    EXPECT_EQ(*container->read(storage::clientConfigProvider), *one->value);
    // After a success the configuration is returned from memory, so the source's request count
    // stays at one.
    EXPECT_EQ(test::runTask(r.getClientConfig()), *one->value) << "cached";
    EXPECT_EQ(sources.requestsFor("/s").size(), 1u);

    // The next discovery: the chosen host goes first when a listed host
    // addresses it, in whatever form it is listed.
    struct Case {
        QString listed;
        bool first;
    };
    // The dead hosts x1 and x2 are listed ahead of b and would fill the first batch. Moved to the
    // front, b is probed in that batch and x2 is not reached. The comparison is made on the
    // address a host leads to, so a trailing slash or a leading blank does not matter, but a
    // longer path does.
    for (const Case& c : { Case { host("b"), true }, Case { host("b") + "/", true }, Case { " " + host("b"), true },
             Case { hosts.url("/b/guest"), false } }) {
        SCOPED_TRACE(c.listed.toStdString());
        probedAt.clear();
        served = { "b" };
        source("s", { host("x1"), host("x2"), c.listed });
        auto again = start(r.resolveClientConfig());
        if (c.first) {
            // Only network events run here and the clock stands still. The discovery can finish
            // just because b is in the first batch.
            ASSERT_TRUE(settle([&] { return again->done; })) << "no batch wait";
            const std::vector<QString> names = probedNames();
            EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("b")), 1);
            EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("x2")), 0) << "x2 was behind b";
        } else {
            drive(again->done);
            // The last host is probed at /b/guest/guest/comm/config, a path without a route, so
            // that probe is not noted and two names remain.
            EXPECT_EQ(probedNames().size(), 2u) << "x1, x2; then the other form, which is no host here";
        }
    }
}

TEST_F(Discovery, OfflineModeTakesAHostWithoutProbing)
{
    // The first host is the bare server root, so the base taken from it must end in /api/v1.
    const QString good = source("good", { hosts.url(QStringLiteral("/")), host("b") });
    sources.script("/silent", PanelScript::neverAnswer());
    sources.serve("/gone", { 404, "no" });

    // A cached configuration: its first host, addressed as a probe would.
    auto& r = make({ good });
    auto cached = std::make_shared<ClientConfig>();
    // The first host is a 10.x address, for which no base can be formed, so the second one is
    // taken.
    cached->hosts = { QStringLiteral("http://10.0.0.9"), hosts.url(QString()) };
    setCurrentClientConfig(cached);
    test::runTask(r.enterOfflineMode());
    EXPECT_EQ(shell::currentApiBaseUrl(), hosts.url(QStringLiteral("/api/v1"))) << "not the bare host";
    EXPECT_TRUE(r.isOfflineMode());
    EXPECT_EQ(r.errorCode(), QStringLiteral("OFFLINE_MODE"));
    // With a cached configuration, going offline asks neither a source nor a host.
    EXPECT_TRUE(sources.requests().empty());
    EXPECT_TRUE(probedAt.empty());

    // Without one: URL sources in turn, each given 5 s.
    setCurrentClientConfig(nullptr);
    // The list is worked through in order: the domain is passed over, the silent source uses up
    // its 5 s, the next answers 404, and the last gives the hosts.
    auto& s = make({ QStringLiteral("config.demo.test"), sources.url("/silent"), sources.url("/gone"), good });
    auto offline = startVoid(s.enterOfflineMode());
    const base::Millis took = drive(offline->done, 250ms);
    // At least 5 s proves that the silent source was waited for, and less than 10 s that it was
    // not waited for twice.
    EXPECT_GE(took, 5000ms);
    EXPECT_LT(took, 10000ms) << "the silent source is given up after 5 s";
    EXPECT_EQ(shell::currentApiBaseUrl(), hosts.url(QStringLiteral("/api/v1")));
    ASSERT_TRUE(currentClientConfig());
    // The configuration keeps the host as it was listed. The /api/v1 is added to the base address
    // alone.
    EXPECT_EQ(currentClientConfig()->hosts.front(), hosts.url(QStringLiteral("/")));
    EXPECT_TRUE(panel.server().requestsFor("/resolve").empty()) << "domain sources are not read";

    // Nothing found: the base stays.
    setCurrentClientConfig(nullptr);
    // The new resolver finds nothing, so the base set by the one before stays in place, and the
    // code is still OFFLINE_MODE.
    auto& none = make({ sources.url("/gone") });
    test::runTask(none.enterOfflineMode());
    EXPECT_EQ(shell::currentApiBaseUrl(), hosts.url(QStringLiteral("/api/v1")));
    EXPECT_EQ(none.errorCode(), QStringLiteral("OFFLINE_MODE"));
}

TEST_F(Discovery, TheOfflineFlagEndsWithADiscoveryOrASignInOnly)
{
    served = { "a" };
    const QString src = source("s", { host("a") });
    auto& r = make({ src });
    auto cached = std::make_shared<ClientConfig>();
    cached->hosts = { host("a") };
    setCurrentClientConfig(cached);
    test::runTask(r.enterOfflineMode());
    // The configuration is there, so this succeeds at once. It clears the error code but not the
    // offline flag, so the two must not be read as one state.
    EXPECT_TRUE(test::runTask(r.ensureApiConfigured())) << "cached: no discovery";
    EXPECT_TRUE(r.isOfflineMode()) << "the cached path keeps the flag";
    EXPECT_FALSE(r.errorCode());
    EXPECT_TRUE(sources.requests().empty());
    // The explicit way out, which needs no discovery.
    r.leaveOfflineMode();
    EXPECT_FALSE(r.isOfflineMode());

    test::runTask(r.enterOfflineMode());
    // Without a configuration the next call has to run a real discovery.
    setCurrentClientConfig(nullptr);
    auto found = start(r.ensureApiConfigured());
    drive(found->done);
    EXPECT_EQ(found->value, true);
    EXPECT_FALSE(r.isOfflineMode()) << "a successful discovery ends offline mode";
}

TEST_F(Discovery, ReconnectKeepsTheBaseAndFollowsTheOutcome)
{
    auto container = std::make_shared<base::rx::Container>();
    publishClientConfigTo(container);
    served = { "a" };
    const QString src = source("s", { host("a") });
    auto& r = make({ src });
    auto first = start(r.ensureApiConfigured());
    drive(first->done);
    ASSERT_EQ(first->value, true);
    // Sets the flag, so that the failed and the successful reconnect below can show what each does
    // to it.
    test::runTask(r.enterOfflineMode());

    // The panel is gone: the base stays for requests in flight, the configuration goes.
    served.clear();
    std::vector<bool> held;
    // Notes for each change whether a configuration is present. The one already held at this point
    // is not reported, so the record starts with the first change.
    auto listening = container->listen(
        storage::clientConfigProvider, [&](const std::shared_ptr<const ClientConfig>& c) { held.push_back(bool(c)); });
    // The reconnect runs up to its first wait inside start(), so the two checks that follow see
    // the state in between: the configuration is already dropped and the base is still there.
    auto failed = start(r.reconnectPanel());
    EXPECT_EQ(shell::currentApiBaseUrl(), host("a"));
    EXPECT_FALSE(container->read(storage::clientConfigProvider));
    drive(failed->done);
    // A failed reconnect gives false and does not throw. The flag stays, the code names the cause,
    // and the old base remains.
    EXPECT_EQ(failed->value, false);
    EXPECT_TRUE(r.isOfflineMode());
    EXPECT_EQ(r.errorCode(), QStringLiteral("API_HOST_ERROR"));
    EXPECT_EQ(shell::currentApiBaseUrl(), host("a"));

    // The host answers again, and the same resolver recovers without being rebuilt.
    served = { "a" };
    auto back = start(r.reconnectPanel());
    drive(back->done);
    EXPECT_EQ(back->value, true);
    EXPECT_FALSE(r.isOfflineMode());
    EXPECT_FALSE(r.errorCode());
    // The first reconnect removes the configuration and the second brings one back. The second
    // also starts without one, which is no change and adds no entry.
    EXPECT_EQ(held, (std::vector<bool> { false, true }));
}

TEST_F(Discovery, LinksDocumentOverUrlAndTxt)
{
    // The {base} in the link comes back as the panel's address in the check below.
    const QString linksText
        = QStringLiteral(R"({"groups": [{"name": "G", "list": [{"text": "T", "icon": "i", "link": "{base}/t"}]}]})");
    panel.setTxtConfig(QStringLiteral("links.demo.test"), linksText);
    const DohResolvers resolvers { panel.base(), panel.base() };

    // An address with a scheme is fetched directly, while a bare domain, as in the second call, is
    // looked up as a TXT record.
    const auto overUrl = test::runTask(fetchMoreLinks(panel.url(QStringLiteral("/links.json")), resolvers));
    ASSERT_TRUE(overUrl);
    ASSERT_EQ(overUrl->groups.size(), 2u);
    EXPECT_TRUE(overUrl->groups[0].list[1].needConnected);
    const auto overTxt = test::runTask(fetchMoreLinks(QStringLiteral("links.demo.test"), resolvers));
    ASSERT_TRUE(overTxt);
    EXPECT_EQ(overTxt->groups[0].list[0].link, panel.base() + "/t");
    // The TXT answer came from whichever resolver was first; the other
    // request may still be on its way.
    ASSERT_TRUE(settle([&] {
        return !panel.server().requestsFor("/dns-query").empty() && !panel.server().requestsFor("/resolve").empty();
    }));
    const auto cloudflare = panel.server().requestsFor("/dns-query");
    EXPECT_EQ(cloudflare.back().header("accept"), "application/dns-json");
    // The links are fetched with a client that does not send the product's User-Agent, unlike what
    // a shared client might do.
    EXPECT_NE(panel.server().requestsFor("/resolve").back().header("User-Agent"), shell::productUserAgent().toUtf8())
        << "no product headers on the links clients";
    // An empty address gives no links and no exception.
    EXPECT_FALSE(test::runTask(fetchMoreLinks(QString(), resolvers)));

    const l10n::LocalizedMessages m;
    sources.serve("/links500", { 500, "down" });
    sources.serve("/linksbad", { 200, "<html>" });
    // Here needConnected is 1 and not a boolean, and that one field makes the whole document
    // unusable.
    sources.serve("/linkstyped",
        { 200,
            R"({"groups": [{"name": "G", "list": [{"text": "T", "icon": "i", "link": "l", "needConnected": 1}]}]})" });
    struct Case {
        const char* path;
        QString logged;  // after the prefix
    };
    // For the wrongly typed document no text is given after the prefix, so just the prefix is
    // checked there.
    for (const Case& c : { Case { "/links500", m.serverReturnedError() + ": 500" },
             Case { "/linksbad", m.configParseFailed() }, Case { "/linkstyped", {} } }) {
        SCOPED_TRACE(c.path);
        // A new capture for each case, so that exactly one line per failure can be required.
        test::LogCapture log;
        EXPECT_FALSE(test::runTask(fetchMoreLinks(sources.url(QString::fromLatin1(c.path)), resolvers)));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].contains(QStringLiteral("获取更多链接配置失败: ") + c.logged))
            << log.lines[0].toStdString();
    }
}

// The update check's source as the shell builds it, with its three answers from here.
class Release final : public shell::ReleaseSource {
public:
    Release(PanelHostResolver& r, DohResolvers d)
        : resolver(r)
        , doh(std::move(d))
    { }
    QCoro::Task<std::optional<QString>> configuredUpdateUrl() override
    {
        // The namespace is needed: without it the name would mean this method, not the free
        // function. The other overrides do the same.
        return account::configuredUpdateUrl(resolver);
    }
    QCoro::Task<std::optional<QString>> fetchText(const QString& url) override
    {
        // The plain type leaves the body as it came, because a manifest may be base64 text, as the
        // one served at /manifest is.
        auto sending = client.get(url, shell::ResponseType::plain);
        const shell::HttpResponse response = co_await sending;
        co_return QString::fromUtf8(response.body);
    }
    QCoro::Task<std::optional<Json>> lookupTxtRelease(const QString& domain) override
    {
        return account::lookupTxtRelease(client, domain, doh);
    }
    std::optional<Json> decodeReleaseText(const QString& text) override { return account::decodeReleaseText(text); }

    // Held by reference, so the resolver must outlive this source.
    PanelHostResolver& resolver;
    DohResolvers doh;
    shell::HttpClient client;
};

TEST_F(Discovery, ReleaseManifestFromTheConfiguredSource)
{
    // The top-level version equals the running one and the entry for this platform is newer.
    // Getting 9.1.0 therefore shows that the platform's entry was used.
    const Json manifest = { { "version", "1.0.0" },
        { "platforms",
            { { releasePlatformKey().toStdString(),
                { { "version", "9.1.0" }, { "download_url", "https://dl.example/a.dmg" } } } } } };
    panel.setTxtConfig(QStringLiteral("release.demo.test"), QString::fromStdString(manifest.dump()));
    sources.serve("/manifest", { 200, QByteArray::fromStdString(manifest.dump()).toBase64() });
    served = { "a" };
    test::FakeCommandRunner runner;
    // The same manifest by two routes: first as a TXT record of a domain, then as base64 from an
    // address.
    for (const QString& updateUrl : { QStringLiteral("release.demo.test"), sources.url("/manifest") }) {
        SCOPED_TRACE(updateUrl.toStdString());
        // Without this the second pass would find the first one's configuration in memory and use
        // its UpdateUrl again.
        setCurrentClientConfig(nullptr);
        Json config = base::parseJson(configBody({ host("a") }).toStdString());
        config["UpdateUrl"] = updateUrl.toStdString();
        sources.serve("/s", { 200, QByteArray::fromStdString(config.dump()) });
        auto& r = make({ sources.url("/s") });
        Release release(r, { panel.base(), panel.base() });
        shell::UpdateCheck check(release, runner, platform::ToolPaths {}, false, QStringLiteral("1.0.0"));
        auto info = start(check.fetchReleaseInfo());
        drive(info->done);
        // Two levels are checked: the outer value is there if the task ended without an exception,
        // the inner one if a release was found. The next line reads through both.
        ASSERT_TRUE(info->value && *info->value) << info->failure().toStdString();
        EXPECT_EQ((**info->value)["version"], "9.1.0");
    }
    // The first resolver to answer ends the lookup, so the request to this one may arrive later.
    ASSERT_TRUE(settle([&] { return !panel.server().requestsFor("/resolve").empty(); }));
    const auto queries = panel.server().requestsFor("/resolve");
    EXPECT_EQ(queries.back().header("accept"), "application/dns-json") << "both resolvers asked for JSON";
}

TEST(DiscoverySources, OverridesAcceptOnlySafeAddresses)
{
    // An https address is accepted from any host, http just for loopback hosts, and a name without
    // a scheme because the flag is true. Blanks are trimmed, a scheme in capitals comes back in
    // small letters, and the empty entries appear in neither list.
    const SourceOverride parsed = parseSourceOverride(
        QStringLiteral(" https://a.example/c.json, http://127.0.0.1:8080/config/client,http://[::1]:9/x,"
                       "http://localhost:1/y, http://a.example/plain, config.demo.test, ftp://127.0.0.1/z,, "
                       "bad name, HTTP://a.example/upper, HTTPS://b.example/c.json"),
        true);
    EXPECT_EQ(parsed.accepted,
        (std::vector<QString> { "https://a.example/c.json", "http://127.0.0.1:8080/config/client", "http://[::1]:9/x",
            "http://localhost:1/y", "config.demo.test", "https://b.example/c.json" }));
    EXPECT_EQ(parsed.refused,
        (std::vector<QString> {
            "http://a.example/plain", "ftp://127.0.0.1/z", "bad name", "http://a.example/upper" }));
    // With the flag false the same domain name is no longer accepted.
    EXPECT_EQ(parseSourceOverride(QStringLiteral("config.demo.test, https://dns.example"), false).accepted,
        (std::vector<QString> { "https://dns.example" }))
        << "resolvers are addresses only";
}

// What scripts/run --panel does: the demo panel's source and resolvers in the variables.
TEST(DiscoverySources, TheVariablesPointARunAtTheDemoPanel)
{
    // The clock and the clean global values come first, so they outlast the panel and the
    // resolver.
    test::VirtualClock clock;
    CleanGlobals globals;
    DemoPanel demo;
    // One good address and one that must be refused, to show that a bad entry does not discard the
    // rest.
    qputenv("CORVANTA_CONFIG_SOURCES", (demo.configSourceUrl() + ",http://a.example/x").toUtf8());
    qputenv("CORVANTA_DOH_RESOLVERS", demo.base().toUtf8());
    test::LogCapture warnings;
    const std::vector<QString> list = readConfigSources();
    const DohResolvers doh = readDohResolvers();
    // Removed as soon as both have been read, so the last part of this test, and later tests, see
    // no override.
    qunsetenv("CORVANTA_CONFIG_SOURCES");
    qunsetenv("CORVANTA_DOH_RESOLVERS");
    EXPECT_EQ(list, std::vector<QString> { demo.configSourceUrl() }) << "plain http elsewhere is refused";
    // A single address in the variable serves for both resolvers.
    EXPECT_EQ(doh.aliDns, demo.base());
    EXPECT_EQ(doh.cloudflare, demo.base());
    // Using the variables is reported in the log, and the line for the sources also counts the
    // refused entry.
    ASSERT_EQ(warnings.lines.size(), 2u);
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("CORVANTA_CONFIG_SOURCES")));
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("1 refused")));

    PanelHostResolver r(list, doh);
    // No clock steps are needed, because a host of the first batch answers.
    const bool ok = test::runTask(r.ensureApiConfigured());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(shell::currentApiBaseUrl() == demo.apiBase() || shell::currentApiBaseUrl() == demo.secondApiBase());
    ASSERT_TRUE(currentClientConfig());
    EXPECT_EQ(currentClientConfig()->more, demo.url(QStringLiteral("/links.json")));

    // With the variables gone the built-in lists apply again, and these use https throughout.
    const std::vector<QString> builtIn = readConfigSources();
    EXPECT_EQ(builtIn.size(), 3u);
    for (const QString& s : builtIn)
        EXPECT_TRUE(s.startsWith(QLatin1String("https://")));
    EXPECT_TRUE(readDohResolvers().aliDns.startsWith(QLatin1String("https://")));
}

}  // namespace
}  // namespace corvanta::account
