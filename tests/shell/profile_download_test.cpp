/*
 * Tests how a subscription profile is downloaded, checked, stored and updated, against a scripted
 * panel server and a fake core. A test sets the answer for /sub, runs the download coroutine to
 * its end and then looks at the returned profile, the bytes the core was given, the file on disk
 * and the log lines. The log sink, the home directory and the API base URL are process-wide, so
 * the fixture resets them after each test. Time comes from a virtual clock, which lets the
 * 120-second deadline be tested without waiting for it.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/log.h"
#include "core/profile_files.h"
#include "core/setup_errors.h"
#include "panel_server.h"
#include "platform/app_paths.h"
#include "shell/http_client.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "l10n/localized_messages.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::shell {
namespace {

using core::Profile;
using standins::PanelScript;
using standins::PanelServer;

// FakeCore doesn't parse this text; whether a body passes depends on its validation field alone.
const QByteArray validYaml = "proxies:\n- {name: A, type: ss, server: a.test, port: 1, cipher: aes-128-gcm, password: p}\n";

Profile profileWith(std::int64_t id, const QString& label, const QString& url)
{
    Profile p;
    p.id = id;
    p.label = label;
    p.url = url;
    return p;
}

// Stands in for the core that checks a configuration. The answer has three forms: an empty string
// accepts the bytes, a text rejects them with that text as the error, and nullopt means that the
// core gave no answer.
class FakeCore final : public core::ProfileConfigCore {
public:
    QCoro::Task<std::optional<QString>> validateConfigBytes(QByteArray bytes) override
    {
        // Recorded before answering, so an empty list proves that a download was stopped before it
        // reached the core.
        validated.push_back(bytes);
        std::optional<QString> answer = validation;  // co_return moves from an lvalue
        co_return answer;
    }
    QCoro::Task<std::optional<core::Result<base::Json>>> getConfigBytes(QByteArray) override
    {
        co_return std::nullopt;
    }
    std::optional<QString> validation = QString();
    std::vector<QByteArray> validated;
};

// Records what updateProfile asks of its host, in order, without acting on it. The core is held by
// reference and must outlive this object.
class FakeUpdateHost final : public ProfileUpdateHost {
public:
    explicit FakeUpdateHost(FakeCore& core) : core_(core) {}
    core::ProfileConfigCore& profileCore() override { return core_; }
    void putProfile(const Profile& profile) override { stored.push_back(profile); }
    std::optional<std::int64_t> currentProfileId() const override { return current; }
    // Stores the quiet flag of each request, so the vector's length also tells how often an apply
    // was asked for.
    void debouncedApplyProfile(bool quiet) override { applies.push_back(quiet); }
    void setUpdating(const QString& key, bool updating) override { flags.emplace_back(key, updating); }

    std::optional<std::int64_t> current;
    std::vector<Profile> stored;
    std::vector<bool> applies;
    std::vector<std::pair<QString, bool>> flags;

private:
    FakeCore& core_;
};

// Joins a real temporary directory and a listening panel server with the fake core and the virtual
// clock.
class ProfileDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(panel.isListening());
        // Must come before a test asks for a profile path, so that files land in the temporary
        // directory and not in the user's home.
        platform::AppPaths::setHomeOverride(dir.filePath(QStringLiteral("home")));
        // The sink captures this fixture, so TearDown has to remove it before the log vector is
        // destroyed.
        base::setLogSink([this](base::LogLevel, const QString& line) { logs.push_back(line); });
    }
    void TearDown() override
    {
        base::setLogSink({});
        platform::AppPaths::setHomeOverride({});
        setCurrentApiBaseUrl(std::nullopt);
    }

    // Sets the answer for /sub. Tests call it again to change the answer between two downloads.
    void serveSub(QList<std::pair<QByteArray, QByteArray>> headers, QByteArray body = validYaml, int status = 200)
    {
        panel.serve("/sub", {status, std::move(body), std::move(headers)});
    }

    Profile fetch(const Profile& profile) { return test::runTask(fetchProfileFromUrl(profile, core)); }

    // Turns the outcome into one string to compare. HttpError and ConfigError are caught first
    // because their message() and text() give the wording under test, while what() serves for the
    // rest. A download that succeeds gives "<no error>", so a missing failure shows up as a
    // mismatch.
    QString fetchError(const Profile& profile)
    {
        try {
            fetch(profile);
        } catch (const HttpError& e) {
            return e.message();
        } catch (const core::ConfigError& e) {
            return e.text();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<no error>");
    }

    // The test URLs carry "secret-token" in their query, so finding it in a line means that a full
    // address was logged.
    bool loggedToken() const
    {
        for (const QString& line : logs) {
            if (line.contains(QStringLiteral("secret-token")))
                return true;
        }
        return false;
    }

    test::VirtualClock clock;
    QTemporaryDir dir;
    PanelServer panel;
    FakeCore core;
    std::vector<QString> logs;
};

TEST(DispositionFileName, Table)
{
    // A semicolon inside quotes does not end the name. The extended filename* form wins over the
    // plain one wherever it stands and however it is cased, and its percent escapes are decoded as
    // UTF-8. If it is malformed, the plain filename is used.
    struct Case {
        std::optional<QString> value;
        std::optional<QString> name;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("attachment"), std::nullopt},
        {QStringLiteral("attachment; filename=sub.yaml"), QStringLiteral("sub.yaml")},
        {QStringLiteral("attachment; filename=\"my; sub.yaml\""), QStringLiteral("my; sub.yaml")},
        {QStringLiteral("attachment; filename*=UTF-8''x.yaml; filename=y.yaml"), QStringLiteral("x.yaml")},
        {QStringLiteral("attachment; filename=y.yaml; FILENAME*=utf-8'en'%E4%BD%A0.yaml"), QStringLiteral("你.yaml")},
        {QStringLiteral("attachment; filename*=broken; filename=y.yaml"), QStringLiteral("y.yaml")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFileNameForDisposition(c.value), c.name) << c.value.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(FirstNonBlank, Table)
{
    EXPECT_EQ(firstNonBlank(QStringLiteral(" Home "), {QStringLiteral("sub.yaml")}), QStringLiteral("Home"));
    // The blank first value, the missing one and the single space are passed over, and " 7 " comes
    // back trimmed.
    EXPECT_EQ(firstNonBlank(QStringLiteral("  "), {std::nullopt, QStringLiteral(" "), QStringLiteral(" 7 ")}),
              QStringLiteral("7"));
    EXPECT_EQ(firstNonBlank(std::nullopt, {std::nullopt}), QString());
}

TEST_F(ProfileDownloadTest, LabelComesFromProfileThenDispositionThenId)
{
    // The label falls through three sources: the profile's own, the file name from the header, and
    // the id. The last row has a label of one space, which counts as blank, and no header, so id
    // 42 becomes "42".
    struct Case {
        QString label;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QString expected;
    } cases[] = {
        {QStringLiteral("Home"), {{"Content-Disposition", "attachment; filename=sub.yaml"}}, QStringLiteral("Home")},
        {QString(), {{"Content-Disposition", "attachment; filename=sub.yaml"}}, QStringLiteral("sub.yaml")},
        {QString(), {{"content-disposition", "attachment; filename*=UTF-8''x.yaml; filename=y.yaml"}},
         QStringLiteral("x.yaml")},
        {QStringLiteral(" "), {}, QStringLiteral("42")},
    };
    for (const auto& c : cases) {
        serveSub(c.headers);
        const Profile saved = fetch(profileWith(42, c.label, panel.url(QStringLiteral("/sub?token=secret-token"))));
        EXPECT_EQ(saved.label, c.expected);
    }
}

TEST_F(ProfileDownloadTest, StoresTheBodyWithTrafficFiguresAndSubscriptionUserAgent)
{
    serveSub({{"subscription-userinfo", "upload=100; download=200; total=1000; expire=42"}});
    const Profile saved = fetch(profileWith(5, QStringLiteral("S"), panel.url(QStringLiteral("/sub?token=secret-token"))));
    EXPECT_EQ(saved.subscriptionInfo, (core::SubscriptionInfo{100, 200, 1000, 42}));
    // The virtual clock has not been moved since the download, so the time can be compared
    // exactly.
    EXPECT_EQ(saved.lastUpdateDate, QDateTime::fromMSecsSinceEpoch(clock.nowMs()));
    EXPECT_EQ(core.validated, std::vector<QByteArray>{validYaml});
    QFile file(core::profilePath(5));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Applying protectProfileBytes to the stored bytes gives the YAML back, so the file is read
    // through it and not compared raw.
    EXPECT_EQ(core::protectProfileBytes(file.readAll()), validYaml);
    ASSERT_EQ(panel.requestsFor("/sub").size(), 1u);
    EXPECT_TRUE(panel.requestsFor("/sub")[0].header("User-Agent").startsWith("Sorvaquint/v"));
    // The query must reach the server whole, although the log may not show it.
    EXPECT_EQ(panel.requestsFor("/sub")[0].query, "token=secret-token");

    // Without the header every figure is 0.
    serveSub({});
    // The profile passed in still holds 100, 200, 1000 and 42 from the first download; the new
    // result must not keep them.
    EXPECT_EQ(fetch(saved).subscriptionInfo, core::SubscriptionInfo{});
    EXPECT_FALSE(loggedToken());
}

TEST_F(ProfileDownloadTest, DuplicatedHeadersAndRejectedBodiesStoreNothing)
{
    const Profile profile = profileWith(6, QString(), panel.url(QStringLiteral("/sub?token=secret-token")));
    // The two names differ only in case and still count as one header, which the error names in
    // lower case.
    serveSub({{"subscription-userinfo", "upload=1"}, {"Subscription-Userinfo", "upload=2"}});
    EXPECT_EQ(fetchError(profile), QStringLiteral("More than one value for header subscription-userinfo"));
    serveSub({{"content-disposition", "attachment; filename=a.yaml"}, {"content-disposition", "inline"}});
    EXPECT_EQ(fetchError(profile), QStringLiteral("More than one value for header content-disposition"));
    // Both refusals came before the core was asked, so a bad header costs no validation.
    EXPECT_TRUE(core.validated.empty());

    serveSub({});
    core.validation = QStringLiteral("yaml: unmarshal errors: line 1");
    EXPECT_EQ(fetchError(profile), QStringLiteral("yaml: unmarshal errors: line 1"));
    // No answer from the core counts as a failure, not as acceptance.
    core.validation = std::nullopt;
    EXPECT_EQ(fetchError(profile), l10n::LocalizedMessages().coreNoAnswer());
    // None of the four failed downloads may leave a file behind.
    EXPECT_FALSE(QFile::exists(core::profilePath(6)));
    EXPECT_FALSE(loggedToken());
}

// A profile past the limit is refused while it arrives, announced or not:
// nothing reaches the core and the stored file stays as it was.
TEST_F(ProfileDownloadTest, AProfileOverTheLimitIsRefusedAndTheOldOneStays)
{
    const Profile profile = profileWith(6, QStringLiteral("Home"), panel.url(QStringLiteral("/sub")));
    serveSub({});
    // Puts a good profile on disk first, so that there is something a refused download could
    // damage.
    fetch(profile);
    QFile stored(core::profilePath(6));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    core.validated.clear();

    struct Case {
        const char* name;
        qsizetype bytes;
        PanelScript::BodyEnd end;
        bool accepted;
    };
    // The limit itself is still allowed: maxProfileBytes passes and one byte more is refused. The
    // length is announced in one row and left out in another, because a size check on the header
    // alone would miss the second.
    const Case cases[] = {
        {"announced, one byte over", maxProfileBytes + 1, PanelScript::BodyEnd::withLength, false},
        {"unannounced, one byte over", maxProfileBytes + 1, PanelScript::BodyEnd::withoutLength, false},
        {"unannounced, at the limit", maxProfileBytes, PanelScript::BodyEnd::withoutLength, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.validated.clear();
        core.validation = QStringLiteral("not a configuration");  // keeps the stored file as it is
        panel.script("/sub", PanelScript::body(c.bytes, c.end));
        const QString failure = fetchError(profile);
        // An accepted body reaches the core whole and is then rejected by the fake's text, so this
        // error proves that the size check let it through.
        if (c.accepted) {
            EXPECT_EQ(failure, QStringLiteral("not a configuration"));
            ASSERT_EQ(core.validated.size(), 1u);
            EXPECT_EQ(core.validated[0].size(), c.bytes);
        } else {
            EXPECT_EQ(failure, l10n::LocalizedMessages().responseDataTooLarge());
            EXPECT_TRUE(core.validated.empty());
        }
        // Reopened for each row so that reading starts again at the first byte.
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), before);
        stored.close();
    }

    // The account's update, which otherwise only answers none, says why.
    panel.script("/sub", PanelScript::body(maxProfileBytes + 1, PanelScript::BodyEnd::withLength));
    try {
        test::runTask(updateProfileFromSubscriptionUrl(profile, profile.url, core));
        // Reached if the update returns at all, with a profile or with none; both would hide the
        // reason from the user.
        ADD_FAILURE() << "no size refusal";
    } catch (const ProfileTooLargeError& e) {
        EXPECT_EQ(e.text(), l10n::LocalizedMessages().responseDataTooLarge());
    }
}

// The whole answer has 120 seconds: a server that trickles it a byte a
// second cannot hold the download (and the profile's updating flag) open.
TEST_F(ProfileDownloadTest, ATrickledDownloadEndsAtTheAnswersDeadline)
{
    using namespace std::chrono_literals;
    const Profile profile = profileWith(6, QStringLiteral("Home"), panel.url(QStringLiteral("/sub")));
    // Sent in full, this would take 600 seconds, five times the deadline, yet the connection is
    // never silent for long. Only a limit on the whole answer can end it.
    panel.script("/sub", PanelScript::trickle(600, 1s));
    bool done = false;
    std::optional<HttpErrorKind> failure;
    // The closure is gone once this statement ends, while the coroutine may still be suspended, so
    // it takes parameters and captures nothing. The task moves into the coroutine's frame, and the
    // two references point to locals of the test.
    [](QCoro::Task<Profile> task, bool& finished, std::optional<HttpErrorKind>& kind) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const HttpError& e) {
            kind = e.kind();
        } catch (...) {
        }
        // Set after any outcome, including an exception of another type, so the loop below doesn't
        // run on for nothing; the failure check then reports the wrong kind.
        finished = true;
    }(fetchProfileFromUrl(profile, core), done, failure);

    const auto begin = clock.now();
    // At most 600 steps of 250 ms, or 150 virtual seconds, which leaves room past the expected end
    // at 120.
    for (int step = 0; step < 600 && !done; ++step) {
        // The sockets need the event loop while the deadline follows the virtual clock, so each
        // step handles events first and then moves the clock.
        test::processEventsUntil([&] { return done; }, 3ms);
        if (!done)
            clock.advance(250ms);
    }
    ASSERT_TRUE(done) << "still downloading after " << (clock.now() - begin) / 1s << " s";
    EXPECT_GE(clock.now() - begin, 120s);
    // The two seconds of slack allow for the clock moving in steps and for events that are handled
    // a step later.
    EXPECT_LE(clock.now() - begin, 122s);
    EXPECT_EQ(failure, HttpErrorKind::receiveTimeout);
    EXPECT_TRUE(core.validated.empty());
    EXPECT_FALSE(QFile::exists(core::profilePath(6)));
}

TEST_F(ProfileDownloadTest, UpdateProfileStoresAppliesAndAlwaysClearsTheFlag)
{
    FakeUpdateHost host(core);
    // Makes profile 8 the current one; 9 is updated and stored in the same way but must not
    // trigger an apply.
    host.current = 8;
    serveSub({});
    test::runTask(updateProfile(profileWith(8, QStringLiteral("Cur"), panel.url(QStringLiteral("/sub"))), host));
    test::runTask(updateProfile(profileWith(9, QStringLiteral("Other"), panel.url(QStringLiteral("/sub"))), host));
    ASSERT_EQ(host.stored.size(), 2u);
    EXPECT_EQ(host.applies, std::vector<bool>{true});  // only the current one, quietly

    serveSub({}, "gone", 404);
    // With a 404 the error goes on to the caller, and still the updating flag is cleared, as the
    // third entry below shows.
    EXPECT_ANY_THROW(test::runTask(updateProfile(profileWith(8, QString(), panel.url(QStringLiteral("/sub"))), host)));
    EXPECT_EQ(host.stored.size(), 2u);
    // One entry for each of the three calls, the failed one included, each setting the flag to
    // false.
    const std::vector<std::pair<QString, bool>> flags{
        {QStringLiteral("profile_8"), false}, {QStringLiteral("profile_9"), false}, {QStringLiteral("profile_8"), false}};
    EXPECT_EQ(host.flags, flags);
}

TEST_F(ProfileDownloadTest, ReplaceSubscriptionUrlTable)
{
    // Scheme, host and port come from the base; path, query and fragment stay with the URL. A base
    // without a port therefore drops 8080, and a base with 8443 adds it. The URL comes back
    // unchanged when the base is missing, empty or has no host. Port 99999 is out of range, so
    // that URL stays as it is too, but the attempt is logged.
    struct Case {
        std::optional<QString> base;
        QString url;
        QString expected;
        bool logs;
    } cases[] = {
        {QStringLiteral("https://p.test/api/v1"), QStringLiteral("http://s.test:8080/sub?token=T"),
         QStringLiteral("https://p.test/sub?token=T"), true},
        {QStringLiteral("https://p.test:8443/api/v1"), QStringLiteral("http://s.test/sub?token=T#f"),
         QStringLiteral("https://p.test:8443/sub?token=T#f"), true},
        {QStringLiteral("https://p.test/api/v1"), QStringLiteral("https://p.test/sub?token=T"),
         QStringLiteral("https://p.test/sub?token=T"), false},
        {std::nullopt, QStringLiteral("http://s.test/sub"), QStringLiteral("http://s.test/sub"), false},
        {QString(), QStringLiteral("http://s.test/sub"), QStringLiteral("http://s.test/sub"), false},
        {QStringLiteral("/api/v1"), QStringLiteral("http://s.test/sub"), QStringLiteral("http://s.test/sub"), false},
        {QStringLiteral("https://p.test/api/v1"), QString(), QString(), false},
        {QStringLiteral("https://p.test/api/v1"), QStringLiteral("http://s.test:99999/sub"),
         QStringLiteral("http://s.test:99999/sub"), true},
        // Only web addresses move onto the panel.
        {QStringLiteral("https://p.test/api/v1"), QStringLiteral("file:///etc/passwd"),
         QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("https://p.test/api/v1"), QStringLiteral("FILE:///home/u/.ssh/id_rsa"),
         QStringLiteral("FILE:///home/u/.ssh/id_rsa"), false},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the check below sees only the lines of this one call.
        logs.clear();
        setCurrentApiBaseUrl(c.base);
        EXPECT_EQ(replaceSubscriptionUrl(c.url), c.expected) << c.url.toStdString();
        // Compares whether something was logged, not what; the exact text is checked after the
        // loop.
        EXPECT_EQ(!logs.empty(), c.logs) << c.url.toStdString();
    }
    setCurrentApiBaseUrl(QStringLiteral("https://p.test/api/v1"));
    logs.clear();
    replaceSubscriptionUrl(QStringLiteral("http://s.test:8080/sub?token=T"));
    ASSERT_EQ(logs.size(), 1u);
    // The line names the two hosts alone, without port, path or token.
    EXPECT_TRUE(logs[0].endsWith(QStringLiteral("订阅URL已替换: s.test -> p.test"))) << logs[0].toStdString();
}

TEST_F(ProfileDownloadTest, UpdateFromSubscriptionUrlMovesTheUrlOrGivesNone)
{
    setCurrentApiBaseUrl(QStringLiteral("https://p.test/api/v1"));
    serveSub({});
    // The download goes to this address on the local panel server, while the returned profile
    // carries the address moved to p.test. Fetching from the moved address would fail here, as the
    // request count below would show.
    const QString subscription = panel.url(QStringLiteral("/sub?token=secret-token"));
    const auto updated =
        test::runTask(updateProfileFromSubscriptionUrl(profileWith(999999, QString(), QString()), subscription, core));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->url, QStringLiteral("https://p.test/sub?token=secret-token"));
    EXPECT_EQ(panel.requestsFor("/sub").size(), 1u);  // downloaded from the given URL

    serveSub({}, "no", 500);
    // A server error is not thrown to the caller: the result is nullopt, and the reason goes to
    // the log.
    EXPECT_EQ(test::runTask(updateProfileFromSubscriptionUrl(profileWith(999999, QString(), QString()), subscription, core)),
              std::nullopt);
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [](const QString& l) { return l.contains(QStringLiteral("使用订阅URL更新失败: ")); }));
    // Covers both the successful and the failed update, since the logs were not cleared between
    // them.
    EXPECT_FALSE(loggedToken());
}

}  // namespace
}  // namespace corvanta::shell
