// The invitation page against the demo panel: when the records load, the
// refresh triggers, creating codes, the figures shown and the error view.

#include <QTest>

#include "commerce/invite/commission_record_list.h"
#include "commerce/invite_fixture.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/refresh_indicator.h"
#include "widgets/tab_bar.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using test::InviteFixture;
using View = InvitePage::View;
using RecordsView = InvitePage::RecordsView;

// Runs the invitation page inside the test window against the demo panel and judges it from
// outside, by request counts per path, view values, shown texts and button states. The tests
// prepare the panel's data or scripted answers, act through the page's widgets or its state
// object, and wait with until for an outcome. Where the claim is that nothing more happens there
// is no condition to wait for, so spin gives a stray request time to show. Request counts add up
// within a test, so expected numbers depend on the order of the steps.
struct InvitePageTest : InviteFixture {};

TEST_F(InvitePageTest, RecordsWaitForTheirTabUntilOneLoadSucceeded)
{
    InvitePage* page = open();
    ASSERT_EQ(page->view(), View::content);
    EXPECT_EQ(requests("/user/invite/fetch"), 1);
    EXPECT_EQ(requests("/user/info"), 1) << "the user after the codes";
    spin();
    EXPECT_EQ(requests("/user/invite/details"), 0) << "no records before tab 1";
    EXPECT_FALSE(page->refreshButton()->isEnabled()) << "disabled until a first commission load ended";

    // The failure has to be scripted before the switch, because switching to tab 1 is what sends
    // the request.
    script("/user/invite/details", 500, R"({"message":"records down"})");
    page->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(until([page] { return page->recordsView() != RecordsView::loading; }));
    EXPECT_EQ(page->recordsView(), RecordsView::error);
    EXPECT_TRUE(page->refreshButton()->isEnabled()) << "a failed load ends the wait too";

    demo.unscriptApi("/user/invite/details");
    // The page already stands on tab 1, so it has to leave and return to make a real switch.
    page->tabBar()->setCurrentIndex(0);
    page->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(until([page] { return page->recordsView() == RecordsView::list; }));
    EXPECT_EQ(requests("/user/invite/details"), 2) << "after a failure the tab fetches again";
    EXPECT_EQ(page->recordList()->recordModel()->rowCount(), 2);
    EXPECT_EQ(page->recordList()->recordModel()->index(1).data(CommissionRecordModel::commissionRole).toString(),
              QStringLiteral("¥15.00")) << "an amount the panel sent as text";

    page->tabBar()->setCurrentIndex(0);
    page->tabBar()->setCurrentIndex(1);
    spin();
    // Still 2: the failed load and the successful one. The successful load is what stops later
    // switches from fetching.
    EXPECT_EQ(requests("/user/invite/details"), 2) << "after a success switching fetches nothing";

    // Pull on the body: both, one after the other.
    page->bodyRefresh()->refresh();
    // The codes are fetched before the records here, so once the third records request is seen the
    // second codes request must already be counted.
    ASSERT_TRUE(until([this] { return requests("/user/invite/details") == 3; }));
    EXPECT_EQ(requests("/user/invite/fetch"), 2);
    // The app bar's refresh: both at once.
    ASSERT_TRUE(until([page] { return page->refreshButton()->isEnabled(); }));
    page->refreshButton()->click();
    // Checked straight after the click, with no turn of the event loop between, so the button must
    // go disabled within the click itself.
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    // The two requests may go out in either order, so one condition waits for both counts.
    ASSERT_TRUE(until([this] { return requests("/user/invite/details") == 4 && requests("/user/invite/fetch") == 3; }));
}

TEST_F(InvitePageTest, CreateThrottleAndTheTenCodeLimit)
{
    // With 8 codes to start from, two creations reach the limit: the first leaves the button in
    // place, the second removes it.
    demo.state().inviteCodeLimit = 10;
    addCodes(8);
    InvitePage* page = open();
    ASSERT_EQ(page->codeCards().size(), 8u);
    ASSERT_TRUE(page->createButton());

    // Taken just before the click, because the throttle counts from the start of a creation and
    // not from its answer.
    const base::TimePoint t0 = clock.now();
    page->createButton()->click();
    ASSERT_TRUE(until([page] { return page->codeCards().size() == 9; }));
    EXPECT_EQ(snackText(), QStringLiteral("Invitation code created successfully"));
    ASSERT_TRUE(page->createButton()) << "9 codes show the button";
    EXPECT_TRUE(page->createButton()->isEnabled());

    // Waiting for the ninth card may have used up virtual time, so only the remainder is added. If
    // 40 ms have gone, this advances 2860 ms and lands exactly on t0 + 2900 ms.
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(t0 + 2900ms - clock.now()));
    // Calls the state directly, which shows that the throttle sits there and not in the button.
    base::detach(page->state()->addInviteCode());
    spin(5);
    EXPECT_EQ(snackText(), QStringLiteral("Do not create invitation codes frequently"));
    // The refused attempt sent nothing, so the count stays at the first creation.
    EXPECT_EQ(requests("/user/invite/save"), 1);

    // Exactly 3 s after the first start is accepted again. It also shows that the refusal at 2900
    // ms did not restart the window, or this click would come only 100 ms into a new one.
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(t0 + 3000ms - clock.now()));
    page->createButton()->click();
    ASSERT_TRUE(until([page] { return page->codeCards().size() == 10; }));
    EXPECT_EQ(requests("/user/invite/save"), 2);
    EXPECT_EQ(page->createButton(), nullptr) << "10 codes hide the button";
}

TEST_F(InvitePageTest, AFailedCreationShowsTheErrorViewAndTheMessage)
{
    script("/user/invite/save", 500, R"({"message":"limit reached"})");
    InvitePage* page = open();
    page->createButton()->click();
    ASSERT_TRUE(until([page] { return page->view() == View::error; }));
    EXPECT_EQ(page->errorText(), QStringLiteral("Failed to create invite code: limit reached"))
        << "the text the panel call raised";
    EXPECT_EQ(snackText(), QStringLiteral("Failed to create invite code: limit reached")) << "the prefix once";
    // The scripted save failure is still in place, so reaching the content view means that retry
    // loads the data again and does not repeat the creation.
    page->retryButton()->click();
    ASSERT_TRUE(until([page] { return page->view() == View::content; }));
}

TEST_F(InvitePageTest, FiguresFromTheStatistics)
{
    // The panel sends count, total, pending and rate in that order, amounts in cents, while the
    // page shows the rate second. So [7, 12345, 5, 20] reads 7, 20%, ¥123.45, ¥0.05.
    const struct {
        const char* name;
        const char* stat;
        QStringList texts;  // count, rate, total, pending
    } cases[] = {
        {"four entries", "[7, 12345, 5, 20]", {"7", "20%", "¥123.45", "¥0.05"}},
        {"two entries: the rest read 0", "[3, 5]", {"3", "0%", "¥0.05", "¥0.00"}},
        {"none", "[]", {"0", "0%", "¥0.00", "¥0.00"}},
        {"below zero: 0", "[-2, -12345, -5, -1099511627786]", {"0", "0%", "¥0.00", "¥0.00"}},
    };
    for (const auto& c : cases) {
        const QByteArray body = QByteArray(R"({"data":{"codes":[],"stat":)") + c.stat + "}}";
        demo.scriptApi("/user/invite/fetch", standins::PanelScript::json(200, body));
        InvitePage* page = open();
        ASSERT_EQ(page->view(), View::content) << c.name;
        EXPECT_EQ(page->statTexts(), c.texts) << c.name;
        // Closes this case's page, so the next one opens a fresh page that loads its own scripted
        // body.
        w->nav->pop();
        w->settle();
    }
}

TEST_F(InvitePageTest, MoneyButtonsNeedAUserWithCommission)
{
    InvitePage* page = open();
    EXPECT_EQ(page->balanceText(), QStringLiteral("¥0.00"));
    EXPECT_EQ(page->commissionBalanceText(), QStringLiteral("¥12.00"));
    EXPECT_TRUE(page->transferButton()->isEnabled());
    EXPECT_TRUE(page->withdrawButton()->isEnabled());

    // Changing the account on the panel does not reach the page by itself. The load that follows
    // fetches the user along with the codes.
    account().commissionBalance = 0;
    base::detach(page->state()->loadInviteData());
    ASSERT_TRUE(until([page] { return page->commissionBalanceText() == QStringLiteral("¥0.00"); }));
    EXPECT_FALSE(page->transferButton()->isEnabled());
    EXPECT_FALSE(page->withdrawButton()->isEnabled());

    // A state that has loaded nothing holds no user, and the money actions must stay off then.
    InvitePageState bare({&panel});
    EXPECT_FALSE(bare.moneyActionsAvailable()) << "no user record";
}

TEST_F(InvitePageTest, AFailedUserFetchAfterTheCodesShowsTheErrorView)
{
    addCodes(2);
    script("/user/info", 500, R"({"message":"user down"})");
    InvitePage* page = open();
    EXPECT_EQ(page->view(), View::error);
    // Codes and user are taken over together: the codes wait until the user fetch has succeeded,
    // so a failure there leaves no half-filled page.
    EXPECT_FALSE(page->state()->fields().inviteData) << "the codes just fetched are not stored";
    EXPECT_FALSE(page->errorText().isEmpty());
    EXPECT_EQ(requests("/user/invite/fetch"), 1);
}

TEST_F(InvitePageTest, TheNewestLoadWinsOverAnOlderAnswerArrivingLater)
{
    addCodes(2);
    // Only the first codes request hangs. The second load and the later resend get the panel's
    // real answer.
    demo.scriptApi("/user/invite/fetch", standins::PanelScript::neverAnswer().times(1));
    InvitePage* page = w->open<InvitePage>([this] { return new InvitePage(widgets::SheetType::page, {&panel}); });
    ASSERT_TRUE(until([this] { return requests("/user/invite/fetch") == 1; }));
    base::detach(page->state()->loadInviteData());
    ASSERT_TRUE(until([page] { return page->codeCards().size() == 2; }));

    // The first load times out, is sent again and now finds three codes.
    addCodes(1);
    clock.advance(36s);
    // The newer load made the first user request. A second one shows that the older load got its
    // codes and moved on, so its late answer really did arrive.
    ASSERT_TRUE(until([this] { return requests("/user/info") == 2; }, 1000));
    spin();
    EXPECT_EQ(page->codeCards().size(), 2u) << "the older load's answer is dropped";
    // The dropped load must not leave the page marked as loading.
    EXPECT_FALSE(page->state()->fields().isLoadingInvite);
    EXPECT_EQ(page->view(), View::content);
}

}  // namespace
}  // namespace corvanta::commerce
