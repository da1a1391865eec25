// The help-and-support tiles: which are present for the client
// configuration and the openers set, their badges and the invitation
// subtitle; what the page keeps while badges and the eye change; and the
// page's logout through the confirmation to "/login".

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "account/records/client_config.h"
#include "commerce/account_centre/account_center_view.h"
#include "commerce/account_centre/account_header_card.h"
#include "commerce/account_centre_fixture.h"
#include "commerce/gift_card/gift_card_section.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/route.h"
#include "widgets/text_field.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using test::AccountCentreFixture;

// The tiles that need an opener to be present. The invite and knowledge rows are missing here
// because they appear without one.
constexpr AccountTile allTiles[] = {AccountTile::orders,          AccountTile::trafficDetail, AccountTile::tickets,
                                    AccountTile::customerService, AccountTile::website,       AccountTile::group};

struct AccountCentreTiles : ::testing::Test {
    // The configuration is global, so one left by another test would change which rows are
    // present.
    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        account::setCurrentClientConfig(nullptr);
    }
    // The openers are global as well and outlive the fixture, so they are emptied for the tests
    // that follow.
    void TearDown() override
    {
        for (AccountTile t : allTiles)
            setAccountTileAction(t, {});
        account::setCurrentClientConfig(nullptr);
    }
    // An opener that does nothing is enough, since only its being set decides whether the row is
    // present.
    static void openEverything()
    {
        for (AccountTile t : allTiles)
            setAccountTileAction(t, [](QWidget*) {});
    }
    // Returns the keys in display order, so comparing lists checks the order of the rows together
    // with their presence.
    static QStringList keys(const AccountCentreFields& fields = {}, storage::AccountBadge badges = {})
    {
        QStringList out;
        for (const AccountTileSpec& spec : buildAccountTileSpecs(fields, badges, nullptr))
            out << spec.key;
        return out;
    }
};

// One value serves for the four flags. The texts are optional so that a missing one (nullopt) and
// an empty one can be told apart.
std::shared_ptr<account::ClientConfig> config(std::int64_t flags, std::optional<QString> crisp,
                                              std::optional<QString> host, std::optional<QString> customer)
{
    auto c = std::make_shared<account::ClientConfig>();
    c->trafficDetails = c->onlineTicket = c->knowledgeCenter = c->exchange = flags;
    c->crisp = std::move(crisp);
    c->hostSource = std::move(host);
    c->customer = std::move(customer);
    return c;
}

TEST_F(AccountCentreTiles, PresenceFollowsTheConfigurationAndTheOpeners)
{
    EXPECT_EQ(keys(), (QStringList{"invite", "knowledge"})) << "rows without an opener are absent";
    openEverything();
    EXPECT_EQ(keys(), (QStringList{"orders", "trafficDetail", "tickets", "invite", "knowledge"}))
        << "no configuration: the flag rows shown, the text rows hidden";
    // With the flags at 0, trafficDetail, tickets and knowledge go, while orders and invite stay
    // because no flag governs them. A text that is missing or empty hides its row, so the second
    // case has no customerService, website or group.
    const struct {
        const char* name;
        std::shared_ptr<account::ClientConfig> config;
        QStringList keys;
    } cases[] = {
        {"every flag 0, texts set", config(0, QStringLiteral("crisp-id"), QStringLiteral("https://site"), QStringLiteral("https://group")),
         {"orders", "customerService", "website", "group", "invite"}},
        {"crisp empty", config(1, QString(), std::nullopt, QString()),
         {"orders", "trafficDetail", "tickets", "invite", "knowledge"}},
        {"everything", config(1, QStringLiteral("crisp-id"), QStringLiteral("https://site"), QStringLiteral("https://group")),
         {"orders", "trafficDetail", "tickets", "customerService", "website", "group", "invite", "knowledge"}},
    };
    for (const auto& c : cases) {
        account::setCurrentClientConfig(c.config);
        EXPECT_EQ(keys(), c.keys) << c.name;
    }
    // The last case left everything switched on, so the row can only vanish because of its opener.
    setAccountTileAction(AccountTile::tickets, {});
    EXPECT_FALSE(keys().contains(QStringLiteral("tickets"))) << "an emptied opener takes the row away";
}

TEST_F(AccountCentreTiles, BadgesAndTheCommissionSubtitle)
{
    openEverything();
    AccountCentreFields fields;
    // Returns a copy, so a result does not depend on specs, which is assigned again below. An
    // unknown key gives an empty spec.
    auto find = [](const std::vector<AccountTileSpec>& specs, const char* key) {
        for (const AccountTileSpec& s : specs) {
            if (s.key == QLatin1String(key))
                return s;
        }
        return AccountTileSpec{};
    };
    // The spec keeps the raw count of 100; it is shortened to "99+" only when the text is made.
    std::vector<AccountTileSpec> specs = buildAccountTileSpecs(fields, {100, 3, true}, nullptr);
    EXPECT_EQ(accountBadgeText(find(specs, "orders").badge), QStringLiteral("99+"));
    EXPECT_EQ(find(specs, "tickets").badge, 3);
    EXPECT_TRUE(find(specs, "tickets").dot);
    EXPECT_EQ(find(specs, "invite").subtitle, QString()) << "no user info, no subtitle";
    // A record with its default balance is enough: the subtitle depends on the record being there,
    // and a zero balance is still written out.
    fields.userInfo = std::make_shared<const account::UserInfo>();
    specs = buildAccountTileSpecs(fields, {}, nullptr);
    EXPECT_EQ(find(specs, "invite").subtitle, QStringLiteral("Commission balance:¥0.00"));
    EXPECT_EQ(find(specs, "orders").badge, -1);
}

// ---- the page ----

struct AccountCentrePage : AccountCentreFixture {
    // The navigator holds the page, so this pointer must not be used once a sign-out has replaced
    // the page with the login.
    AccountCenterView* view = nullptr;
    void SetUp() override
    {
        // Has to come first, since the window, the panel and the container used below belong to
        // the base fixture.
        AccountCentreFixture::SetUp();
        // The sign-out goes to this route by name, so it must be known before a test confirms the
        // logout. A plain label is enough to see that it was reached.
        w->nav->setRouteTable({{QStringLiteral("/login"), [] { return new QLabel(QStringLiteral("login")); }}});
        view = w->open<AccountCenterView>(
            [this] { return new AccountCenterView(AccountCentreEnvironment{&panel, &container()}); });
        // The tests click on parts of the account body, which exists only after the first load has
        // come in.
        ASSERT_TRUE(until([this] { return view->body() == AccountCenterView::Body::account; }));
    }
    // Finds a button by object name across the whole navigator, where pages and dialogs may share
    // names, and so skips the hidden ones. Null means that none is visible, which the tests use to
    // wait for a dialog to open or close.
    template <typename B>
    B* button(const char* name) const
    {
        for (B* b : w->nav->findChildren<B*>(QString::fromLatin1(name))) {
            if (b->isVisible())
                return b;
        }
        return nullptr;
    }
};

// A page with every tile and the gift card, a code typed into it and the
// list scrolled down.
struct AccountCentreTyping : AccountCentreFixture {
    AccountCenterView* view = nullptr;
    // A QPointer turns null when its widget is destroyed, which is how the test notices that the
    // page built the section or the list again.
    QPointer<GiftCardSection> gift;
    QPointer<QScrollArea> scroll;

    void SetUp() override
    {
        AccountCentreFixture::SetUp();
        auto c = std::make_shared<account::ClientConfig>();
        c->trafficDetails = c->onlineTicket = c->knowledgeCenter = c->exchange = 1;
        account::setCurrentClientConfig(c);
        for (AccountTile t : allTiles)
            setAccountTileAction(t, [](QWidget*) {});
        // Set before the page is opened, so that the page finds it when it builds its body. It
        // captures the fixture and therefore has to be taken back in TearDown().
        setGiftCardFactory([this](QWidget* parent, bool enabled, std::function<void()> done) -> QWidget* {
            return new GiftCardSection(enabled, std::move(done), &panel, parent);
        });
        view = w->open<AccountCenterView>(
            [this] { return new AccountCenterView(AccountCentreEnvironment{&panel, &container()}); });
        ASSERT_TRUE(until([this] { return view->body() == AccountCenterView::Body::account; }));
        // The start's and the load's statistics are in before the test's own.
        ASSERT_TRUE(until([this] { return requests("/user/getStat") == 2; }));
        // The wait above counts requests, not answers. The spin lets the answers be applied, so
        // they can't change the badges in the middle of the test.
        spin(50);
        gift = view->findChild<GiftCardSection*>();
        ASSERT_TRUE(gift);
        // The section is opened and filled through real input events, the way a user would leave
        // it half done.
        QTest::mouseClick(gift->header(), Qt::LeftButton);
        QTest::keyClicks(gift->codeField()->lineEdit(), QStringLiteral("GIFT-7"));
        scroll = view->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // Opening the section changes the height of the list, so the layout has to come to rest
        // before the scroll range is read.
        w->settle();
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the list must scroll";
        // The far end is a position that a list built again would not have by itself.
        bar->setValue(bar->maximum());
    }
    // The factory and the openers go first, while what they may refer to still exists; the base
    // fixture is torn down last.
    void TearDown() override
    {
        setGiftCardFactory({});
        for (AccountTile t : allTiles)
            setAccountTileAction(t, {});
        AccountCentreFixture::TearDown();
    }
};

TEST_F(AccountCentreTyping, BadgesAndTheEyeKeepTheTypedCodeAndTheScroll)
{
    const int scrolled = scroll->verticalScrollBar()->value();
    const QPointer<AccountTileButton> orders = view->tile(QStringLiteral("orders"));
    const QPointer<AccountTileButton> tickets = view->tile(QStringLiteral("tickets"));
    const QPointer<AccountTileButton> invite = view->tile(QStringLiteral("invite"));
    const QPointer<AccountHeaderCard> header = view->header();
    ASSERT_TRUE(orders && tickets && invite && header);
    // An ASSERT inside the lambda leaves only the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test before a null pointer is used.
    const auto kept = [&](const char* after) {
        // A widget replaced meanwhile is gone only once its deletion ran.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(gift) << after << ": the same section";
        EXPECT_TRUE(gift->isExpanded()) << after;
        EXPECT_TRUE(gift->codeField()->isVisible()) << after;
        EXPECT_EQ(gift->codeField()->text(), QStringLiteral("GIFT-7")) << after;
        ASSERT_TRUE(scroll) << after;
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << after;
        ASSERT_TRUE(orders && tickets && invite && header) << after << ": nothing built again";
    };

    // The statistics answer: two orders waiting, one pending ticket.
    demo.state().orders.push_back({.tradeNo = QStringLiteral("T1"), .id = 1, .userId = accountId});
    demo.state().orders.push_back({.tradeNo = QStringLiteral("T2"), .id = 2, .userId = accountId});
    demo.state().tickets.push_back({.id = 1, .userId = accountId});
    corvanta::test::runTask(view->state()->startUserStatRefresh());
    w->settle();
    // Makes sure that the badge really changed. Otherwise the page would have had no reason to
    // rebuild, and kept() would pass without testing anything.
    ASSERT_EQ(container().read(storage::accountBadgeState).orderCount, 2);
    ASSERT_NO_FATAL_FAILURE(kept("the statistics"));
    EXPECT_EQ(orders->spec().badge, 2);
    EXPECT_EQ(tickets->spec().badge, 1);

    // The ticket list's count: two pending, one of them answered.
    struct Ticket {
        // updateFromTickets takes this local type, so it needs no more of a ticket than these two
        // members.
        int status;
        int replyStatus;
    };
    // Status 0 counts as pending: {0, 1} and {0, 0} make 2, and {1, 1} is left out. The dot comes
    // from the pending ticket with a reply. Only the ticket half of the badge is replaced, so the
    // orders stay at 2.
    container().notifier(storage::accountBadgeState).updateFromTickets(std::vector<Ticket>{{0, 1}, {0, 0}, {1, 1}});
    w->settle();
    ASSERT_NO_FATAL_FAILURE(kept("the ticket count"));
    EXPECT_EQ(tickets->spec().badge, 2);
    EXPECT_TRUE(tickets->spec().dot);
    EXPECT_EQ(orders->spec().badge, 2);

    QTest::mouseClick(header->eyeButton(), Qt::LeftButton);
    w->settle();
    ASSERT_NO_FATAL_FAILURE(kept("the eye"));
    // The first click hides the address, keeping its first character and its last six with four
    // asterisks between them; the second click brings it back in full.
    EXPECT_EQ(header->emailShown(), QStringLiteral("c****o.test"));
    QTest::mouseClick(header->eyeButton(), Qt::LeftButton);
    w->settle();
    ASSERT_NO_FATAL_FAILURE(kept("the eye again"));
    EXPECT_EQ(header->emailShown(), QStringLiteral("centre@demo.test"));
}

// A user record the reading refuses ("balance" as text): the error and its
// retry, and under them every tile whose page does without the record.
TEST_F(AccountCentrePage, AFailedUserRecordStillOffersTheOtherPages)
{
    QStringList tapped;
    // Each opener notes its own number, so the check below tells which page was opened and that it
    // was opened once.
    for (AccountTile t : allTiles)
        setAccountTileAction(t, [&tapped, t](QWidget*) { tapped << QString::number(int(t)); });
    // Clears the openers on every way out of the test, including a failed ASSERT. They refer to
    // tapped, and since reset is declared after it, it is destroyed before it.
    struct Reset {
        ~Reset()
        {
            for (AccountTile t : allTiles)
                setAccountTileAction(t, {});
        }
    } reset;
    demo.scriptApi("/user/info",
                   standins::PanelScript::json(200, R"({"data":{"email":"centre@demo.test","balance":"0"}})"));
    // The page already shows the account at this point, so the failure has to replace a working
    // body and not just an empty one.
    base::detach(view->state()->loadAccountData(true));
    ASSERT_TRUE(until([this] { return view->body() == AccountCenterView::Body::error; }));
    w->settle();
    auto* text = view->findChild<QLabel*>(QStringLiteral("errorText"));
    ASSERT_TRUE(text);
    // Only the beginning is compared, because the reason for the failure follows the translated
    // text.
    EXPECT_TRUE(text->text().startsWith(l10n::LocalizedMessages().getUserInfoFailed()))
        << text->text().toStdString();
    ASSERT_TRUE(view->retryButton());
    QStringList keys;
    for (AccountTileButton* tile : view->tiles())
        keys << tile->spec().key;
    // Checks that these keys are among the tiles, so further tiles under the error do not matter.
    for (const char* key : {"orders", "trafficDetail", "tickets", "invite", "knowledge", "changePassword"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;

    AccountTileButton* orders = view->tile(QStringLiteral("orders"));
    ASSERT_TRUE(orders && orders->isVisible());
    QTest::mouseClick(orders, Qt::LeftButton);
    EXPECT_EQ(tapped, QStringList{QString::number(int(AccountTile::orders))});

    // The normal answer has to be back before the retry, or the retry would be refused for the
    // same reason.
    demo.unscriptApi("/user/info");
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return view->body() == AccountCenterView::Body::account; }));
}

TEST_F(AccountCentrePage, LogoutConfirmedReplacesEverythingWithLogin)
{
    // Counts other than the defaults, so that the reset at the end can be seen.
    container().notifier(storage::accountBadgeState).setState({4, 2, true});
    QTest::mouseClick(view->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return button<QAbstractButton>("confirmLogout") != nullptr; }));
    // The first round is cancelled to show that opening the confirmation clears nothing by itself.
    button<QAbstractButton>("cancel")->click();
    ASSERT_TRUE(until([this] { return button<QAbstractButton>("confirmLogout") == nullptr; }));
    EXPECT_TRUE(corvanta::test::runTask(panel.readAuthToken())) << "cancel keeps the session";

    QTest::mouseClick(view->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return button<QAbstractButton>("confirmLogout") != nullptr; }));
    button<QAbstractButton>("confirmLogout")->click();
    // The top route is tested for null first, since the wait also looks at the navigator while its
    // routes are being replaced.
    ASSERT_TRUE(until([this] { return w->nav->top() && w->nav->top()->name() == QStringLiteral("/login"); }));
    w->settle();
    EXPECT_EQ(w->nav->depth(), 1) << "nothing below the login page";
    EXPECT_EQ(corvanta::test::runTask(panel.readAuthToken()), std::nullopt);
    EXPECT_EQ(corvanta::test::runTask(prefs->getBoolValue(QStringLiteral("hasLoggedInBefore"))), false);
    EXPECT_EQ(container().read(storage::accountBadgeState), storage::AccountBadge{});
    EXPECT_EQ(container().read(storage::userInfoProvider), nullptr);
}

TEST_F(AccountCentrePage, AFailingLogoutShowsTheErrorSnack)
{
    // The write of the login mark fails after the user has confirmed, so the dialog still closes
    // but the login page must not appear.
    file->failOn = QStringLiteral("hasLoggedInBefore");
    container().notifier(storage::accountBadgeState).setState({4, 2, true});
    QTest::mouseClick(view->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return button<QAbstractButton>("confirmLogout") != nullptr; }));
    button<QAbstractButton>("confirmLogout")->click();
    ASSERT_TRUE(until([this] { return button<QAbstractButton>("confirmLogout") == nullptr; }));
    w->settle();
    // Searched among the navigator's direct children only, so a bar inside one of the pages would
    // not count. It has to lie over the pages to stay visible when the dialog goes.
    QWidget* bar = w->nav->findChild<QWidget*>(QStringLiteral("corvantaSnackBar"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(bar) << "the failure is shown";
    EXPECT_NE(w->nav->top()->name(), QStringLiteral("/login"));
    EXPECT_EQ(container().read(storage::accountBadgeState), storage::AccountBadge{}) << "the reset still ran";
}

}  // namespace
}  // namespace corvanta::commerce

namespace corvanta::commerce {
namespace {

// The frame the orders and knowledge rows open: its refresh is busy and
// disabled while the page's refresh runs, and is given the page.
TEST_F(AccountCentrePage, ThePageFrameRefreshIsBusyWhileItRuns)
{
    // These are filled in from the frame's callbacks and show which widget the refresh was given
    // and how often it ran.
    QWidget* given = nullptr;
    int runs = 0;
    QPointer<QLabel> body;
    // Detached so that the test can go on and use the frame while it is open.
    base::detach(openAccountPageFrame(
        view, QStringLiteral("Orders"),
        [&body] {
            body = new QLabel(QStringLiteral("orders"));
            return body.data();
        },
        [&](QWidget* page) -> QCoro::Task<> {
            given = page;
            ++runs;
            // Keeps the refresh running for a second, long enough to look at the button while it
            // is busy.
            auto sleeping = base::sleepFor(1s);
            co_await sleeping;
        }));
    ASSERT_TRUE(until([&] { return body && button<widgets::IconButton>("refresh") != nullptr; }));
    widgets::IconButton* refresh = nullptr;
    // The account page below may have a refresh button of the same name, so buttons inside view
    // are passed over and only the frame's own is taken.
    for (auto* b : w->nav->findChildren<widgets::IconButton*>(QStringLiteral("refresh"))) {
        if (b->isVisible() && b->window() && body && b->parentWidget() != view && !view->isAncestorOf(b))
            refresh = b;
    }
    ASSERT_TRUE(refresh);
    refresh->click();
    // A few turns let the refresh start without outlasting its one-second sleep.
    spin(5);
    EXPECT_TRUE(refresh->isBusy());
    EXPECT_FALSE(refresh->isEnabled()) << "one refresh at a time";
    // The callback gets the widget made by the builder above and not the frame around it, so a
    // page can refresh itself through this pointer.
    EXPECT_EQ(given, body.data());
    // The button has to come back by itself when the task ends; nothing in the test enables it
    // again.
    ASSERT_TRUE(until([&] { return !refresh->isBusy(); }, 200));
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace corvanta::commerce
