// The chat web view in WebEngine, offscreen, against the stand-in chat
// widget page: the handler bridge for the chat origin only, no bridge in
// sub-frames, and the safety rules (permissions, local files, other
// schemes, new windows).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include "chat_test_support.h"
#include "support/fake_url_opener.h"

namespace corvanta::commerce::test {
namespace {

using corvanta::test::processEventsUntil;

// Adds nothing to ChatFixture but the suite's name. GoogleTest builds a new fixture object for
// each test, so the panel server, the window and the user agent setting start fresh each time.
class ChatBridgeTest : public ChatFixture {};

TEST_F(ChatBridgeTest, TheChatOriginGetsTheAnswerAnotherOriginNullAndASubFrameNoBridge)
{
    // A second server on its own port makes a second origin, because scheme, host and port
    // together form an origin.
    standins::DemoPanel second;
    CategoryCapture log;
    const QString frame = second.url(QStringLiteral("/chat/frame"));
    // The frame's address is percent-encoded so that its own colon and slashes stay inside the
    // single query value.
    ChatLoadLayers* layers = open(widgetUrl(QStringLiteral("?frame=") + QString::fromLatin1(QUrl::toPercentEncoding(frame))));
    ASSERT_TRUE(loaded(layers));
    // loaded() also returns true when the load ended in an error, so the state has to be asserted
    // separately.
    ASSERT_EQ(layers->state(), ChatLoadingState::loaded);
    platform::WebBridge* bridge = layers->webView()->bridge();
    ASSERT_NE(bridge, nullptr);
    int calls = 0;
    // The handler is registered after the page has finished loading and is still found by the call
    // below. The arguments after the name arrive together as one JSON array, which is why the
    // reply holds a list under "got".
    bridge->registerHandler(QStringLiteral("echo"), [&calls](base::Json args) -> QCoro::Task<base::Json> {
        ++calls;
        co_return base::Json{{"got", args}};
    });

    // The doubled backslash leaves an escape in the script text, and JavaScript turns it into the
    // line separator character. The expected string below holds the character itself, so the test
    // shows that it survives the way in and back. The closing true gives the script a plain result
    // instead of a promise.
    const QString call = QStringLiteral(
        "appBridge.callHandler('echo', 1, 'two\\u2028', {three: 3}).then(function(v){answers.echo=JSON.stringify(v);});"
        "true");
    js(layers, call);
    EXPECT_EQ(jsUntil(layers, QStringLiteral("answers.echo")).toString(),
              QStringLiteral("{\"got\":[1,\"two\u2028\",{\"three\":3}]}"));
    // An unknown handler: null.
    js(layers, QStringLiteral("appBridge.callHandler('nothing').then(function(v){answers.nothing=String(v);}); true"));
    // The page stores String(v), so the null arrives as the text "null". A bare null would count
    // as "not there yet" in jsUntil() and be polled for until the time limit.
    EXPECT_EQ(jsUntil(layers, QStringLiteral("answers.nothing")).toString(), QStringLiteral("null"));

    // The sub-frame of the second port: no bridge, no transport.
    const QVariantMap inFrame = jsUntil(layers, QStringLiteral("answers.frame")).toMap();
    // The frame reports an object, so the word "undefined" inside it does not keep jsUntil()
    // waiting; only a whole result of that text does.
    EXPECT_EQ(inFrame.value(QStringLiteral("bridge")).toString(), QStringLiteral("undefined"));
    EXPECT_FALSE(inFrame.value(QStringLiteral("transport")).toBool());

    // The same view on the second port's page: null for every call, the
    // origin logged once.
    layers->webView()->load(QUrl(second.url(QStringLiteral("/chat/widget"))));
    // The port is waited for first because the old page has an answers object too. Checking
    // answers alone could succeed on the document that is about to go away.
    ASSERT_TRUE(processEventsUntil([&] { return layers->webView()->url().port() == second.server().port(); }, webBound));
    // The address can change before the new page's scripts have run, so the calls below wait until
    // its answers object exists.
    ASSERT_TRUE(processEventsUntil([&] { return js(layers, QStringLiteral("!!window.answers")).toBool(); }, webBound));
    // Two calls are made so that the single log line expected below shows that the refusal is
    // logged once per origin and not once per call.
    js(layers, QStringLiteral("appBridge.callHandler('echo', 1).then(function(v){answers.a=String(v);});"
                              "appBridge.callHandler('echo', 2).then(function(v){answers.b=String(v);}); true"));
    EXPECT_EQ(jsUntil(layers, QStringLiteral("answers.a")).toString(), QStringLiteral("null"));
    EXPECT_EQ(jsUntil(layers, QStringLiteral("answers.b")).toString(), QStringLiteral("null"));
    // Still the one call from the first page: the refused calls never reached the handler.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count(QStringLiteral("refused for")), 1);
    EXPECT_TRUE(log.has(second.base()));
    // The log line names the origin but not the path of the refused page.
    EXPECT_FALSE(log.has(QStringLiteral("/chat/widget")));
}

TEST_F(ChatBridgeTest, AForeignDocumentStaysRefusedWhileTheChatAddressLoads)
{
    // open() sets the allowed origin from the fixture's own panel, so a page served by this second
    // one is foreign from the start.
    standins::DemoPanel second;
    panel.server().script("/chat/slow", standins::PanelScript::neverAnswer());
    ChatLoadLayers* layers = open(second.url(QStringLiteral("/chat/widget")));
    ASSERT_TRUE(loaded(layers));
    int calls = 0;
    layers->webView()->bridge()->registerHandler(QStringLiteral("echo"), [&calls](base::Json) -> QCoro::Task<base::Json> {
        ++calls;
        co_return base::Json(true);
    });
    // The chat address is asked for; until it answers the document on show
    // is the foreign one.
    layers->webView()->load(QUrl(panel.url(QStringLiteral("/chat/slow"))));
    // Once the server has seen the request, the navigation is under way. Without this wait the
    // call below might run before the view had asked for the chat address at all, and the test
    // would show nothing about the time in between.
    ASSERT_TRUE(processEventsUntil([&] { return !panel.server().requestsFor("/chat/slow").empty(); }, webBound));
    EXPECT_EQ(js(layers, QStringLiteral("document.title")).toString(), QStringLiteral("Demo chat"));
    js(layers, QStringLiteral("appBridge.callHandler('echo').then(function(v){answers.echo=String(v);}); true"));
    EXPECT_EQ(jsUntil(layers, QStringLiteral("answers.echo")).toString(), QStringLiteral("null"));
    EXPECT_EQ(calls, 0);
}

TEST_F(ChatBridgeTest, WhileAPageLoadsTheAreaIsWhiteInTheDarkThemeItsSurface)
{
    panel.server().script("/chat/slow", standins::PanelScript::neverAnswer());
    for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        SCOPED_TRACE(int(mode));
        // Each round's open() replaces the window of the round before. loaded() is not called,
        // because a request that never gets an answer would keep it waiting until the time limit.
        ChatLoadLayers* layers = open(panel.url(QStringLiteral("/chat/slow")), QString(), {680, 580}, mode);
        ASSERT_EQ(layers->state(), ChatLoadingState::loading);
        ASSERT_TRUE(layers->loadingLayer()->isVisible());
        // The light theme expects plain white and not its own surface colour; only the dark theme
        // takes the colour from the theme.
        const QColor expected = mode == core::ThemeMode::dark ? widgets::Theme::of(layers).colors.surface : QColor(Qt::white);
        EXPECT_EQ(layers->loadingLayer()->grab().toImage().pixelColor(4, 4), expected);
    }
}

TEST_F(ChatBridgeTest, PermissionsLocalFilesOtherSchemesAndNewWindowsStayOut)
{
    corvanta::test::FakeUrlOpener opener;
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    {
        // The inner scope closes the file, and so flushes it, before the page tries to read it.
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret");
    }
    ChatLoadLayers* layers = open(widgetUrl());
    ASSERT_TRUE(loaded(layers));
    const QUrl start = layers->webView()->url();

    // dumpJson() turns the address into a quoted and escaped string, which is also a valid
    // JavaScript literal, so no character of the path can break the script.
    js(layers, QStringLiteral("askNotification(); readLocal(%1); true")
                   .arg(QString::fromUtf8(base::dumpJson(QUrl::fromLocalFile(secret).toString().toStdString()))));
    EXPECT_EQ(jsUntil(layers, QStringLiteral("answers.notification")).toString(), QStringLiteral("denied"));
    EXPECT_EQ(jsUntil(layers, QStringLiteral("answers.local")).toString(), QStringLiteral("failed"));

    // Another scheme: refused, handed to nobody.
    js(layers, QStringLiteral("location.href='corvanta-test://open?x=1'; true"));
    // A target=_blank link: to the opener, nothing loads here.
    click(layers, QStringLiteral("blank"));
    ASSERT_TRUE(processEventsUntil([&] { return !opener.opened.empty(); }, webBound));
    // The custom scheme was tried before the click, so exactly one entry in the opener covers both
    // cases: the link arrived and the other address did not.
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].path(), QStringLiteral("/chat/outside"));
    EXPECT_EQ(layers->webView()->url(), start);
    EXPECT_EQ(js(layers, QStringLiteral("document.title")).toString(), QStringLiteral("Demo chat"));
    // The address was only handed over; the view itself never requested it from the server.
    EXPECT_TRUE(panel.server().requestsFor("/chat/outside").empty());
    EXPECT_EQ(layers->state(), ChatLoadingState::loaded);
}

TEST_F(ChatBridgeTest, AUserAgentHasItsOwnSessionAndConsoleLinesCarryTheirLevel)
{
    CategoryCapture log;
    // Both fields are set before open(), which copies them into the view's options. A later change
    // would not reach this view.
    userAgent = QStringLiteral("Mozilla/5.0 (iPhone) CorvantaChatTest/1");
    consoleWithLevel = true;
    ChatLoadLayers* layers = open(widgetUrl());
    ASSERT_TRUE(loaded(layers));
    EXPECT_EQ(js(layers, QStringLiteral("navigator.userAgent")).toString(), userAgent);
    // The script sees one copy of the user agent and the server another, so both are checked;
    // back() is the latest request for the page.
    EXPECT_EQ(panel.server().requestsFor("/chat/widget").back().header("User-Agent"), userAgent.toUtf8());
    QWebEngineProfile* profile = layers->webView()->page()->profile();
    EXPECT_TRUE(profile->isOffTheRecord());
    // Asking again with the same user agent returns the very same profile, while asking without
    // one returns a different profile. Cookies and storage belong to a profile, so the two
    // sessions stay apart.
    EXPECT_EQ(profile, platform::WebView::offTheRecordProfile(userAgent));
    EXPECT_NE(profile, platform::WebView::offTheRecordProfile());
    js(layers, QStringLiteral("console.warn('careful'); true"));
    // The line is the prefix set in open(), then the level, then the message. It is waited for
    // because console output reaches the application asynchronously.
    ASSERT_TRUE(processEventsUntil([&] { return log.has(QStringLiteral("Test Console: warning]: careful")); }, webBound));
}

}  // namespace
}  // namespace corvanta::commerce::test
