// The Crisp chat page end to end against the stand-in embed page and client
// loader: the identity and session data as the loader sees them, the
// website id, set-up per document, load failures on the virtual clock and
// an upload through the interceptor.

#include <QFile>
#include <QTemporaryDir>

#include "account/account_texts.h"
#include "account/panel_host_resolver.h"
#include "chat_test_support.h"
#include "account/customer_service.h"
#include "commerce/chat/crisp_chat_page.h"
#include "commerce/chat/salesmartly_chat_page.h"
#include "web_library.h"
#include "storage/global_state.h"
#include "support/fake_file_picker.h"
#include "support/virtual_clock.h"
#include "widgets/button.h"
#include "widgets/text_label.h"

namespace corvanta::commerce::test {
namespace {

using corvanta::test::processEventsUntil;
using namespace std::chrono_literals;

// The page takes its address from an environment variable and its website id from the current
// client config, so both are set before open() and taken back in TearDown. open() returns the
// page; layersOf() then waits for its web view, and most tests work on those layers. The page and
// its layers belong to host and become invalid when it is reset or open() runs again. The panel is
// declared before host, so it also outlives it.
class CrispChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets::AnimationController::setJumpToEnd(true);
        // Assigned once per process: the first test sets it.
        try {
            // packageInfo() throws while nothing has been set, and this is how the first test is
            // recognised. Later tests, or tests after other code has set it, keep the existing
            // value.
            storage::globalState().packageInfo();
        } catch (const std::logic_error&) {
            platform::PackageInfo info;
            info.version = QStringLiteral("2.4.0");
            storage::globalState().setPackageInfo(info);
        }
        // This is the default for every test. Tests that need another page or a dead address
        // overwrite the variable before they call open().
        qputenv("CORVANTA_CRISP_BASE", panel.url(QStringLiteral("/crisp")).toUtf8());
        setCrisp(QStringLiteral("site-1"));
    }
    void TearDown() override
    {
        // The window is destroyed while its config and the variable are still in place. Both are
        // then cleared, because they belong to the process and would reach other tests.
        host.reset();
        QCoreApplication::processEvents();
        qunsetenv("CORVANTA_CRISP_BASE");
        account::setCurrentClientConfig(nullptr);
        widgets::AnimationController::setJumpToEnd(false);
    }

    // The whole config is replaced, not changed in place. A null value makes a config without a
    // website id, which is the failure that the retry test starts from.
    static void setCrisp(const QString& value)
    {
        auto config = std::make_shared<account::ClientConfig>();
        config->crisp = value;
        account::setCurrentClientConfig(config);
    }

    CrispChatPage* open(std::optional<account::UserInfo> user = std::nullopt,
                        std::optional<account::SubscribeInfo> subscription = std::nullopt,
                        core::ThemeMode mode = core::ThemeMode::light)
    {
        host = std::make_unique<QWidget>();
        (new widgets::ThemeScope(host.get()))->setMode(mode);
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new CrispChatPage(std::move(user), std::move(subscription));
        column->addWidget(new ChatPageShell(page));
        host->resize(680, 580);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return page;
    }

    // The web view does not exist right after open(), so this waits for it. The result is null if
    // it never came, for instance because no website id was found. After a retry the function must
    // be called again to get the new view's layers.
    static ChatLoadLayers* layersOf(CrispChatPage* page)
    {
        processEventsUntil([page] { return page->webView() != nullptr; }, webBound);
        return page->webView() ? page->webView()->layers() : nullptr;
    }

    // Only the loaded state ends the wait early. A page that stops in the error state makes it run
    // to its time limit and return false.
    static bool chatLoaded(ChatLoadLayers* layers)
    {
        return processEventsUntil([layers] { return layers->state() == ChatLoadingState::loaded; }, webBound);
    }

    // The "set" commands the loader ran: key -> values as JSON text.
    static std::vector<std::pair<QString, QString>> commands(ChatLoadLayers* layers)
    {
        // The values are nested arrays. Taken as JSON text, they can be compared in one step,
        // including their order and whether a number was sent as a string.
        const QVariantList list =
            ChatHarness::js(layers, QStringLiteral("answers.crisp.map(function(c){return [c.key, JSON.stringify(c.values)];})"))
                .toList();
        std::vector<std::pair<QString, QString>> out;
        for (const QVariant& item : list)
            out.emplace_back(item.toList().value(0).toString(), item.toList().value(1).toString());
        return out;
    }

    standins::DemoPanel panel;
    std::unique_ptr<QWidget> host;
};

TEST_F(CrispChatTest, TheLoaderSeesTheIdentityAndSessionDataInOrder)
{
    account::SubscribeInfo sub;
    sub.plan.id = 7;
    sub.plan.name = QStringLiteral("Pro \"max\" 'year'");
    sub.expiredAt = 1'700'000'000;  // long past: the date, not "Expired"
    sub.transferEnable = 100LL * 1024 * 1024 * 1024;
    sub.u = 10LL * 1024 * 1024 * 1024;
    sub.d = 15LL * 1024 * 1024 * 1024;
    account::UserInfo quoted;
    quoted.email = QStringLiteral("o'neil\"x@example.com");
    account::UserInfo empty;
    // The copy differs only in the reset day, so the last case shows exactly what that field adds.
    account::SubscribeInfo withReset = sub;
    withReset.resetDay = 12;

    struct Case {
        const char* name;
        std::optional<account::UserInfo> user;
        std::optional<account::SubscribeInfo> sub;
        std::vector<std::pair<QString, QString>> expected;
    };
    // The version is read back and not written out, because another test in the process may have
    // set it first. The text has no outer brackets, so that further pairs can be appended; the
    // cases add "[[" and "]]", which makes one argument holding the list of pairs.
    const QString base = QStringLiteral("[\"platform\",\"macOS\"],[\"app_version\",\"%1\"]")
                             .arg(storage::globalState().packageInfo().version);
    // The traffic values follow from the limits above: 10 + 15 = 25 GB used, 100 - 25 = 75 GB
    // left, and 25 of 100 is 25.00%. arg() applies to this literal alone, and it leaves the "%"
    // after 25.00 as it is because no digit follows.
    const QString plan = base + QStringLiteral(",[\"plan_name\",\"Pro \\\"max\\\" 'year'\"],[\"plan_id\",\"7\"],"
                                               "[\"expired_at\",\"%1\"],[\"transfer_enable\",\"100.00 GB\"],"
                                               "[\"used_traffic\",\"25.00 GB\"],[\"remaining_traffic\",\"75.00 GB\"],"
                                               "[\"usage_percentage\",\"25.00%\"]")
                                .arg(account::formatSessionExpiryDate(sub.expiredAt));
    // No user at all gives the nickname "User", while a user with an empty address gives neither
    // an address nor a nickname. With an address, the whole of it is the nickname, not just the
    // part before the "@". The reset day is appended last, and only if there is one.
    const std::vector<Case> cases{
        {"sign-in page", std::nullopt, std::nullopt,
         {{QStringLiteral("user:nickname"), QStringLiteral("[\"User\"]")},
          {QStringLiteral("session:data"), QStringLiteral("[[") + base + QStringLiteral("]]")}}},
        {"empty e-mail", empty, std::nullopt, {{QStringLiteral("session:data"), QStringLiteral("[[") + base + QStringLiteral("]]")}}},
        {"quotes and a plan", quoted, sub,
         {{QStringLiteral("user:email"), QStringLiteral("[\"o'neil\\\"x@example.com\"]")},
          {QStringLiteral("user:nickname"), QStringLiteral("[\"o'neil\\\"x@example.com\"]")},
          {QStringLiteral("session:data"), QStringLiteral("[[") + plan + QStringLiteral("]]")}}},
        {"reset day", empty, withReset,
         {{QStringLiteral("session:data"), QStringLiteral("[[") + plan + QStringLiteral(",[\"reset_day\",\"12\"]]]")}}},
    };
    // The expected text comes from the formatter itself, so this check is needed to show that a
    // past date really yields a date there.
    EXPECT_NE(account::formatSessionExpiryDate(sub.expiredAt), QStringLiteral("Expired"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call replaces the window, so the page of the case before is deleted and its layers
        // must not be used any more.
        CrispChatPage* page = open(c.user, c.sub);
        ChatLoadLayers* layers = layersOf(page);
        ASSERT_NE(layers, nullptr);
        ASSERT_TRUE(chatLoaded(layers));
        EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("window.CRISP_WEBSITE_ID")).toString(), QStringLiteral("site-1"));
        EXPECT_EQ(commands(layers), c.expected);
    }
}

TEST_F(CrispChatTest, UploadInfoAnswersTheSetUpDataAndAReloadSetsTheNewDocumentUp)
{
    CategoryCapture log;
    CrispChatPage* page = open();
    ChatLoadLayers* layers = layersOf(page);
    ASSERT_TRUE(chatLoaded(layers));
    // callHandler returns a promise, so the script stores its value in the page and returns at
    // once. jsUntil then asks for that field until it is set; clearing it first keeps an older
    // value from counting.
    ChatHarness::js(layers, QStringLiteral("answers.info=undefined; appBridge.callHandler('UploadInfo')"
                                           ".then(function(v){answers.info=v;}); true"));
    const base::Json info = base::parseJson(ChatHarness::jsUntil(layers, QStringLiteral("answers.info")).toString());
    EXPECT_EQ(info.at("webid"), "site-1");
    EXPECT_EQ(info.at("name"), "User");
    // Without a user the address is sent as an empty string; the key itself is still there.
    EXPECT_EQ(info.at("email"), "");
    EXPECT_TRUE(log.has(QStringLiteral("✅ JavaScript injection completed")));
    EXPECT_TRUE(log.has(QStringLiteral("🌐 WebView Console [info]: 📎 Crisp initialized, setting up file upload...")));

    // The same document finishing again: nothing injected, the loader ran once.
    platform::WebView* view = layers->webView();
    // The signal is raised by hand with the current address, so the page sees the same document
    // finish twice without any real load.
    emit view->loadFinished(view->url());
    // Scripts run in order: after two more, a set-up would have been injected.
    ChatHarness::js(layers, QStringLiteral("true"));
    ChatHarness::js(layers, QStringLiteral("true"));
    EXPECT_EQ(log.count(QStringLiteral("✅ JavaScript injection completed")), 1);
    EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("answers.loaderRuns")).toInt(), 1);

    // A new document is set up again.
    ChatHarness::js(layers, QStringLiteral("location.reload(); true"));
    // The two commands are the nickname and the session data, the full set for a page without a
    // user. The test of window.answers covers the moment before the new document's own scripts
    // have run.
    ASSERT_TRUE(processEventsUntil(
        [&] { return ChatHarness::js(layers, QStringLiteral("window.answers && window.answers.crisp.length")).toInt() == 2; },
        webBound));
    EXPECT_EQ(layers->state(), ChatLoadingState::loaded);
}

TEST_F(CrispChatTest, APageOfAnotherOriginGetsNeitherTheSetUpNorTheAccountData)
{
    CategoryCapture log;
    CrispChatPage* page = open();
    ChatLoadLayers* layers = layersOf(page);
    // The page's own document is set up first. This accounts for the one completed injection that
    // the last check of this test still expects.
    ASSERT_TRUE(chatLoaded(layers));
    // Same port, another host name: another origin.
    QString other = panel.url(QStringLiteral("/crisp/chat/embed/"));
    other.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    layers->webView()->load(QUrl(other));
    ASSERT_TRUE(processEventsUntil(
        [&] { return layers->webView()->url().host() == QLatin1String("localhost")
                     && ChatHarness::js(layers, QStringLiteral("document.readyState")).toString() == QLatin1String("complete"); },
        webBound));
    // Scripts run in the order they were sent, so after two round trips an injection started at
    // the end of the load would have left its traces.
    ChatHarness::js(layers, QStringLiteral("true"));
    ChatHarness::js(layers, QStringLiteral("true"));
    EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("window.answers ? answers.loaderRuns : -1")).toInt(), 0);
    EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("typeof window.CRISP_RUNTIME_CONFIG")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(log.count(QStringLiteral("✅ JavaScript injection completed")), 1);
}

TEST_F(CrispChatTest, AnEmbedPageMovedToAnotherOriginIsShownLoadedWithoutTheSetUp)
{
    qputenv("CORVANTA_CRISP_BASE", panel.url(QStringLiteral("/crisp-away")).toUtf8());
    CrispChatPage* page = open();
    ChatLoadLayers* layers = layersOf(page);
    ASSERT_NE(layers, nullptr);
    // The set-up is skipped here, but the page must still reach the loaded state, or the loading
    // layer would cover it for good.
    ASSERT_TRUE(chatLoaded(layers));
    EXPECT_EQ(layers->webView()->url().host(), QStringLiteral("localhost"));
    EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("typeof window.CRISP_RUNTIME_CONFIG")).toString(), QStringLiteral("undefined"));
}

TEST_F(CrispChatTest, ASetUpScriptThatThrowsIsALoadFailureThatReloads)
{
    corvanta::test::VirtualClock clock;
    qputenv("CORVANTA_CRISP_BASE", panel.url(QStringLiteral("/crisp-broken")).toUtf8());
    CrispChatPage* page = open();
    ChatLoadLayers* layers = layersOf(page);
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return layers->state() == ChatLoadingState::error; }, webBound));
    // A failing set-up script has its own wording, different from the one for a failed load, and
    // the label includes the text of the thrown error.
    EXPECT_TRUE(layers->errorLabel()->text().startsWith(QStringLiteral("加载失败: "))) << layers->errorLabel()->text().toStdString();
    EXPECT_TRUE(layers->errorLabel()->text().contains(QStringLiteral("refused")));
    EXPECT_EQ(layers->reloadAttempts(), 1);
    // The requests are counted before the clock moves. After 2000 ms exactly one more is expected,
    // which shows that the page was fetched anew and not just the script run again.
    const std::size_t loads = panel.server().requestsFor("/crisp-broken/chat/embed/").size();
    clock.advance(2000ms);
    EXPECT_EQ(layers->state(), ChatLoadingState::loading);
    ASSERT_TRUE(processEventsUntil([&] { return layers->state() == ChatLoadingState::error; }, webBound));
    EXPECT_EQ(panel.server().requestsFor("/crisp-broken/chat/embed/").size(), loads + 1);
}

TEST_F(CrispChatTest, TheChatNeverScrollsSideways)
{
    CrispChatPage* page = open();
    ChatLoadLayers* layers = layersOf(page);
    ASSERT_TRUE(chatLoaded(layers));
    // The computed style is read, so the check holds whichever style rule sets the value.
    EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("getComputedStyle(document.body).overflowX")).toString(),
              QStringLiteral("hidden"));
}

TEST_F(CrispChatTest, BesideTheBoxWhiteInTheDarkThemeItsSurfaceWhileItLoads)
{
    // The embed page is never answered, so both rounds stay in the loading state while their
    // colours are read.
    panel.server().script("/crisp/chat/embed/", standins::PanelScript::neverAnswer());
    for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        SCOPED_TRACE(int(mode));
        CrispChatPage* page = open(std::nullopt, std::nullopt, mode);
        // The window is made wider than the usual 680 pixels so that there is free space beside
        // the chat box; the pixel at x = 4 lies in it.
        host->resize(1000, 580);
        ChatLoadLayers* layers = layersOf(page);
        ASSERT_NE(layers, nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return page->webView()->width() == 1000; }, webBound));
        const QColor expected = mode == core::ThemeMode::dark ? widgets::Theme::of(layers).colors.surface : QColor(Qt::white);
        // Both the web view and the loading layer on top of it are checked, because the space
        // would change colour at the end of loading if they differed.
        EXPECT_EQ(page->webView()->grab().toImage().pixelColor(4, 100), expected);
        EXPECT_EQ(layers->loadingLayer()->grab().toImage().pixelColor(4, 100), expected);
    }
}

TEST_F(CrispChatTest, WebsiteIdMissingShowsTheFailureAndRetryFindsIt)
{
    // The id is removed before open(), because the page looks it up while it starts.
    setCrisp(QString());
    CrispChatPage* page = open();
    ASSERT_TRUE(processEventsUntil([page] { return page->errorMessage().has_value(); }, webBound));
    EXPECT_EQ(*page->errorMessage(), QStringLiteral("Loading failed: No found subscription"));
    // Without an id there is nothing to load, so no web view is made and the page shows its own
    // error body in place of the layers' one.
    EXPECT_EQ(page->webView(), nullptr);
    ASSERT_NE(page->errorBody(), nullptr);
    auto* retry = page->errorBody()->findChild<widgets::Button*>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));

    // The new id is set before the click, and the retry must read the config again and not reuse
    // the earlier result.
    setCrisp(QStringLiteral("site-2"));
    retry->click();
    ChatLoadLayers* layers = layersOf(page);
    ASSERT_NE(layers, nullptr);
    EXPECT_FALSE(page->errorMessage().has_value());
    EXPECT_EQ(page->websiteId(), QStringLiteral("site-2"));
    ASSERT_TRUE(chatLoaded(layers));
    EXPECT_EQ(ChatHarness::js(layers, QStringLiteral("window.CRISP_WEBSITE_ID")).toString(), QStringLiteral("site-2"));
}

TEST_F(CrispChatTest, LoadFailuresReloadAfterTwoFourAndSixSecondsThenStay)
{
    corvanta::test::VirtualClock clock;
    // Loads from this address fail every time, so each reload leads straight to the next failure.
    qputenv("CORVANTA_CRISP_BASE", "http://127.0.0.1:1/crisp");
    CrispChatPage* page = open();
    ChatLoadLayers* layers = layersOf(page);
    ASSERT_NE(layers, nullptr);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // Unlike the Chatwoot page, this one shows the error after each failure, the first
        // included, and goes back to loading when the reload starts.
        ASSERT_TRUE(processEventsUntil([&] { return layers->state() == ChatLoadingState::error; }, webBound));
        EXPECT_TRUE(layers->errorLabel()->text().startsWith(QStringLiteral("加载错误 (")));
        // The button is offered after the first two failures and hidden from the third on,
        // although one more automatic reload still follows.
        EXPECT_EQ(layers->retryButton()->isHidden(), attempt == 3);
        // The waits are 2000, 4000 and 6000 ms. In the third round 5999 ms leave the error in
        // place and one more millisecond starts the reload. The state changes within advance(), so
        // it can be read without waiting.
        clock.advance(std::chrono::milliseconds(2000 * attempt) - 1ms);
        EXPECT_EQ(layers->state(), ChatLoadingState::error);
        clock.advance(1ms);
        EXPECT_EQ(layers->state(), ChatLoadingState::loading);
    }
    ASSERT_TRUE(processEventsUntil([&] { return layers->state() == ChatLoadingState::error; }, webBound));
    EXPECT_TRUE(layers->retryButton()->isHidden());
    // After the fourth failure nothing is scheduled any more: even 60 s, ten times the longest
    // wait, change nothing.
    clock.advance(60s);
    EXPECT_EQ(layers->state(), ChatLoadingState::error);
}

TEST_F(CrispChatTest, APageLeftBeforeItsReloadStaysQuiet)
{
    corvanta::test::VirtualClock clock;
    // The embed page answers nothing: a load error, a reload scheduled.
    panel.server().script("/crisp/chat/embed/", standins::PanelScript::closeBeforeAnswer());
    CrispChatPage* page = open();
    // The pointer is guarded so that the test can see the layers being deleted together with the
    // window.
    QPointer<ChatLoadLayers> layers = layersOf(page);
    ASSERT_TRUE(processEventsUntil([&] { return layers->state() == ChatLoadingState::error; }, webBound));
    ASSERT_EQ(layers->reloadAttempts(), 1);
    const std::size_t asked = panel.server().requestsFor("/crisp/chat/embed/").size();
    // This makes sure that the server did record the first load, so that the equal counts below
    // are not both 0.
    ASSERT_GE(asked, 1u);
    // Left (closed, not yet gone), then gone: neither reloads.
    page->close();
    // The pending reload is due after 2 s, so a timer left running on the closed page would fire
    // within this step.
    clock.advance(10s);
    // Long enough for a load the reload would have started to reach the panel.
    QTest::qWait(300);
    EXPECT_EQ(panel.server().requestsFor("/crisp/chat/embed/").size(), asked);
    EXPECT_EQ(layers->reloadAttempts(), 1);
    host.reset();
    EXPECT_TRUE(layers.isNull());
    // This second step would set off a timer that had survived the deletion of the layers.
    clock.advance(10s);
    QTest::qWait(300);
    EXPECT_EQ(panel.server().requestsFor("/crisp/chat/embed/").size(), asked);
}

TEST_F(CrispChatTest, AnUploadGoesThroughTheInterceptor)
{
    // The directory is deleted at the end of the test, so the file stays readable for as long as
    // the upload needs it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    {
        // The inner block closes the file, and thereby writes its content out, before the page can
        // read it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png bytes");
    }
    corvanta::test::FakeFilePicker picker;
    // The picker's answer has to be ready before the click, as the page asks for a file in
    // response to it.
    picker.answers.push_back(path);
    CrispChatPage* page = open();
    ChatLoadLayers* layers = layersOf(page);
    ASSERT_TRUE(chatLoaded(layers));
    // The upload flag is set by a script, possibly after the page has loaded. "|| undefined" turns
    // a false value into undefined, so jsUntil goes on asking until the flag is set; a click
    // before that would go past the interceptor.
    ASSERT_TRUE(ChatHarness::jsUntil(layers, QStringLiteral("window.__corvantaCrispUpload || undefined")).toBool());
    ChatHarness::loaded(layers);
    ChatHarness::click(layers, QStringLiteral("attach"));
    // The wait looks at the panel's record and not at the page, so it ends only when the upload
    // has arrived at the server.
    ASSERT_TRUE(processEventsUntil([&] { return panel.state().chatUploads.size() == 1; }, webBound));
    EXPECT_EQ(panel.state().chatUploads.front().name, QStringLiteral("shot.png"));
    // "png bytes" is 9 characters long, so the size shows that the whole content arrived.
    EXPECT_EQ(panel.state().chatUploads.front().size, 9);
}

TEST_F(CrispChatTest, TheCustomerServiceOpenerBuildsBothPagesInTheChatFrame)
{
    registerTestWebPages();
    const account::CustomerServiceOpener& opener = account::customerServiceOpener();
    // The opener is a function object that can be empty, and calling an empty one would throw, so
    // this is checked first.
    ASSERT_TRUE(opener);
    // The type of the target decides which page is built; in both cases it comes wrapped in a
    // ChatPageShell, whose body() is the page itself.
    std::unique_ptr<QWidget> crisp(opener(account::CrispTarget{QStringLiteral("site-1")}));
    auto* crispShell = qobject_cast<ChatPageShell*>(crisp.get());
    ASSERT_NE(crispShell, nullptr);
    EXPECT_NE(qobject_cast<CrispChatPage*>(crispShell->body()), nullptr);
    const QString address = panel.url(QStringLiteral("/salesmartly/chat"));
    std::unique_ptr<QWidget> salesmartly(opener(account::SalesmartlyTarget{address}));
    auto* salesmartlyShell = qobject_cast<ChatPageShell*>(salesmartly.get());
    ASSERT_NE(salesmartlyShell, nullptr);
    auto* page = qobject_cast<SalesmartlyChatPage*>(salesmartlyShell->body());
    ASSERT_NE(page, nullptr);
    // This address already has a scheme, so it must come through unchanged.
    EXPECT_EQ(page->url(), address);
}

}  // namespace
}  // namespace corvanta::commerce::test
