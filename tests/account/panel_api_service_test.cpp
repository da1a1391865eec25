// The panel transport against the stand-in panel, on the virtual clock:
// re-sends, the limiter, the shared subscription request, the token header
// across redirects, the size limit and the endpoint template.

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_endpoint.h"
#include "base/record.h"
#include "l10n/localized_messages.h"
#include "panel_server.h"
#include "panel_test_support.h"
#include "shell/api_error.h"
#include "shell/app_log_sink.h"
#include "shell/profile_download.h"
#include "shell/request_service.h"
#include "shell/text_error.h"
#include "support/closed_port.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;

namespace corvanta::account {
namespace {

using shell::HttpError;
using shell::HttpErrorKind;
using standins::PanelScript;
using standins::PanelServer;

// Callers see this text, a colon and a space, then the reason, so a failed load reads "Loading
// failed: Denied here".
const QString fallback = QStringLiteral("Loading failed");

// Filled in by the coroutine that start() launches and polled by the test. Both hold it through a
// shared_ptr, so it outlives whichever of them ends first.
struct Outcome {
    bool done = false;
    // Set only for tasks that yield an HttpResponse. Tasks of other types leave it empty even when
    // they succeed.
    std::optional<shell::HttpResponse> response;
    std::exception_ptr error;
};

// Runs a task without waiting for it, so a test can start several calls or move the clock while
// one is pending. An exception is stored in the outcome and does not reach the caller.
template <typename T> std::shared_ptr<Outcome> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome>();
    // The lambda captures nothing and takes the task and the outcome as parameters. Parameters are
    // kept in the coroutine frame, while captures would sit in a temporary closure that is gone
    // once this statement ends, before a suspended task resumes.
    [](QCoro::Task<T> t, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            if constexpr (std::is_same_v<T, shell::HttpResponse>)
                o->response = co_await std::move(t);
            else
                co_await std::move(t);
        } catch (...) {
            o->error = std::current_exception();
        }
        // Comes last on the success and the failure path alike, so a test that sees done can read
        // response and error.
        o->done = true;
    }(std::move(task), out);
    return out;
}

// What the caller of an endpoint would read: the text formatApiError makes.
QString formatted(std::exception_ptr error)
{
    // formatApiError hands back another exception rather than a string, so it is thrown here to
    // read its what().
    try {
        std::rethrow_exception(shell::formatApiError(error, fallback));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Gives nullopt for no error and also for an error that is not an HttpError. A caller that takes
// nullopt to mean success has to check the response as well.
std::optional<HttpErrorKind> kindOf(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return e.kind();
    } catch (...) {
        return std::nullopt;
    }
}

// The inner text of a client error, empty when it has none.
QString innerText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        if (!e.inner())
            return {};
        try {
            std::rethrow_exception(e.inner());
        } catch (const shell::TextError& inner) {
            return inner.text();
        }
    } catch (...) {
    }
    return {};
}

// Steps the virtual clock in quarter seconds, letting the network work in
// between, until the outcome is in; returns the virtual time it took.
base::Millis drive(test::VirtualClock& clock, const Outcome& outcome, const std::function<void()>& eachStep = {})
{
    const auto begin = clock.now();
    // 800 steps of 250 ms bound the wait at 200 virtual seconds, well above the 128 s of the
    // slowest case in the re-send table. A call that hangs therefore ends in a failed expectation
    // and not in an endless loop.
    for (int step = 0; step < 800 && !outcome.done; ++step) {
        // The 3 ms are real time for socket events, because moving the virtual clock delivers no
        // network data by itself.
        test::processEventsUntil([&] { return outcome.done; }, 3ms);
        if (eachStep)
            eachStep();
        // The clock stays put once the outcome is in, so the returned time has no extra step. It
        // is a multiple of 250 ms, which is why the callers compare it with a range.
        if (!outcome.done)
            clock.advance(250ms);
    }
    EXPECT_TRUE(outcome.done);
    return std::chrono::duration_cast<base::Millis>(clock.now() - begin);
}

TEST(PanelTransport, ResendsAfterNetworkFailures)
{
    test::VirtualClock clock;
    PanelServer panel;
    panel.serve("/api/v1/x", {200, R"({"data": "second"})"});
    const l10n::LocalizedMessages m;

    // One request and what it should lead to. The script answers first, and the plain route takes
    // over when the script is used up: with times(1), the second request gets the route's status.
    struct Case {
        const char* name;
        std::optional<PanelScript> script;
        int status;  // of the route behind the script
        QByteArray method;
        bool closed;  // to a port nothing listens on
        bool cancel;  // cancelled once it arrived
        // Requests that reached the panel, not attempts made. The closed port case makes four
        // attempts and still expects 0 here.
        std::size_t requests;
        base::Millis least, most;  // virtual time until the outcome
        std::optional<HttpErrorKind> kind;
        QString inner;
        // Re-sends after the first attempt, so four time-outs give 3.
        int retryCount;
    };
    // The time ranges fit together. The closed port has no time-out to sit through, so its 6 s are
    // the waits between four attempts. Four time-outs take 126 s, which leaves 120 s after those
    // waits, or 30 s each, and one time-out plus the first wait of 1 s gives 31 s. A GET is sent
    // again after a time-out, while a POST is sent again only where it could not connect, since
    // one that reached the panel may already have taken effect.
    const Case cases[] = {
        {"a time-out, then an answer", PanelScript::neverAnswer().times(1), 200, "GET", false, false, 2, 31s, 33s, {},
            {}, 1},
        {"four time-outs", PanelScript::neverAnswer(), 200, "GET", false, false, 4, 126s, 128s, HttpErrorKind::unknown,
            m.requestFailedRetries(), 3},
        {"HTTP 500 on the re-send ends the series", PanelScript::neverAnswer().times(1), 500, "GET", false, false, 2,
            31s, 33s, HttpErrorKind::badResponse, {}, 1},
        {"cancelled", PanelScript::neverAnswer(), 200, "GET", false, true, 1, 0s, 2s, HttpErrorKind::cancel, {}, 0},
        {"a POST reset after its body", PanelScript::resetAfterBody(), 200, "POST", false, false, 1, 0s, 2s,
            HttpErrorKind::connectionError, {}, 0},
        {"a POST left unanswered", PanelScript::neverAnswer(), 200, "POST", false, false, 1, 35s, 36s,
            HttpErrorKind::receiveTimeout, {}, 0},
        {"a POST to a closed port", std::nullopt, 200, "POST", true, false, 0, 6s, 8s, HttpErrorKind::unknown,
            m.requestFailedRetries(), 3},
        // The receive time-out bounds the whole answer: bytes that keep coming do not hold it open.
        {"an answer trickled a byte a second, then one", PanelScript::trickle(600, 1s).times(1), 200, "GET", false,
            false, 2, 36s, 38s, {}, {}, 1},
        {"a POST answered a byte a second", PanelScript::trickle(600, 1s), 200, "POST", false, false, 1, 35s, 36s,
            HttpErrorKind::receiveTimeout, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelApiService service;
        // The service is never handed this object: while it is in scope, the relative "/x" below
        // goes to "/api/v1/x" at this address. Keep it alive until the request has ended.
        const BaseUrl base(c.closed ? QStringLiteral("http://127.0.0.1:%1/api/v1").arg(test::closedPort())
                                    : panel.url(QStringLiteral("/api/v1")));
        // neverAnswer() without a count keeps applying to request after request, so the last
        // case's script is removed before the next is set. The case with no script relies on this
        // too.
        panel.unscript("/api/v1/x");
        if (c.script)
            panel.script("/api/v1/x", *c.script);
        panel.serve("/api/v1/x", {c.status, c.status == 200 ? R"({"data": "second"})" : R"({"message": "broken"})"});
        // One panel serves the whole table and its counters keep growing, so each case compares
        // against the values taken here.
        const std::size_t before = panel.requestsFor("/api/v1/x").size();
        const std::size_t connectionsBefore = std::size_t(panel.connections());

        shell::HttpRequest request;
        request.method = c.method;
        request.url = QStringLiteral("/x");
        if (c.method == "POST")
            request.body = "plan_id=1";
        request.cancelToken = std::make_shared<shell::HttpCancelToken>();
        const auto outcome = start(service.send(request));
        // The step callback cancels only once the panel has logged this case's request, which
        // makes it a cancel in mid-flight and not one before sending. It may run again on later
        // steps, so cancel() can be called more than once.
        const auto took = drive(clock, *outcome, [&] {
            if (c.cancel && panel.requestsFor("/api/v1/x").size() > before)
                request.cancelToken->cancel();
        });
        // Nothing more goes out afterwards.
        clock.advance(10s);
        // The predicate is never true, so this spends the full 20 ms. A late re-send, released by
        // the 10 virtual seconds above, gets time to arrive and be counted.
        test::processEventsUntil([] { return false; }, 20ms);

        EXPECT_EQ(panel.requestsFor("/api/v1/x").size() - before, c.requests);
        // Where one request is expected, the connections are counted too, so a second connection
        // opened for the same call also fails the case.
        if (c.requests == 1) {
            EXPECT_EQ(std::size_t(panel.connections()) - connectionsBefore, 1u);
        }
        EXPECT_GE(took, c.least);
        EXPECT_LE(took, c.most);
        EXPECT_EQ(kindOf(outcome->error), c.kind);
        EXPECT_EQ(innerText(outcome->error), c.inner);
        // The inner text is for the error's own detail. The caller's text carries the general
        // network message in its place.
        if (!c.inner.isEmpty()) {
            EXPECT_EQ(formatted(outcome->error), fallback + QStringLiteral(": ") + m.networkRequestFailed());
        }
        // kindOf() gives nullopt for foreign errors as well, so the response itself has to prove
        // the success.
        if (!c.kind) {
            ASSERT_TRUE(outcome->response);
            EXPECT_EQ(*outcome->response->data, base::Json::parse(R"({"data": "second"})"));
        }
        // The count is read from the test's own request after the send, so extra has to stay
        // shared with what the service works on. A missing key counts as no re-send.
        const auto count = request.extra->find(QStringLiteral("retryCount"));
        EXPECT_EQ(count == request.extra->end() ? 0 : count->second.get<int>(), c.retryCount);
    }
}

// A call through the limiter that ends when the test says so.
struct HeldCall {
    bool started = false;
    base::Completion<int> release;
};

// Takes the shared_ptr by value so that the coroutine frame keeps the call alive while it is
// suspended.
QCoro::Task<int> held(std::shared_ptr<HeldCall> call)
{
    call->started = true;
    auto waiting = call->release.wait();
    const int value = co_await waiting;
    co_return value;
}

TEST(PanelTransport, TheLimiterLetsTenRunAndTheRestWaitInOrder)
{
    PanelApiService service;
    std::vector<std::shared_ptr<HeldCall>> calls;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 12; ++i) {
        auto call = std::make_shared<HeldCall>();
        calls.push_back(call);
        // The limiter is given a function that makes the task, not a task, so a waiting call has
        // not begun and its started flag stays false.
        outcomes.push_back(start(service.runPanelRequest<int>([call] { return held(call); })));
    }
    const auto startedCount
        = [&] { return std::count_if(calls.begin(), calls.end(), [](auto& c) { return c->started; }); };
    // No event loop runs in this test: calls 0 to 9 start inside the loop above, and 10 and 11 are
    // left waiting.
    EXPECT_EQ(startedCount(), 10);
    EXPECT_EQ(service.inFlightCount(), 10);

    // A failing call frees its slot; the oldest waiter takes it.
    calls[3]->release.setException(std::make_exception_ptr(shell::TextError(QStringLiteral("boom"))));
    EXPECT_TRUE(outcomes[3]->done && outcomes[3]->error);
    // Call 10 queued before call 11, so the first freed slot goes to 10 and 11 waits for the next
    // one.
    EXPECT_TRUE(calls[10]->started);
    EXPECT_FALSE(calls[11]->started);
    calls[0]->release.set(7);
    EXPECT_TRUE(outcomes[0]->done && !outcomes[0]->error);
    EXPECT_TRUE(calls[11]->started);
    // Twelve calls less the two that ended leaves ten, so both freed slots were filled again.
    EXPECT_EQ(service.inFlightCount(), 10);
    // Calls 0 and 3 already have their result, so this loop relies on a second set() being
    // accepted.
    for (auto& call : calls)
        call->release.set(1);
    EXPECT_EQ(service.inFlightCount(), 0);
    EXPECT_TRUE(std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }));
}

TEST(PanelTransport, ConcurrentSubscriptionCallersShareOneRequest)
{
    PanelServer panel;
    panel.serve("/api/v1/user/getSubscribe", {200, R"({"data": {"plan_id": 1}})"});
    const BaseUrl base(panel.url(QStringLiteral("/api/v1")));
    PanelApiService service;
    // Stands in for the real fetch that getSubscribeInfo() calls. It refers to the service that
    // holds it, so the two share one lifetime.
    service.fetchSubscribe = [&service]() -> QCoro::Task<SubscribeResponse> {
        auto sending = service.send({ .url = QStringLiteral("/user/getSubscribe")});
        const shell::HttpResponse response = co_await sending;
        co_return subscribeResponseFromJson(response.data.value_or(base::Json::object()));
    };
    // Both calls are started before any network event is processed, so the second one finds the
    // first still in flight.
    const auto first = start(service.getSubscribeInfo());
    const auto second = start(service.getSubscribeInfo());
    ASSERT_TRUE(test::processEventsUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(first->error || second->error);
    EXPECT_EQ(panel.requestsFor("/api/v1/user/getSubscribe").size(), 1u);
    // Sharing lasts only as long as the request does. A call made after it has ended sends a new
    // one, so an old answer is not handed out again.
    test::runTask(service.getSubscribeInfo());
    EXPECT_EQ(panel.requestsFor("/api/v1/user/getSubscribe").size(), 2u);
}

TEST(PanelTransport, TheTokenGoesAsItIsAndStaysWithItsOrigin)
{
    PanelServer panel;
    PanelServer other;
    // Holds a slash, plus, equals sign, tilde and space, characters that percent-encoding or
    // form-encoding could alter, so a changed token shows up in the comparison.
    const QByteArray token = "7f3a/b+c=d.e_f~g h";
    const auto ok = PanelServer::Reply {200, R"({"data": 1})"};
    panel.serve("/api/v1/ok", ok);
    other.serve("/api/v1/ok", ok);
    panel.script("/api/v1/same", PanelScript::redirect(302, panel.url(QStringLiteral("/api/v1/ok"))));
    panel.script("/api/v1/away", PanelScript::redirect(302, other.url(QStringLiteral("/api/v1/ok"))));
    // Builds the chain r1, r2, r3, r4, ok. Starting at r1 takes four redirects to reach ok, and
    // starting at r2 takes three, so the two entry points lie on either side of the limit.
    for (int i = 1; i <= 4; ++i) {
        const QString next = i == 4 ? QStringLiteral("/api/v1/ok") : QStringLiteral("/api/v1/r%1").arg(i + 1);
        panel.script("/api/v1/r" + QByteArray::number(i), PanelScript::redirect(302, panel.url(next)));
    }
    const BaseUrl base(panel.url(QStringLiteral("/api/v1")));
    PanelApiService service;
    const auto get = [&](const QString& path) {
        shell::HttpRequest request;
        request.url = path;
        return test::runTask(service.send(request));
    };

    get(QStringLiteral("/ok"));
    // Searches the raw header list, ignoring case, because the header must be absent and not
    // merely empty before a token is saved.
    EXPECT_FALSE(panel.requests().back().headers.end()
        != std::find_if(panel.requests().back().headers.begin(), panel.requests().back().headers.end(),
            [](const auto& h) { return h.first.toLower() == "authorization"; }));
    test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    get(QStringLiteral("/ok"));
    EXPECT_EQ(panel.requests().back().header("Authorization"), token);
    EXPECT_EQ(panel.requests().back().header("User-Agent"), shell::productUserAgent().toUtf8());
    EXPECT_EQ(panel.requests().back().header("Accept"), "application/json");

    get(QStringLiteral("/same"));
    EXPECT_EQ(panel.requestsFor("/api/v1/ok").back().header("Authorization"), token);
    get(QStringLiteral("/away"));
    // An assertion and not an expectation, because back() below needs at least one request. The
    // second server listens elsewhere, so it counts as another origin and must get the request
    // without the token.
    ASSERT_EQ(other.requestsFor("/api/v1/ok").size(), 1u);
    EXPECT_TRUE(other.requestsFor("/api/v1/ok").back().header("Authorization").isEmpty());

    // Three redirects are followed, the fourth is not.
    get(QStringLiteral("/r2"));
    try {
        get(QStringLiteral("/r1"));
        ADD_FAILURE() << "a fourth redirect was followed";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::unknown);
        EXPECT_EQ(e.message(), QStringLiteral("Too many redirects"));
    }
}

TEST(PanelTransport, AnswersPastTheLimitAreRefusedWhileTheyArrive)
{
    PanelServer panel;
    const BaseUrl base(panel.url(QStringLiteral("/api/v1")));
    PanelApiService service;
    const l10n::LocalizedMessages m;
    struct Case {
        qsizetype bytes;
        PanelScript::BodyEnd end;
        bool refused;
    };
    // The limit is inclusive: exactly maxPanelResponseBytes passes and one byte more is refused.
    // With a length the size is announced up front; without one it can only be found by counting
    // the bytes as they come.
    const Case cases[] = {
        {maxPanelResponseBytes + 1, PanelScript::BodyEnd::withLength, true},
        {maxPanelResponseBytes + 1, PanelScript::BodyEnd::withoutLength, true},
        {maxPanelResponseBytes, PanelScript::BodyEnd::withoutLength, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        panel.script("/api/v1/big", PanelScript::body(c.bytes, c.end));
        const auto outcome = start(service.send({ .url = QStringLiteral("/big")}));
        // There is no virtual clock in this test, so the 30 s are real time, allowed for moving a
        // large body.
        ASSERT_TRUE(test::processEventsUntil([&] { return outcome->done; }, 30s));
        if (!c.refused) {
            ASSERT_FALSE(outcome->error);
            EXPECT_EQ(outcome->response->body.size(), c.bytes);
            continue;
        }
        EXPECT_EQ(kindOf(outcome->error), HttpErrorKind::unknown);
        EXPECT_EQ(innerText(outcome->error), m.responseDataTooLarge());
        EXPECT_EQ(formatted(outcome->error), fallback + QStringLiteral(": ") + m.networkRequestFailed());
        // Refused at once, not sent again.
        EXPECT_EQ(panel.requestsFor("/api/v1/big").size(), std::size_t(&c - cases + 1));
    }
}

// The error text of one endpoint run, or "ok".
QString runOne(PanelApiService& service, const PanelEndpoint& endpoint, bool unreadable = false)
{
    try {
        // The reader passed here turns the body into the result. With unreadable set it throws a
        // RecordError that names the path data.id and the types, but not the value found there.
        test::runTask(runEndpoint<int>(service, endpoint, [unreadable](const base::Json& body) {
            const base::JsonPath root;
            if (unreadable)
                throw base::RecordError(root.child("data").child("id"), "expected number, got string");
            return body.at("data").get<int>();
        }));
        return QStringLiteral("ok");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

TEST(PanelTransport, TheEndpointTemplate)
{
    PanelServer panel;
    const BaseUrl base(panel.url(QStringLiteral("/api/v1")));
    const QString notSignedIn = QStringLiteral("Not signed in");
    const QString serverError = QStringLiteral("Server error");
    const QString prefix = fallback + QStringLiteral(": ");
    struct Case {
        const char* name;
        PanelServer::Reply reply;
        bool form;
        bool token;
        bool unreadable;
        QString text;
        std::size_t requests;
    };
    // The prefix marks the difference between the 403 cases: the form POST gets "Loading failed:
    // Denied here", the GET the panel's message alone. A message that is a number is shown as
    // text, here "42", while one inside an array is not looked for.
    const Case cases[] = {
        {"403 with a message to a form POST", {403, R"({"message": "Denied here"})"}, true, true, false,
            prefix + QStringLiteral("Denied here"), 1},
        {"403 with a message to a GET", {403, R"({"message": "Denied here"})"}, false, true, false,
            QStringLiteral("Denied here"), 1},
        {"no token", {200, R"({"data": 1})"}, false, false, false, prefix + notSignedIn, 0},
        {"success", {200, R"({"data": 5})"}, true, true, false, QStringLiteral("ok"), 1},
        {"a form POST answered 500 without a message", {500, R"({"error": 1})"}, true, true, false,
            prefix + serverError, 1},
        {"a message and a null data", {200, R"({"message": 42, "data": null})"}, true, true, false,
            prefix + QStringLiteral("42"), 1},
        {"a body that is no object", {200, "just text"}, true, true, false, prefix + serverError, 1},
        {"an array body", {200, R"([{"message": "m"}])"}, false, true, false, prefix + serverError, 1},
        {"an unreadable record", {200, R"({"data": {"id": "secret-value"}})"}, true, true, true,
            prefix + serverError, 1},
    };
    std::vector<QString> lines;
    // The sink writes into a local vector by reference, so it has to be detached before that
    // vector goes away.
    shell::attachAppLogSink([&](const core::Log& log) { lines.push_back(log.payload); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service starts without a token, which the "no token" case needs because the cases
        // before it have saved one.
        PanelApiService service;
        if (c.token)
            test::runTask(service.saveAuthToken(QStringLiteral("tok")));
        panel.serve("/api/v1/t", c.reply);
        const std::size_t before = panel.requestsFor("/api/v1/t").size();
        PanelEndpoint endpoint {
            .path = QStringLiteral("/t"), .notSignedIn = notSignedIn, .serverError = serverError, .fallback = fallback
        };
        if (c.form) {
            endpoint.method = "POST";
            endpoint.form = FormFields {{QStringLiteral("subject"), QStringLiteral("a b&c")}};
        }
        EXPECT_EQ(runOne(service, endpoint, c.unreadable), c.text);
        const auto seen = panel.requestsFor("/api/v1/t");
        // Zero requests in the "no token" case shows that the check comes before anything is sent.
        ASSERT_EQ(seen.size() - before, c.requests);
        if (c.form && c.requests) {
            // The space becomes %20 and the ampersand %26. A bare ampersand would split the value
            // into two fields.
            EXPECT_EQ(seen.back().body, "subject=a%20b%26c");
            EXPECT_EQ(seen.back().header("Content-Type"), "application/x-www-form-urlencoded");
        }
    }
    shell::detachAppLogSink();
    // Only the unreadable record case produces this path. The log must say where reading failed,
    // and the loop below checks that it does not quote what was there.
    const bool pathLogged
        = std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("data.id"); });
    EXPECT_TRUE(pathLogged);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("secret-value"))) << line.toStdString();

    // Before discovery there is no address: the request fails, nothing is sent.
    const BaseUrl none(std::nullopt);
    PanelApiService service;
    // notSignedIn is not set, and the missing token does not end the run early: it gets as far as
    // the address, which is the error expected here.
    const PanelEndpoint endpoint { .path = QStringLiteral("/t"), .serverError = serverError, .fallback = fallback};
    EXPECT_EQ(runOne(service, endpoint), prefix + QStringLiteral("Invalid request address"));
    // Without a catch-all the client's error reaches the caller as it is.
    PanelEndpoint bare = endpoint;
    bare.fallback.reset();
    EXPECT_THROW(test::runTask(runEndpoint<int>(service, bare, [](const base::Json&) { return 0; })), HttpError);
}

// A token and a password in failing requests of every kind: neither reaches
// a log line or an error text.
TEST(PanelTransport, TheTokenAndBodiesNeverReachALogOrAnErrorText)
{
    // The closed port run below goes through several waits between attempts, which pass in virtual
    // time.
    test::VirtualClock clock;
    const QString token = QStringLiteral("SENTINELtoken51ab");
    const QString password = QStringLiteral("SENTINELpass0c9d");
    PanelServer panel;
    panel.serve("/api/v1/user/info", {401, R"({"message": "Sign in again"})"});
    panel.serve("/api/v1/passport/auth/login", {500, "Internal error"});
    panel.script("/api/v1/big", PanelScript::body(maxPanelResponseBytes + 1));
    panel.script("/api/v1/reset", PanelScript::resetAfterBody());
    std::vector<QString> lines;
    std::vector<QString> errors;
    shell::attachAppLogSink([&](const core::Log& log) { lines.push_back(log.payload); });
    // Each run gets its own service with the token saved, so every request is made as a signed-in
    // user, and its error text is kept for the check at the end.
    const auto run = [&](const QString& baseUrl, PanelEndpoint endpoint, bool unreadable = false) {
        const BaseUrl base(baseUrl);
        PanelApiService service;
        test::runTask(service.saveAuthToken(token));
        endpoint.serverError = QStringLiteral("Server error");
        endpoint.fallback = fallback;
        // The reader refers to a parameter of run by reference. That holds because drive() waits
        // for the outcome before run returns.
        const auto outcome = start(runEndpoint<int>(service, endpoint, [&](const base::Json&) -> int {
            if (unreadable)
                throw base::RecordError(base::JsonPath {}.child("data"), "expected object, got string");
            return 0;
        }));
        drive(clock, *outcome);
        errors.push_back(formatted(outcome->error));
    };
    const QString api = panel.url(QStringLiteral("/api/v1"));
    const FormFields login {{QStringLiteral("email"), QStringLiteral("a@b.example")},
        {QStringLiteral("password"), password}};
    // Puts the token in the address as well as in the header, since an address is easily copied
    // into a log line or an error.
    run(api, { .path = QStringLiteral("/user/info?auth_data=") + token});
    run(api, { .method = "POST", .path = QStringLiteral("/passport/auth/login"), .form = login});
    run(api, { .method = "POST", .path = QStringLiteral("/reset"), .form = login});
    run(api,
        { .method = "POST",
            .path = QStringLiteral("/user/info"),
            .json = base::Json {{"password", password.toStdString()}}});
    run(api, { .path = QStringLiteral("/big")});
    run(api, { .path = QStringLiteral("/user/info?token=") + token}, true);
    run(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(test::closedPort()),
        { .method = "POST", .path = QStringLiteral("/passport/auth/login"), .form = login});
    shell::detachAppLogSink();

    // Shows that the token really was sent. Without this, its absence from the logs and errors
    // would prove little.
    EXPECT_EQ(panel.requestsFor("/api/v1/user/info").front().header("Authorization"), token.toUtf8());
    // One text for each of the seven runs, so the loop below cannot pass on an empty list of
    // errors.
    EXPECT_EQ(errors.size(), 7u);
    for (const auto* list : { &lines, &errors}) {
        for (const QString& text : *list) {
            EXPECT_FALSE(text.contains(token)) << text.toStdString();
            EXPECT_FALSE(text.contains(password)) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace corvanta::account
