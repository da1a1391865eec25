#include <memory>

#include <QObject>

#include <gtest/gtest.h>

#include "local_http_server.h"
#include "shell/http_client.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

// Qt's object hooks (the table debugging tools use): entry 4 is called from
// every QObject's destructor.
extern Q_DECL_IMPORT quintptr qtHookData[];

using namespace std::chrono_literals;

using namespace corvanta;
using corvanta::test::LocalHttpServer;
using shell::HttpErrorKind;

namespace {

constexpr int removeQObjectHook = 4;
constexpr int hookDataSize = 1;

// QObjects destroyed on this thread while the client is being let go (Qt's
// network thread deletes its own objects meanwhile).
thread_local bool lettingGo = false;
int destroyedMeanwhile = 0;

void countDestroyed(QObject*)
{
    if (lettingGo)
        ++destroyedMeanwhile;
}

// Installs the counter for the life of the test.
struct DestroyedCounter {
    quintptr previous = qtHookData[removeQObjectHook];
    DestroyedCounter() { qtHookData[removeQObjectHook] = reinterpret_cast<quintptr>(&countDestroyed); }
    ~DestroyedCounter() { qtHookData[removeQObjectHook] = previous; }
};

struct Ending {
    std::optional<int> status;
    std::optional<HttpErrorKind> kind;
    bool done() const { return status || kind; }
};

// Awaits one request and drops the client right there, still inside the
// signal of the reply that resumed it (its "finished", or the abort that a
// cancel or a time-out made).
QCoro::Task<> askThenLetGo(std::shared_ptr<shell::HttpClient> client, shell::HttpRequest request, Ending& out)
{
    try {
        auto asking = client->send(std::move(request));
        const shell::HttpResponse response = co_await asking;
        out.status = response.statusCode;
    } catch (const shell::HttpError& e) {
        out.kind = e.kind();
    }
    // Nothing of Qt's may go here: the reply is still inside its signal.
    lettingGo = true;
    client.reset();
    lettingGo = false;
}

QCoro::Task<> await(QCoro::Task<shell::HttpResponse> task, Ending& out)
{
    try {
        auto response = co_await std::move(task);
        out.status = response.statusCode;
    } catch (const shell::HttpError& e) {
        out.kind = e.kind();
    }
}

}  // namespace

// The last owner may let go inside a request's continuation (a client shared
// by the callers awaiting it): the reply that resumed it must outlive its own
// signal, and the client's other requests end as closed.
TEST(HttpClientLifetime, TheLastOwnerMayLetGoInsideTheReplysSignal)
{
    ASSERT_GT(qtHookData[hookDataSize], quintptr(removeQObjectHook));
    const DestroyedCounter counter;
    test::VirtualClock clock;
    LocalHttpServer server;
    server.respond([](const LocalHttpServer::Request& r) -> std::optional<LocalHttpServer::Reply> {
        if (r.target == "/fast")
            return LocalHttpServer::Reply{200, R"({"ok": true})"};
        return std::nullopt;
    });
    enum class End { answered, cancelled, timedOut };
    const struct {
        End end;
        std::optional<int> status;
        std::optional<HttpErrorKind> kind;
    } cases[] = {
        {End::answered, 200, std::nullopt},
        {End::cancelled, std::nullopt, HttpErrorKind::cancel},
        {End::timedOut, std::nullopt, HttpErrorKind::receiveTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        auto client = std::make_shared<shell::HttpClient>();
        Ending other;
        await(client->get(server.url(QStringLiteral("/silent-other"))), other);

        shell::HttpRequest request;
        request.url = server.url(c.end == End::answered ? QStringLiteral("/fast") : QStringLiteral("/silent"));
        request.cancelToken = std::make_shared<shell::HttpCancelToken>();
        if (c.end == End::timedOut)
            request.receiveTimeout = 5s;
        auto token = request.cancelToken;
        const std::size_t seen = server.requests().size();
        Ending ending;
        destroyedMeanwhile = 0;
        askThenLetGo(std::move(client), std::move(request), ending);
        if (c.end != End::answered) {
            ASSERT_TRUE(test::processEventsUntil([&] { return server.requests().size() == seen + 2; }));
            if (c.end == End::cancelled)
                token->cancel();
            else
                clock.advance(5s);
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return ending.done() && other.done(); }));
        EXPECT_EQ(ending.status, c.status);
        EXPECT_EQ(ending.kind, c.kind);
        EXPECT_EQ(other.kind, HttpErrorKind::cancel);
        EXPECT_EQ(destroyedMeanwhile, 0);
        // The deferred deletions run here.
        test::processEventsUntil([] { return false; }, 5ms);
    }
}
