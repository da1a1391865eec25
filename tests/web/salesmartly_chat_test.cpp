// The Salesmartly chat page end to end against the stand-in page: the phone
// agent, the request patch as the upload route sees it, the interceptor once
// per document, load failures on the virtual clock, and an upload.

#include <QFile>
#include <QTemporaryDir>

#include "chat_test_support.h"
#include "commerce/chat/salesmartly_chat_page.h"
#include "support/fake_file_picker.h"
#include "support/scoped_locale.h"
#include "support/virtual_clock.h"
#include "widgets/button.h"
#include "widgets/text_label.h"

namespace corvanta::commerce::test {
namespace {

using corvanta::test::processEventsUntil;
using namespace std::chrono_literals;

class SalesmartlyChatTest : public ::testing::Test {
protected:
    void SetUp() override { widgets::AnimationController::setJumpToEnd(true); }
    void TearDown() override
    {
        host.reset();
        QCoreApplication::processEvents();
        widgets::AnimationController::setJumpToEnd(false);
    }

    SalesmartlyChatPage* open(const QString& url)
    {
        // Replacing the host destroys the page of an earlier open, so a test may call this several
        // times.
        host = std::make_unique<QWidget>();
        // Owned by the host through Qt's parent link, like the layout and the widgets below, so
        // nothing here is deleted by hand.
        new widgets::ThemeScope(host.get());
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new SalesmartlyChatPage(url);
        column->addWidget(new ChatPageShell(page));
        host->resize(680, 580);
        host->show();
        // An ASSERT cannot be used in a function that returns a value, so a window that never
        // shows is reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return page;
    }
    QString chatUrl(const QString& query = {}) const { return panel.url(QStringLiteral("/salesmartly/chat") + query); }
    static bool settled(ChatLoadLayers* layers, ChatLoadingState state)
    {
        // Polls until the state is reached and gives false once webBound has passed. It returns at
        // once if the state already holds, so it cannot tell a new load from an old one.
        return processEventsUntil([&] { return layers->state() == state; }, webBound);
    }
    bool uploads(std::size_t n)
    {
        // At least n, so an upload that arrives early does not fail the wait; the tests index the
        // list afterwards.
        return processEventsUntil([&] { return panel.state().salesmartlyUploads.size() >= n; }, webBound);
    }

    // Declared before the host, so it is destroyed after it and the server outlives the page that
    // talks to it.
    standins::DemoPanel panel;
    std::unique_ptr<QWidget> host;
};

TEST_F(SalesmartlyChatTest, ThePageSeesThePhoneAgentAndItsFormUploadsCarryHeaderAndCookie)
{
    SalesmartlyChatPage* page = open(chatUrl());
    ChatLoadLayers* layers = page->layers();
    ASSERT_TRUE(settled(layers, ChatLoadingState::loaded));
    EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("answers.ua")).toString(), salesmartlyUserAgent());

    ChatHarness::js(layers, QStringLiteral("xhrUpload(); true"));
    // Each upload is awaited before the next one starts, which fixes the order: 0 is the XHR, 1
    // the plain fetch, 2 the fetch that omits credentials.
    ASSERT_TRUE(uploads(1));
    ChatHarness::js(layers, QStringLiteral("fetchUpload(); true"));
    ASSERT_TRUE(uploads(2));
    ChatHarness::js(layers, QStringLiteral("fetchUpload('omit'); true"));
    ASSERT_TRUE(uploads(3));
    const auto& up = panel.state().salesmartlyUploads;
    EXPECT_EQ(up[0].requestedWith, QStringLiteral("XMLHttpRequest"));
    EXPECT_TRUE(up[0].cookie.contains(QStringLiteral("sm_session=demo-cookie")));
    // Just the XHR carries the extra header; a fetch gets the cookie without it.
    EXPECT_TRUE(up[1].requestedWith.isEmpty());
    EXPECT_TRUE(up[1].cookie.contains(QStringLiteral("sm_session=demo-cookie")));
    // The page's own credentials win.
    EXPECT_TRUE(up[2].cookie.isEmpty()) << up[2].cookie.toStdString();
    // The page hears back after the route has recorded the upload.
    EXPECT_TRUE(processEventsUntil(
        [&] { return ChatHarness::js(layers, QStringLiteral("answers.xhr + answers.fetched")).toInt() == 3; }, webBound));
}

TEST_F(SalesmartlyChatTest, OneInterceptorPerDocumentAndAFailedInjectionStillShowsLoaded)
{
    {
        // The capture lives in this block, so the second half starts with an empty log.
        CategoryCapture log;
        SalesmartlyChatPage* page = open(chatUrl());
        ChatLoadLayers* layers = page->layers();
        ASSERT_TRUE(settled(layers, ChatLoadingState::loaded));
        ASSERT_TRUE(processEventsUntil([&] { return log.has(QStringLiteral("interceptor installed")); }, webBound));
        // Wraps setTimeout to count timers of exactly 1500 ms, the trace a fresh injection would
        // leave. Other timers pass through uncounted.
        EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("answers.injections = 0;"
                                                         "var t = window.setTimeout; window.setTimeout = function (f, d) {"
                                                         " if (d === 1500) answers.injections++; return t(f, d); }; true"))
                      .toBool(),
                  true);
        platform::WebView* view = layers->webView();
        // Reports the same document as finished a second time, without loading anything, which
        // must not inject again.
        emit view->loadFinished(view->url());
        // Scripts run in order: after two more, an injection would have run.
        ChatHarness::js(layers, QStringLiteral("true"));
        ChatHarness::js(layers, QStringLiteral("true"));
        EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("answers.injections")).toInt(), 0);
        EXPECT_EQ(layers->state(), ChatLoadingState::loaded);
        // Another document gets its own.
        ChatHarness::js(layers, QStringLiteral("location.reload(); true"));
        // Two in all: one for the first document and one after the reload, since a new document
        // starts without the earlier script.
        ASSERT_TRUE(processEventsUntil(
            [&] { return log.count(QStringLiteral("Salesmartly Console: [Salesmartly] File upload interceptor installed")) == 2; },
            webBound));
        EXPECT_EQ(layers->state(), ChatLoadingState::loaded);
    }
    CategoryCapture log;
    SalesmartlyChatPage* page = open(chatUrl(QStringLiteral("?break=1")));
    ASSERT_TRUE(settled(page->layers(), ChatLoadingState::loaded));
    EXPECT_TRUE(log.has(QStringLiteral("Salesmartly JS 注入失败: ")));
}

TEST_F(SalesmartlyChatTest, ADocumentOfAnotherOriginIsShownLoadedWithoutInterceptorOrHandlers)
{
    corvanta::test::FakeFilePicker picker;
    // Two ways to reach a foreign document: the opened address redirects there, or the user
    // follows a link from a chat that had loaded normally.
    for (const bool redirected : {true, false}) {
        SCOPED_TRACE(redirected ? "the address redirected" : "a link followed");
        SalesmartlyChatPage* page =
            open(redirected ? panel.url(QStringLiteral("/chat/away?to=/salesmartly/chat")) : chatUrl());
        ChatLoadLayers* layers = page->layers();
        if (!redirected) {
            ASSERT_TRUE(settled(layers, ChatLoadingState::loaded));
            ChatHarness::loaded(layers);
            ChatHarness::click(layers, QStringLiteral("elsewhere"));
        }
        ASSERT_TRUE(processEventsUntil([&] { return layers->webView()->url().host() == QLatin1String("localhost"); },
                                       webBound));
        ASSERT_TRUE(settled(layers, ChatLoadingState::loaded));
        // The bridge keeps the origin of the address that was opened and does not move along with
        // the document.
        EXPECT_EQ(page->layers()->webView()->bridge()->origin().host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("typeof window._salesmartlyFileInterceptorInstalled")).toString(),
                  QStringLiteral("undefined"));
        // String turns a null answer into the text null, so jsUntil can tell a refused call from
        // one that has not answered yet.
        ChatHarness::js(layers, QStringLiteral("appBridge.callHandler('selectFile').then(function(v){"
                                               "window.picked=String(v);}); true"));
        EXPECT_EQ(ChatHarness::jsUntil(layers, QStringLiteral("window.picked")).toString(), QStringLiteral("null"));
        // A null answer could also come from a picker the user cancelled; this shows that none was
        // opened.
        EXPECT_TRUE(picker.opens.empty());
    }
}

TEST_F(SalesmartlyChatTest, TheChatNeverScrollsSideways)
{
    SalesmartlyChatPage* page = open(chatUrl());
    ASSERT_TRUE(settled(page->layers(), ChatLoadingState::loaded));
    // Reads the computed style, so the check holds wherever the rule was set.
    EXPECT_EQ(ChatHarness::js(page->layers(), QStringLiteral("getComputedStyle(document.body).overflowX")).toString(),
              QStringLiteral("hidden"));
}

TEST_F(SalesmartlyChatTest, FailuresReloadAfterTwoAndFourSecondsTheThirdStaysAndRetryStartsAgain)
{
    // Set up before the page opens, so the reload delays pass when the test advances the clock and
    // not in real time.
    corvanta::test::VirtualClock clock;
    SalesmartlyChatPage* page = open(QStringLiteral("http://127.0.0.1:1/chat"));
    ChatLoadLayers* layers = page->layers();
    // One failed load: the label its retry button shows, and the delay until the page reloads by
    // itself.
    struct Step {
        const char* button;
        std::chrono::milliseconds wait;
    };
    for (const Step& s : {Step{"Retry (2/3)", 2000ms}, Step{"Retry (3/3)", 4000ms}}) {
        SCOPED_TRACE(s.button);
        ASSERT_TRUE(settled(layers, ChatLoadingState::error));
        EXPECT_TRUE(layers->errorLabel()->text().startsWith(QStringLiteral("加载错误 (")));
        EXPECT_EQ(layers->retryButton()->text(), QString::fromUtf8(s.button));
        // Stops one millisecond short, at 1999 ms in the first step, where the error must still
        // stand. The last millisecond then starts the reload, which pins the delay exactly.
        clock.advance(s.wait - 1ms);
        EXPECT_EQ(layers->state(), ChatLoadingState::error);
        clock.advance(1ms);
        EXPECT_NE(layers->state(), ChatLoadingState::error);
    }
    // The third failure ends the series: no button, no view, and a whole minute brings no further
    // reload.
    ASSERT_TRUE(settled(layers, ChatLoadingState::error));
    EXPECT_TRUE(layers->retryButton()->isHidden());
    clock.advance(60s);
    EXPECT_EQ(layers->state(), ChatLoadingState::error);
    EXPECT_EQ(layers->webView(), nullptr);

    // From the second failure of a new series the button is back.
    host.reset();
    page = open(QStringLiteral("http://127.0.0.1:1/chat"));
    layers = page->layers();
    ASSERT_TRUE(settled(layers, ChatLoadingState::error));
    layers->retryButton()->click();
    // Pressing the button sets the count back to 0, so the next failure counts as the first and is
    // labelled 2/3 again. Had the count gone on, this second failure would read 3/3.
    EXPECT_EQ(layers->reloadAttempts(), 0);
    ASSERT_TRUE(settled(layers, ChatLoadingState::error));
    EXPECT_EQ(layers->reloadAttempts(), 1);
    EXPECT_EQ(layers->retryButton()->text(), QStringLiteral("Retry (2/3)"));
}

TEST_F(SalesmartlyChatTest, AnAddressThatIsNotWebShowsTheErrorAndLoadsNothing)
{
    corvanta::test::VirtualClock clock;
    // The reason in the user's language.
    const corvanta::test::ScopedLocale korean(QStringLiteral("ko"));
    // A local file, a script and an empty address: none of them is http or https.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", ""}) {
        SCOPED_TRACE(url);
        SalesmartlyChatPage* page = open(QString::fromUtf8(url));
        // Checked without waiting, as the address is turned down before anything is loaded.
        EXPECT_EQ(page->layers()->state(), ChatLoadingState::error);
        EXPECT_EQ(page->layers()->errorText(),
                  QStringLiteral("加载错误 (UrlError): http 또는 https 주소가 아닙니다"));
        EXPECT_EQ(page->layers()->webView(), nullptr);
        EXPECT_TRUE(page->layers()->retryButton()->isHidden());
        // Ten seconds outlast the 2 and 4 second reload delays together, so a reload scheduled by
        // mistake would show up as a view.
        clock.advance(10s);
        EXPECT_EQ(page->layers()->webView(), nullptr);
    }
}

TEST_F(SalesmartlyChatTest, AnUploadGoesThroughTheInterceptor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    corvanta::test::FakeFilePicker picker;
    // Queued in advance: the fake picker answers with this path when the page asks for a file.
    picker.answers.push_back(path);
    CategoryCapture log;
    SalesmartlyChatPage* page = open(chatUrl());
    ChatLoadLayers* layers = page->layers();
    ASSERT_TRUE(settled(layers, ChatLoadingState::loaded));
    // The loaded state does not prove that the interceptor is in place, so its own log line is
    // awaited before the attach click.
    ASSERT_TRUE(processEventsUntil([&] { return log.has(QStringLiteral("interceptor installed")); }, webBound));
    ChatHarness::loaded(layers);
    ChatHarness::click(layers, QStringLiteral("attach"));
    // This upload is recorded in chatUploads, not in the list that the form uploads of the first
    // test fill.
    ASSERT_TRUE(processEventsUntil([&] { return panel.state().chatUploads.size() == 1; }, webBound));
    EXPECT_EQ(panel.state().chatUploads.front().name, QStringLiteral("note.pdf"));
    EXPECT_EQ(panel.state().chatUploads.front().type, QStringLiteral("application/pdf"));
}

}  // namespace
}  // namespace corvanta::commerce::test
