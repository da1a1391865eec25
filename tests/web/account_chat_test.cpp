// The account centre's customer-service tile end to end: the real account
// centre over the demo panel, the chat pages the web library registers and
// the stand-in widgets. Each setting form opens its page in the customer-
// service frame with the account's records.

#include <QTest>

#include "commerce/account_centre/account_center_view.h"
#include "commerce/account_centre_fixture.h"
#include "commerce/account_links/account_links.h"
#include "commerce/chat/chat_page_shell.h"
#include "commerce/chat/chat_web_view.h"
#include "commerce/chat/chatwoot_chat_page.h"
#include "commerce/chat/crisp_chat_page.h"
#include "commerce/chat/salesmartly_chat_page.h"
#include "web_library.h"
#include "platform/web_view.h"
#include "storage/global_state.h"
#include "web_test_support.h"

namespace corvanta::commerce::test {
namespace {

using corvanta::test::processEventsUntil;

// Drives the tile from setting to chat page. open stores a setting, shows the account centre and
// clicks the tile, then opened waits for the expected page type, so each test needs that order.
// The tile's action, the client config and the environment variable are shared by the process, not
// by the fixture.
struct AccountCentreChats : AccountCentreFixture {
    AccountCenterView* view = nullptr;

    // The action and the config must be in place before the view is built and clicked. A failed
    // ASSERT here returns from this helper only, so the tests check the page themselves.
    void open(const QString& setting)
    {
        registerTestWebPages();
        setAccountTileAction(AccountTile::customerService, &openAccountCustomerService);
        auto config = std::make_shared<account::ClientConfig>();
        // All three setting forms travel in this one field; its text decides which page opens.
        config->crisp = setting;
        account::setCurrentClientConfig(config);
        view = w->open<AccountCenterView>(
            [this] { return new AccountCenterView(AccountCentreEnvironment{&panel, &container()}); });
        // The tile is looked up only after the account body is showing.
        ASSERT_TRUE(until([this] { return view->body() == AccountCenterView::Body::account; }));
        AccountTileButton* tile = view->tile(QStringLiteral("customerService"));
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    void TearDown() override
    {
        // An empty action takes the tile's behaviour away again, so it does not carry over into
        // later tests.
        setAccountTileAction(AccountTile::customerService, {});
        qunsetenv("CORVANTA_CRISP_BASE");
        AccountCentreFixture::TearDown();
    }
    // Waits for a page of the given type anywhere below the host and gives null when none appears
    // within webBound. A wrong page type therefore ends as a null result.
    template <typename Page>
    Page* opened()
    {
        Page* page = nullptr;
        processEventsUntil(
            [&] {
                page = w->host->findChild<Page*>();
                return page != nullptr;
            },
            webBound);
        if (page) {
            // The cast gives null when the parent is something else, and the check below then
            // fails without using it.
            auto* shell = qobject_cast<ChatPageShell*>(page->parentWidget());
            EXPECT_TRUE(shell && !shell->ownAppBar()) << "in the frame, titled by it";
        }
        return page;
    }
};

TEST_F(AccountCentreChats, AChatwootSettingOpensTheWidgetThatHearsTheAccount)
{
    // The text after the scheme splits at its last part: the demo's base becomes baseUrl and tok
    // the website token.
    open(QStringLiteral("chatwoot://") + demo.base() + QStringLiteral("/tok"));
    auto* page = opened<ChatwootChatPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->baseUrl(), demo.base());
    EXPECT_EQ(page->websiteToken(), QStringLiteral("tok"));
    ASSERT_TRUE(page->userInfo());
    EXPECT_EQ(page->userInfo()->email, QStringLiteral("centre@demo.test"));
    ASSERT_TRUE(page->subscribeInfo());
    EXPECT_EQ(page->subscribeInfo()->plan.id, 2);
    ASSERT_TRUE(processEventsUntil([page] { return !page->isLoading(); }, webBound));
    platform::WebView* web = page->webView()->webViewController();
    QString first;
    // The account message arrives some time after loading, so the page is asked again until its
    // list has an entry. The script answers with an empty string until then.
    processEventsUntil(
        [&] {
            first = corvanta::test::runTask(web->runJavaScript(QStringLiteral("answers.received.length ? answers.received[0].data : ''")),
                                            webBound)
                        .toString();
            return !first.isEmpty();
        },
        webBound);
    // Only the start is compared, which fixes the event and the identifier and leaves the fields
    // after them open.
    EXPECT_TRUE(first.startsWith(QStringLiteral("chatwoot-widget:{\"event\":\"set-user\",\"identifier\":\"centre@demo.test\"")))
        << first.toStdString();
}

TEST_F(AccountCentreChats, ASalesmartlySettingOpensItsAddress)
{
    open(QStringLiteral("salesmartly://") + demo.base() + QStringLiteral("/salesmartly/chat"));
    auto* page = opened<SalesmartlyChatPage>();
    ASSERT_NE(page, nullptr);
    // The page's address is what follows the scheme, with its path intact.
    EXPECT_EQ(page->url(), demo.url(QStringLiteral("/salesmartly/chat")));
    EXPECT_TRUE(processEventsUntil([page] { return page->layers()->state() == ChatLoadingState::loaded; }, webBound));
}

TEST_F(AccountCentreChats, AnyOtherSettingOpensCrispWithTheAccount)
{
    // packageInfo throws while none is set. Filling it in just then keeps one that an earlier test
    // has stored.
    try {
        storage::globalState().packageInfo();
    } catch (const std::logic_error&) {
        platform::PackageInfo info;
        info.version = QStringLiteral("2.4.0");
        storage::globalState().setPackageInfo(info);
    }
    // Set before the page is opened, so that Crisp is loaded from the demo server; TearDown unsets
    // it.
    qputenv("CORVANTA_CRISP_BASE", demo.url(QStringLiteral("/crisp")).toUtf8());
    // With neither of the two schemes in front, the whole text is taken as the website id.
    open(QStringLiteral("site-1"));
    auto* page = opened<CrispChatPage>();
    ASSERT_NE(page, nullptr);
    // The web view does not exist at first, so the test waits for it before reading its identity.
    ASSERT_TRUE(processEventsUntil([page] { return page->webView() != nullptr; }, webBound));
    EXPECT_EQ(page->webView()->identity().websiteId, QStringLiteral("site-1"));
    EXPECT_EQ(page->webView()->identity().email, QStringLiteral("centre@demo.test"));
    EXPECT_TRUE(processEventsUntil(
        [page] { return page->webView()->layers()->state() == ChatLoadingState::loaded; }, webBound));
}

}  // namespace
}  // namespace corvanta::commerce::test
