// The Chatwoot chat page end to end against the stand-in widget: what the
// widget hears with and without an account, the "loaded" handshake once per
// document, silent reloads on the virtual clock, the retry's fresh web view,
// the file chooser, a foreign origin, and the pages the openers build.

#include <QWheelEvent>

#include "account/account_texts.h"
#include "account/customer_service.h"
#include "chat_test_support.h"
#include "commerce/account_links/account_links.h"
#include "commerce/chat/chatwoot_chat_page.h"
#include "commerce/chat/chatwoot_messages.h"
#include "commerce/chat/salesmartly_chat_page.h"
#include "web_library.h"
#include "support/virtual_clock.h"
#include "widgets/button.h"
#include "widgets/text_label.h"

namespace corvanta::commerce::test {
namespace {

using corvanta::test::processEventsUntil;
using namespace std::chrono_literals;

// The constant is 64-bit, so a product such as 100 * GB, which is 107,374,182,400, does not
// overflow an int.
constexpr std::int64_t GB = 1'073'741'824;

class ChatwootChatTest : public ::testing::Test {
protected:
    // The setting is static and outlives the test, so TearDown has to switch it back.
    void SetUp() override { widgets::AnimationController::setJumpToEnd(true); }
    void TearDown() override
    {
        // The window goes first, while the panel still exists and animations still jump to their
        // end. The event round after it lets whatever the destruction posted run inside this test
        // and not in the next.
        host.reset();
        QCoreApplication::processEvents();
        widgets::AnimationController::setJumpToEnd(false);
    }

    // An empty base stands for the panel's own address; a test that needs an unreachable server
    // passes another one. The returned page belongs to the host window.
    ChatwootChatPage* open(const QString& token, std::optional<account::UserInfo> user = std::nullopt,
                           std::optional<account::SubscribeInfo> subscription = std::nullopt, QString base = {})
    {
        host = std::make_unique<QWidget>();
        new widgets::ThemeScope(host.get());
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new ChatwootChatPage(base.isEmpty() ? panel.base() : base, token, std::move(user),
                                          std::move(subscription));
        // Adding the shell to the layout makes it a child of the host, so host.reset() deletes the
        // shell, the page and its web view together.
        column->addWidget(new ChatPageShell(page));
        host->resize(680, 580);
        host->show();
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return page;
    }
    // A true result means only that loading has ended. The error view also ends it, so tests that
    // need the widget check errorMessage() or the page's content as well.
    static bool shown(ChatwootChatPage* page)
    {
        return processEventsUntil([page] { return !page->isLoading(); }, webBound);
    }
    // The script runs in the view the page has at this moment. In the error view webView() is
    // null, so this helper and those built on it may be called only while a view exists.
    static QVariant js(ChatwootChatPage* page, const QString& script)
    {
        return corvanta::test::runTask(page->webView()->webViewController()->runJavaScript(script), webBound);
    }
    // The messages the widget's window received, as texts.
    static QStringList received(ChatwootChatPage* page)
    {
        // Only the data of each message event is taken, in the order of arrival; the sender's
        // origin is checked separately where it matters.
        return js(page, QStringLiteral("answers.received.map(function(m){return m.data;})")).toStringList();
    }
    // This waits for at least n messages, so it cannot show that there were no more. Tests that
    // need an exact number wait past the delay afterwards and then compare the whole list or its
    // size.
    static bool receivedCount(ChatwootChatPage* page, int n)
    {
        return processEventsUntil([&] { return received(page).size() >= n; }, webBound);
    }
    // Past the bridge's 200 ms in the page: its timers fire in order.
    static void pastTheUserScriptDelay(ChatwootChatPage* page)
    {
        // The 400 ms timer runs in the page itself, so a 200 ms timer set there earlier fires
        // before it. The flag is cleared first, or a second call would see the true left by the
        // first and return at once. The closing "true" makes the script's result a plain value.
        js(page, QStringLiteral("answers.barrier = false; setTimeout(function(){ answers.barrier = true; }, 400); true"));
        processEventsUntil([&] { return js(page, QStringLiteral("answers.barrier")).toBool(); }, webBound);
    }
    // Expected texts are built with chatwootMessageText, so the comparisons check which objects
    // are sent and in which order, not how that function frames them.
    static QString message(const base::Json& object) { return chatwootMessageText(object); }

    standins::DemoPanel panel;
    std::unique_ptr<QWidget> host;
};

TEST(ChatwootLocale, ActiveLocaleNames)
{
    // Only zh_TW keeps the traditional variant; zh_HK and plain zh both become zh_CN. Other names
    // lose their region, as ja_JP becomes ja, and a language without a match, here de, falls back
    // to en. An empty optional and a null name are separate rows because both must end at en.
    const struct {
        std::optional<QString> name;
        const char* code;
    } cases[] = {
        {QStringLiteral("zh_HK"), "zh_CN"}, {QStringLiteral("zh_TW"), "zh_TW"}, {QStringLiteral("zh"), "zh_CN"},
        {QStringLiteral("de"), "en"},       {QStringLiteral("en_US"), "en"},    {QStringLiteral("ja_JP"), "ja"},
        {QStringLiteral("ru"), "ru"},       {QString(), "en"},                  {std::nullopt, "en"},
    };
    for (const auto& c : cases) {
        // The "(absent)" text tells the empty optional from the null name, whose trace is blank.
        SCOPED_TRACE(c.name.value_or(QStringLiteral("(absent)")).toStdString());
        EXPECT_EQ(chatwootLocale(c.name), QString::fromLatin1(c.code));
    }
}

TEST_F(ChatwootChatTest, FromTheSignInPageTheWidgetHearsOnlyTheLocaleAndGetsTheTokenUnchanged)
{
    // Each special character here would change the address if it were put in unescaped:
    // "&locale=ru" would add a second locale, "#" would cut off the rest as a fragment, and "+"
    // could come back as a space. The checks of answers.token and answers.locale below cover both
    // sides of this.
    const QString token = QStringLiteral("t&locale=ru#x+y z/1");
    ChatwootChatPage* page = open(token);
    ASSERT_TRUE(shown(page));
    EXPECT_FALSE(page->errorMessage());
    EXPECT_TRUE(page->loadingLayer()->isHidden());
    EXPECT_EQ(js(page, QStringLiteral("answers.token")).toString(), token);
    EXPECT_EQ(js(page, QStringLiteral("answers.locale")).toString(), QStringLiteral("en"));
    EXPECT_EQ(js(page, QStringLiteral("answers.early")).toString(), QStringLiteral("object")) << "the placeholder";
    ASSERT_TRUE(receivedCount(page, 1));
    // One message has arrived, but a surplus one could still be on its way. Only after this wait
    // does the exact comparison prove that nothing else was sent.
    pastTheUserScriptDelay(page);
    EXPECT_EQ(received(page), QStringList{message({{"event", "set-locale"}, {"locale", "en"}})});
    // A message event carries the origin of the window that posted it, so this shows that the
    // message came from the widget's own origin.
    EXPECT_EQ(js(page, QStringLiteral("answers.received[0].origin")).toString(), panel.base());
    // The missing image and the frame that cannot connect showed nothing.
    EXPECT_EQ(page->webView()->reloadAttempts(), 0);
    EXPECT_FALSE(page->errorMessage());
}

TEST_F(ChatwootChatTest, SignedInTheWidgetHearsTheUserTheLocaleAndTheAttributesInOrder)
{
    // The address and the plan name hold both kinds of quotes, which would break a script or a
    // JSON text if they were not escaped. The expected user name is the part before the "@".
    account::UserInfo user;
    user.email = QStringLiteral("o'neil\"x@example.com");
    // A balance of 0 must be left out of the attributes, while the commission of 250, counted in
    // hundredths, must appear as ¥2.50.
    user.balance = 0;
    user.commissionBalance = 250;
    account::SubscribeInfo sub;
    sub.plan.id = 3;
    sub.plan.name = QStringLiteral("Pro \"max\" 'year'");
    sub.expiredAt = 1'700'000'000;
    sub.transferEnable = 100 * GB;
    // Used traffic is the sum of u and d: 10 GB + 15 GB gives the "25.00 GB" expected below.
    sub.u = 10 * GB;
    sub.d = 15 * GB;
    ChatwootChatPage* page = open(QStringLiteral("tok"), user, sub);
    ASSERT_TRUE(shown(page));
    ASSERT_TRUE(receivedCount(page, 3));
    pastTheUserScriptDelay(page);
    base::Json attributes = base::Json::object();
    attributes["platform"] = "macOS";
    attributes["commission_balance"] = "¥2.50";
    attributes["plan_name"] = "Pro \"max\" 'year'";
    attributes["expired_at"] = account::formatChatExpiryDate(sub.expiredAt).toStdString();
    attributes["transfer_enable"] = "100.00 GB";
    attributes["used_traffic"] = "25.00 GB";
    // The order is part of the check: the user comes first, then the locale, then the attributes.
    const QStringList expected{
        message({{"event", "set-user"},
                 {"identifier", "o'neil\"x@example.com"},
                 {"user", {{"name", "o'neil\"x"}, {"email", "o'neil\"x@example.com"}}}}),
        message({{"event", "set-locale"}, {"locale", "en"}}),
        message({{"event", "set-custom-attributes"}, {"customAttributes", attributes}}),
    };
    EXPECT_EQ(received(page), expected);
    // Index 2 is the attributes message. Its text has 16 characters in front of the JSON, which
    // are cut off before parsing; a key that is not there has the type "undefined".
    EXPECT_EQ(js(page, QStringLiteral("typeof JSON.parse(answers.received[2].data.substring(16))"
                                      ".customAttributes.balance"))
                  .toString(),
              QStringLiteral("undefined"))
        << "no balance at 0";
}

TEST_F(ChatwootChatTest, TheEarlyLoadedIsLostTheLaterOneSendsOnceAndANewDocumentAgain)
{
    account::UserInfo user;
    user.email = QStringLiteral("mia@example.com");
    ChatwootChatPage* page = open(QStringLiteral("manual"), user);
    ASSERT_TRUE(shown(page));
    EXPECT_EQ(js(page, QStringLiteral("window._chatwootBridgeInstalled")).toBool(), true);
    EXPECT_EQ(js(page, QStringLiteral("answers.posts")).toInt(), 1) << "posted at parse time";
    // An empty list means something only once the bridge's delay is over; checked sooner, it would
    // pass even if an answer were still to come.
    pastTheUserScriptDelay(page);
    EXPECT_TRUE(received(page).isEmpty()) << "the early event reached the placeholder";

    js(page, QStringLiteral("announce(); true"));
    ASSERT_TRUE(receivedCount(page, 3));
    // Two more events in the same document, one of them in the object form, must not start a
    // second round, so the count has to stay at 3 after the delay.
    js(page, QStringLiteral("announce(); announce(true); true"));
    pastTheUserScriptDelay(page);
    EXPECT_EQ(received(page).size(), 3) << "set-user, set-locale and the platform, once";

    // A new document gets its own bridge; the event may come as an object.
    js(page, QStringLiteral("location.reload(); true"));
    // Both conditions are needed. The old document has the flag but already holds three messages,
    // and the new one holds none but may not have its bridge yet. Only the new document with its
    // bridge in place meets both.
    ASSERT_TRUE(processEventsUntil(
        [&] { return js(page, QStringLiteral("window._chatwootBridgeInstalled === true && answers.received.length === 0")).toBool(); },
        webBound));
    js(page, QStringLiteral("announce(true); true"));
    ASSERT_TRUE(receivedCount(page, 3));
    // The user message comes first again, which shows that the new document gets the full sequence
    // and not just the locale.
    EXPECT_EQ(received(page).front(), message({{"event", "set-user"},
                                               {"identifier", "mia@example.com"},
                                               {"user", {{"name", "mia"}, {"email", "mia@example.com"}}}}));
}

TEST_F(ChatwootChatTest, ThreeFailuresReloadSilentlyAfterTwoFourAndSixSecondsTheFourthShowsTheError)
{
    // The clock is set up before the page, so the waits between reloads pass only through
    // advance() and not in real time.
    corvanta::test::VirtualClock clock;
    // Nothing listens on the closed port, so every load of this page fails, the retry's included.
    ChatwootChatPage* page = open(QStringLiteral("tok"), std::nullopt, std::nullopt,
                                  QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    ChatwootWebView* view = page->webView();
    int loads = 0;
    // The count covers this first view only. The view is also the connection's context object, so
    // the connection ends when the view is deleted.
    QObject::connect(view->webViewController(), &platform::WebView::loadStarted, view, [&] { ++loads; });
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // The counter rises when a failure schedules a reload, not when the reload starts. It can
        // therefore be awaited while the virtual clock stands still.
        ASSERT_TRUE(processEventsUntil([&] { return view->reloadAttempts() == attempt; }, webBound));
        // While silent reloads are left, the user sees only the loading layer: there is no
        // message, and the page still counts as loading.
        EXPECT_TRUE(page->isLoading());
        EXPECT_FALSE(page->errorMessage());
        EXPECT_TRUE(page->loadingLayer()->isVisible());
        const int before = loads;
        // The wait is 2000 ms times the attempt. For attempt 2 the clock moves 3999 ms without a
        // new load, and the last millisecond, making 4000, sets it off.
        clock.advance(std::chrono::milliseconds(2000 * attempt) - 1ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(loads, before) << "not before its time";
        clock.advance(1ms);
        // The timer fires during advance(), but the web view may report the start of the load
        // later, so this is awaited.
        ASSERT_TRUE(processEventsUntil([&] { return loads > before; }, webBound));
    }
    // The first load and three reloads make four failures. The fourth schedules nothing, so the
    // error appears without another step of the clock.
    ASSERT_TRUE(processEventsUntil([&] { return page->errorMessage().has_value(); }, webBound));
    EXPECT_TRUE(page->errorMessage()->startsWith(QStringLiteral("Loading failed: ")));
    EXPECT_GT(page->errorMessage()->size(), QStringLiteral("Loading failed: ").size()) << "with the description";
    EXPECT_EQ(page->errorLabel()->text(), *page->errorMessage());
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(page->errorView()->isVisible());
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    // The error view has no web view behind it. The pointer taken at the start must not be used
    // from here on.
    EXPECT_EQ(page->webView(), nullptr);

    page->retryButton()->click();
    // The new view is there as soon as click() returns, so no wait is needed. Its own counter
    // starts at 0, which is what gives the retry a full new series of reloads.
    ChatwootWebView* fresh = page->webView();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->reloadAttempts(), 0);
    EXPECT_TRUE(page->isLoading());
    EXPECT_FALSE(page->errorMessage());
    EXPECT_TRUE(page->loadingLayer()->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return fresh->reloadAttempts() == 1; }, webBound));
    EXPECT_FALSE(page->errorMessage()) << "a new series of silent reloads";
}

TEST_F(ChatwootChatTest, APageLeftBeforeItsReloadStaysQuiet)
{
    corvanta::test::VirtualClock clock;
    // The widget answers nothing: a load error, a reload scheduled.
    panel.server().script("/widget", standins::PanelScript::closeBeforeAnswer());
    ChatwootChatPage* page = open(QStringLiteral("tok"));
    // A QPointer becomes null when its object is deleted, which lets the test check below that the
    // view went with the window.
    QPointer<ChatwootWebView> view = page->webView();
    ASSERT_TRUE(processEventsUntil([&] { return view->reloadAttempts() == 1; }, webBound));
    const std::size_t asked = panel.server().requestsFor("/widget").size();
    // Without at least one recorded request, the equal counts below could be 0 and 0 and prove
    // nothing.
    ASSERT_GE(asked, 1u);
    // Left (closed, not yet gone), then gone: neither reloads.
    page->close();
    // The first reload is due after 2 s, so 10 s would set off a timer that was still running on
    // the closed page.
    clock.advance(10s);
    // Long enough for a load the reload would have started to reach the panel.
    QTest::qWait(300);
    EXPECT_EQ(panel.server().requestsFor("/widget").size(), asked);
    EXPECT_EQ(view->reloadAttempts(), 1);
    host.reset();
    EXPECT_TRUE(view.isNull());
    // The clock moves once more after the deletion, because a timer that outlived the page would
    // fire only now.
    clock.advance(10s);
    QTest::qWait(300);
    EXPECT_EQ(panel.server().requestsFor("/widget").size(), asked);
}

TEST_F(ChatwootChatTest, TheFileChooserAnswersNoFileWithTheDebugLine)
{
    // The capture starts before the page is opened, so that no log line of the page is missed.
    CategoryCapture log;
    ChatwootChatPage* page = open(QStringLiteral("tok"));
    ASSERT_TRUE(shown(page));
    // The callback of the second animation frame runs only after the first frame has been handled,
    // so the button is laid out and drawn before it is clicked. A click sent earlier could miss
    // it.
    js(page, QStringLiteral("window.painted = undefined; requestAnimationFrame(function () {"
                            " requestAnimationFrame(function () { window.painted = true; }); }); true"));
    processEventsUntil([&] { return js(page, QStringLiteral("window.painted")).toBool(); }, webBound);
    // This is the centre of the attach element in CSS pixels, relative to the viewport. It can
    // serve as a widget position because the page is neither zoomed nor offset within its view.
    const QVariantList box = js(page, QStringLiteral("(function(){var r=document.getElementById('attach')"
                                                     ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()"))
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    // QWebEngineView passes input on to an inner child widget, its focus proxy. Mouse events sent
    // to the outer view would not reach the page.
    QWidget* target = page->webView()->webViewController()->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble())));
    ASSERT_TRUE(processEventsUntil([&] { return log.has(QStringLiteral("Chatwoot 文件选择错误: ")); }, webBound));
    // The page must be left as if nothing had been chosen: no change event and an empty file list.
    EXPECT_EQ(js(page, QStringLiteral("answers.fileChanges")).toInt(), 0);
    EXPECT_EQ(js(page, QStringLiteral("document.getElementById('file').files.length")).toInt(), 0);
    js(page, QStringLiteral("console.log('hello from the widget'); true"));
    EXPECT_TRUE(processEventsUntil([&] { return log.has(QStringLiteral("Chatwoot: hello from the widget")); }, webBound));
}

TEST_F(ChatwootChatTest, CtrlWheelDoesNotZoomThePage)
{
    ChatwootChatPage* page = open(QStringLiteral("tok"));
    ASSERT_TRUE(shown(page));
    QWebEngineView* engine = page->webView()->webViewController()->view();
    QWidget* target = engine->focusProxy();
    ASSERT_NE(target, nullptr);
    const QPointF at(100, 100);
    for (int i = 0; i < 3; ++i) {
        // An angle delta of 120 is one notch of a common mouse wheel, so the loop sends three
        // notches upwards with Ctrl held, the gesture that zooms in a browser.
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    }
    // Round trips through the page, then the factor.
    js(page, QStringLiteral("true"));
    js(page, QStringLiteral("true"));
    EXPECT_DOUBLE_EQ(engine->zoomFactor(), 1.0);
}

TEST_F(ChatwootChatTest, ARedirectToAnotherOriginGetsNoUserData)
{
    QString elsewhere = panel.url(QStringLiteral("/widget?website_token=tok&locale=en"));
    elsewhere.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    // The redirect holds for one request only. Without times(1) the request to localhost would be
    // redirected to itself again and again.
    panel.server().script("/widget", standins::PanelScript::redirect(302, elsewhere).times(1));
    account::UserInfo user;
    user.email = QStringLiteral("mia@example.com");
    ChatwootChatPage* page = open(QStringLiteral("tok"), user);
    ASSERT_TRUE(shown(page));
    // The end of loading alone does not show which document is there, so the test waits until the
    // host has changed and the document is complete.
    ASSERT_TRUE(processEventsUntil(
        [&] { return page->webView()->webViewController()->url().host() == QLatin1String("localhost")
                     && js(page, QStringLiteral("document.readyState")).toString() == QLatin1String("complete"); },
        webBound));
    // The bridge must not be installed at all here. The announce() below would make it send the
    // user's data, as it does on the page's own origin.
    EXPECT_EQ(js(page, QStringLiteral("typeof window._chatwootBridgeInstalled")).toString(), QStringLiteral("undefined"));
    js(page, QStringLiteral("announce(); true"));
    pastTheUserScriptDelay(page);
    EXPECT_TRUE(received(page).isEmpty());
}

TEST_F(ChatwootChatTest, TheOpenersBuildTheChatwootPageWithAndWithoutTheRecords)
{
    // Registration comes before the first use of the two factories, which are asked for their
    // pages below.
    registerTestWebPages();
    const account::CustomerServiceTarget target = account::ChatwootTarget{panel.base(), QStringLiteral("tok")};
    // The opener returns a widget without a parent, so the test owns it. It is never shown: the
    // test only looks at which page it holds and what that page was given.
    std::unique_ptr<QWidget> signIn(account::customerServiceOpener()(target));
    auto* shell = qobject_cast<ChatPageShell*>(signIn.get());
    ASSERT_NE(shell, nullptr);
    auto* bare = qobject_cast<ChatwootChatPage*>(shell->body());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->baseUrl(), panel.base());
    EXPECT_EQ(bare->websiteToken(), QStringLiteral("tok"));
    // The opener used from the sign-in page has no records to pass on, so both must be absent and
    // not merely empty.
    EXPECT_FALSE(bare->userInfo());
    EXPECT_FALSE(bare->subscribeInfo());

    account::UserInfo user;
    user.email = QStringLiteral("mia@example.com");
    account::SubscribeInfo sub;
    sub.plan.name = QStringLiteral("Pro");
    std::unique_ptr<QWidget> centre(chatPageFactory()(target, user, sub));
    auto* page = qobject_cast<ChatwootChatPage*>(qobject_cast<ChatPageShell*>(centre.get())->body());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->userInfo()->email, user.email);
    EXPECT_EQ(page->subscribeInfo()->plan.name, QStringLiteral("Pro"));
    // The Salesmartly address gets its scheme from the checks.
    const QString address = QStringLiteral("127.0.0.1:%1/chat").arg(closedPort());
    std::unique_ptr<QWidget> salesmartly(account::customerServiceOpener()(account::SalesmartlyTarget{address}));
    auto* chat = qobject_cast<SalesmartlyChatPage*>(qobject_cast<ChatPageShell*>(salesmartly.get())->body());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->url(), QStringLiteral("https://") + address);
}

}  // namespace
}  // namespace corvanta::commerce::test
