// The plans page: the category, price and content rules as tables, then the
// page offscreen against the demo panel on the virtual clock (layouts by
// width, the selector and the pager in step, buying, the refresh tails) and
// the road from a plan card through the detail page to a paid order.

#include <algorithm>
#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "commerce/failure_text.h"
#include "commerce/order_payment_page.h"
#include "commerce/plan_purchase_page.h"
#include "commerce/plans/plans_page.h"
#include "commerce/plans/plans_view.h"
#include "commerce/rich_text/rich_text_view.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "platform/web_view_availability.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "storage/state_notifiers.h"
#include "support/drawn_texts.h"
#include "support/run_task.h"
#include "support/scoped_locale.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/page_scaffold.h"
#include "widgets/page_view.h"
#include "widgets/progress.h"
#include "widgets/text_field.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using account::Plan;
using account::PlanRef;
using standins::DemoPanel;
using standins::PanelScript;

// Checks how plans are sorted, priced and described, then drives the real page through clicks,
// wheels and drags. The value tests work on plans made by planOf, which takes pairs of a price
// member and an amount and leaves the other prices unset. The page tests share a fixture that owns
// the panel, the API service, a window and the virtual clock; its service callbacks all lead back
// to that one panel, so a click on a card can run on as far as a paid order. Time moves only when
// a test steps the clock, mostly through until() and settle(). A page test calls open(), or sets
// view itself, before it uses page(), card() or the tab helpers.
PlanRef planOf(std::int64_t id, std::initializer_list<std::pair<std::optional<std::int64_t> Plan::*, std::int64_t>> prices)
{
    auto p = std::make_shared<Plan>();
    p->id = id;
    p->name = QStringLiteral("Plan %1").arg(id);
    for (const auto& [field, price] : prices)
        (*p).*field = price;
    return p;
}

// Keeps the order of the input, so comparing ids checks the sequence as well as the membership.
std::vector<std::int64_t> idsOf(const std::vector<PlanRef>& plans)
{
    std::vector<std::int64_t> ids;
    for (const PlanRef& p : plans)
        ids.push_back(p->id);
    return ids;
}

// ---- Values ----

TEST(PlansValues, CategoriesAndHeadlinePrices)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    // Two flags instead of one because a plan may belong to neither category, as plan 5 does.
    struct Case {
        PlanRef plan;
        bool periodic, oneTime;
        std::optional<PlanCardPrice> headline;
    };
    // A recurring price decides both category and headline even beside a reset price: plan 3 shows
    // its three-yearly 90.00 and not the reset price of 5.00. Among recurring prices the month
    // comes before the year (plan 2), and a one-time price comes before a reset price (plan 4).
    // Zero is a price like any other, so plan 6 is periodic at 0.00, while plan 5 with no price at
    // all has no headline.
    const Case cases[] = {
        {planOf(1, {{&Plan::resetPrice, 1000}}), false, true, PlanCardPrice{"¥10.00", "Reset-traffic"}},
        {planOf(2, {{&Plan::yearPrice, 30000}, {&Plan::monthPrice, 3000}}), true, false, PlanCardPrice{"¥30.00", "Monthly"}},
        {planOf(3, {{&Plan::resetPrice, 500}, {&Plan::threeYearPrice, 9000}}), true, false,
         PlanCardPrice{"¥90.00", "Three-yearly"}},
        {planOf(4, {{&Plan::onetimePrice, 2000}, {&Plan::resetPrice, 100}}), false, true, PlanCardPrice{"¥20.00", "One-time"}},
        {planOf(5, {}), false, false, std::nullopt},
        {planOf(6, {{&Plan::quarterPrice, 0}}), true, false, PlanCardPrice{"¥0.00", "Quarterly"}},
    };
    std::vector<PlanRef> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan->id);
        EXPECT_EQ(isPeriodicPlan(*c.plan), c.periodic);
        EXPECT_EQ(isOneTimePlan(*c.plan), c.oneTime);
        EXPECT_EQ(headlinePrice(*c.plan), c.headline);
        all.push_back(c.plan);
    }
    // The panel's order within each category; a plan without price only under All.
    EXPECT_EQ(idsOf(plansOfCategory(all, 0)), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(idsOf(plansOfCategory(all, 1)), (std::vector<std::int64_t>{2, 3, 6}));
    EXPECT_EQ(idsOf(plansOfCategory(all, 2)), (std::vector<std::int64_t>{1, 4}));
    // An index beyond the three categories gives an empty list rather than falling back to all
    // plans.
    EXPECT_TRUE(plansOfCategory(all, 3).empty());

    const l10n::LocalizedMessages m;
    EXPECT_EQ(formatPlanTraffic(std::nullopt), m.unlimited());
    // An allowance of zero reads the same as an absent one.
    EXPECT_EQ(formatPlanTraffic(0), m.unlimited());
    EXPECT_EQ(formatPlanTraffic(200), "200 GB");
    EXPECT_EQ(formatPlanDeviceLimit(std::nullopt), m.subjectToPackageDescription());
    EXPECT_EQ(m.subjectToPackageDescription(), "None");
    EXPECT_EQ(formatPlanDeviceLimit(3), "3");
}

TEST(PlansValues, ACardFollowsALanguageChange)
{
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    // Holds no language of its own: the same object returns Japanese texts once the scoped locale
    // below is in force, so it can supply the expected strings in both languages.
    const l10n::LocalizedMessages m;
    PlanCard card(planOf(1, {{&Plan::onetimePrice, 2000}}), false, false);
    card.resize(360, 300);
    ASSERT_TRUE(card.price());
    EXPECT_EQ(card.price()->periodLabel, QStringLiteral("One-time"));
    // Asks the card for its texts anew on each call, so the result reflects the language in force
    // at that moment.
    const auto drawn = [&card] {
        const std::vector<QString> texts = test::drawnTexts(&card);
        return QStringList(texts.begin(), texts.end());
    };
    EXPECT_TRUE(drawn().contains(QStringLiteral("One-time")));
    {
        const test::ScopedLocale japanese(QStringLiteral("ja"));
        // If the two languages shared this text, the checks below would pass without the card
        // having changed.
        ASSERT_NE(m.oneTime(), QStringLiteral("One-time"));
        EXPECT_EQ(card.price()->periodLabel, m.oneTime());
        // A line can be drawn in runs of several fonts: the card's texts as one.
        const QStringList texts = drawn();
        const QString all = texts.join(QString());
        EXPECT_TRUE(all.contains(m.oneTime())) << texts.join(u',').toStdString();
        EXPECT_TRUE(all.contains(m.unlimited())) << texts.join(u',').toStdString();
        EXPECT_TRUE(all.contains(m.subjectToPackageDescription())) << texts.join(u',').toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("One-time"))) << texts.join(u',').toStdString();
    }
    // The scoped locale has ended, so the same card must be back in English without having been
    // rebuilt.
    EXPECT_TRUE(drawn().contains(QStringLiteral("One-time")));
}

TEST(PlansValues, ContentIsAFeatureListOrFormattedText)
{
    using Items = std::vector<PlanFeatureItem>;
    struct Case {
        const char* name;
        QString content;
        std::optional<Items> items;
    };
    // Balanced brackets 100000 deep, so the only thing wrong with this list is its depth. It has
    // to be turned down as a feature list and still come out as a text widget.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    // A value is a feature list only if it is a JSON array whose entries are all objects; one 3
    // among them sends the whole content to the text view. Within an entry a missing feature
    // becomes an empty string, while a present value that is no string becomes its JSON text, so 5
    // gives "5" and null gives "null". Only the boolean true counts as support: neither "true" in
    // quotes nor 1 does.
    const Case cases[] = {
        {"objects, some keys missing",
         R"([{"feature":"A","support":true},{"support":true},{"feature":"C"},{"feature":5,"support":"true"},)"
         R"({"feature":{"x":[1,2]},"support":1},{"feature":false,"support":false},{"feature":null}])",
         Items{{"A", true}, {"", true}, {"C", false}, {"5", false}, {R"({"x":[1,2]})", false}, {"false", false},
               {"null", false}}},
        {"blank around a list", "  \n[{\"feature\":\"x\",\"support\":true}] ", Items{{"x", true}}},
        {"an empty list", "[]", Items{}},
        {"an object", R"({"feature":"x","support":true})", std::nullopt},
        {"a string", R"("text")", std::nullopt},
        {"a number", "42", std::nullopt},
        {"not JSON", "<p>100 GB</p>", std::nullopt},
        {"broken JSON", R"([{"feature":"x")", std::nullopt},
        {"a list of strings", R"(["a","b"])", std::nullopt},
        {"a list with one non-object", R"([{"feature":"a"},3])", std::nullopt},
        {"nested past the cap", deep, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planFeatureItems(c.content), c.items);
        // Built without a parent, so the pointer has to own the widget.
        std::unique_ptr<QWidget> shown(buildPlanContent(c.content, true));
        // Tests whether there is a list, not whether it has entries: "[]" must still build a
        // feature list.
        if (c.items) {
            EXPECT_NE(qobject_cast<PlanFeatureList*>(shown.get()), nullptr);
        } else {
            auto* text = qobject_cast<CompactRichText*>(shown.get());
            ASSERT_NE(text, nullptr);
            // Even broken or far too deep input must take up some room on the card instead of
            // collapsing to nothing.
            EXPECT_GT(text->heightForWidth(300), 0);
        }
    }
}

TEST(PlansValues, FeatureTextStopsAtThreeLines)
{
    // 44 characters eight times over, 352 in all, which cannot fit three lines at a width of 220.
    const QString longText = QStringLiteral("every region and every device at full speed ").repeated(8);
    PlanFeatureList list({{longText, true}, {QStringLiteral("short"), false}}, true);
    const QStringList lines = list.linesOf(0, 220);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026))) << lines[2].toStdString();
    EXPECT_EQ(list.linesOf(1, 220), QStringList{QStringLiteral("short")});
    // Three lines and one, each with its 2-pixel gap.
    EXPECT_GT(list.heightForWidth(220), list.heightForWidth(2000));
}

// ---- The page against the demo panel ----

class PlansPageFixture : public ::testing::Test {
protected:
    // The base URL and the token are in place before the window exists, so the first request a
    // page makes already reaches the panel as a signed-in buyer. The page label starts at plans so
    // that the paid order can be seen to move it to the dashboard.
    void SetUp() override
    {
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(demo.apiBase());
        account::setCurrentClientConfig(nullptr);
        DemoPanel::Account& a = demo.signUp(QStringLiteral("buyer@demo.test"), QStringLiteral("pass"));
        test::runTask(panel.saveAuthToken(QString::fromUtf8(a.token)));
        w = std::make_unique<views::test::ViewsWindow>(QSize(680, 580), &clock);
        container.set(storage::currentPageLabelProvider, core::PageLabel::plans);
    }
    // The window goes first, while the panel and the container its pages point to are still alive
    // and the base URL is still the demo's. The rest puts back static state that the next test
    // would otherwise inherit.
    void TearDown() override
    {
        platform::setWebViewForcedUnavailable(false);
        w.reset();
        shell::setCurrentApiBaseUrl(savedBase);
        account::setCurrentClientConfig(nullptr);
    }

    // The callbacks hold plain pointers to the fixture's panel and container. Both are members and
    // outlive the window, which TearDown destroys.
    OrderPaymentServices orderServices()
    {
        OrderPaymentServices s;
        account::PanelApiService* p = &panel;
        s.fetchOrderDetail = [p](QString no) { return account::fetchOrderDetail(*p, no); };
        s.fetchPaymentMethods = [p] { return account::fetchPaymentMethods(*p); };
        s.checkoutOrder = [p](QString no, std::int64_t method) { return account::checkoutOrder(*p, no, method); };
        s.checkOrderStatus = [p](QString no) { return account::checkOrderStatus(*p, no); };
        s.cancelOrder = [p](QString no) { return account::cancelOrder(*p, no); };
        s.container = &container;
        return s;
    }
    // Starts from the panel's regular services and replaces two: the client config is empty, and
    // the payment page opens with orderServices(), which keeps the order steps on the same panel.
    PlanPurchaseServices purchaseServices()
    {
        PlanPurchaseServices s = PlanPurchaseServices::forPanel(panel, &container);
        s.clientConfig = [] { return std::shared_ptr<const account::ClientConfig>(); };
        s.openOrderPayment = [this](QWidget* context, OrderPaymentArgs args) {
            base::detach(openOrderPaymentPage(context, std::move(args), orderServices()));
        };
        return s;
    }
    PlansServices services()
    {
        PlansServices s = PlansServices::forPanel(panel);
        s.openPlanDetailPage = [this](QWidget* context, account::PurchasePlan plan) -> QCoro::Task<> {
            // Counted before the page is opened, so a page that is still open is already included.
            ++detailPagesOpened;
            // Awaited rather than detached, so the caller's task ends only when the inner one
            // does.
            auto task = openPlanDetailPage(context, std::move(plan), std::nullopt, purchaseServices());
            co_await task;
        };
        return s;
    }
    // Waits for the first load to end, whether it brought a list or an error; tests of a failing
    // list use it too. A list that never answers would fail the expectation here, so such tests
    // open the view themselves.
    PlansView* open(std::optional<PlansServices> s = std::nullopt)
    {
        PlansServices given = s ? std::move(*s) : services();
        view = w->open<PlansView>([&] { return new PlansView(given); });
        EXPECT_TRUE(until([this] { return !view->state()->isLoading(); }));
        settle();
        return view;
    }

    // Alternates real and virtual time: each round gives events 2 ms of real time, in which the
    // panel can answer, then moves the clock by 10 ms. The default 400 rounds make 4 s of virtual
    // time. The condition is tested before each round, so one that already holds leaves the clock
    // alone, and the result is a last look at the condition.
    template <typename Pred>
    bool until(Pred done, int steps = 400)
    {
        for (int i = 0; i < steps && !done(); ++i) {
            test::processEventsUntil([] { return false; }, 2ms);
            // Objects marked with deleteLater wait for control to return to an event loop, which
            // does not happen inside a test body. Without this line closed pages would linger and
            // findChild could still return them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            clock.advance(10ms);
        }
        return done();
    }
    // Runs all ten rounds, 100 ms of virtual time, because its condition never holds.
    void settle() { until([] { return false; }, 10); }
    int requests(const char* path) { return int(demo.server().requestsFor(QByteArray("/api/v1") + path).size()); }
    // The list and the details share one path; only a detail request carries an id in its query.
    int detailRequests()
    {
        int n = 0;
        for (const auto& r : demo.server().requestsFor("/api/v1/user/plan/fetch"))
            n += r.query.contains("id=") ? 1 : 0;
        return n;
    }
    // Hidden bars are passed over, so a message that is no longer shown does not count. Empty when
    // no visible bar has a label.
    QString snackText() const
    {
        for (QWidget* bar : w->nav->findChildren<QWidget*>(QStringLiteral("corvantaSnackBar"))) {
            if (!bar->isVisible())
                continue;
            if (auto* label = bar->findChild<QLabel*>())
                return label->text();
        }
        return {};
    }
    PlanCategoryPage* page(int index) const { return view->categoryPage(index); }
    // The same plan has a card of its own on each category page that lists it, hence the page
    // index. Gives nullptr if that page holds no card for the plan.
    PlanCard* card(int index, std::int64_t planId) const
    {
        for (PlanCard* c : page(index)->cards()) {
            if (c->planId() == planId)
                return c;
        }
        return nullptr;
    }
    PlansPage* detailPage() const { return w->nav->findChild<PlansPage*>(); }
    void tapSegment(int index)
    {
        PlanCategorySelector* s = view->selector();
        // Aims at the middle of one of three equal segments: at a width of 400 the indices 0, 1
        // and 2 land on x = 66, 200 and 333.
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() * (2 * index + 1) / 6, 20));
        settle();
    }
    // Sends a sideways wheel event to the scroll area of the page in view, as a real wheel over
    // the cards would. A negative dx leads to the next category, a positive one to the previous.
    void wheel(int dx)
    {
        QWidget* target = view->pager()->currentPage();
        QScrollArea* area = static_cast<PlanCategoryPage*>(target)->scrollArea();
        const QPointF at(area->viewport()->width() / 2.0, 40);
        QWheelEvent e(at, area->viewport()->mapToGlobal(at), QPoint(dx, 0), QPoint(dx * 2, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &e);
        settle();
    }
    // The state, the selector and the pager each keep the index themselves, so all are compared.
    // The position is checked as well, since the index alone would not show a pager that stopped
    // between two pages.
    void expectTab(int index)
    {
        EXPECT_EQ(view->state()->selectedTabIndex(), index);
        EXPECT_EQ(view->selector()->selected(), index);
        EXPECT_EQ(view->pager()->currentIndex(), index);
        EXPECT_DOUBLE_EQ(view->pager()->position(), index);
    }

    test::VirtualClock clock;
    DemoPanel demo;
    // Read while the fixture is constructed, before SetUp puts the demo's address in its place.
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    // Before the panel: a request still open when the test ends lands in it.
    base::rx::Container container;
    account::PanelApiService panel;
    std::unique_ptr<views::test::ViewsWindow> w;
    PlansView* view = nullptr;
    int detailPagesOpened = 0;
    const l10n::LocalizedMessages m{};
};

TEST_F(PlansPageFixture, CategoriesOfTheDemoCatalogue)
{
    open();
    ASSERT_EQ(view->body(), PlansView::Body::plans);
    // Only the page shown is built; the others wait for their first showing.
    ASSERT_TRUE(page(0)->isComplete());
    EXPECT_FALSE(page(1)->isBuilt());
    EXPECT_EQ(idsOf(page(0)->plans()), (std::vector<std::int64_t>{1, 2, 3}));
    // The list of a page is known before its cards are built: page 1 is still unbuilt at this
    // point.
    EXPECT_EQ(idsOf(page(1)->plans()), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(idsOf(page(2)->plans()), (std::vector<std::int64_t>{3}));
    // HTML and Markdown are formatted text; the pack's JSON list is a feature list.
    EXPECT_NE(qobject_cast<CompactRichText*>(card(0, 1)->content()), nullptr);
    EXPECT_NE(qobject_cast<CompactRichText*>(card(0, 2)->content()), nullptr);
    auto* features = qobject_cast<PlanFeatureList*>(card(0, 3)->content());
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->items().size(), 3u);
    EXPECT_EQ(card(0, 1)->price(), (PlanCardPrice{"¥15.00", "Monthly"}));
    EXPECT_EQ(card(0, 3)->price(), (PlanCardPrice{"¥20.00", "One-time"}));
    tapSegment(2);
    ASSERT_TRUE(page(2)->isComplete());
    EXPECT_EQ(page(2)->emptyState(), nullptr);

    // A catalogue without one-time plans: that page shows its empty state.
    demo.state().plans.erase(demo.state().plans.begin() + 2);
    QTest::mouseClick(view->refreshAction()->button(), Qt::LeftButton);
    // Loading starts within the click itself, so this wait cannot be met by the old list. It also
    // waits for page 2 because the reload builds the pages anew.
    ASSERT_TRUE(until([this] { return !view->state()->isLoading() && page(2)->isBuilt(); }));
    EXPECT_TRUE(page(2)->cards().empty());
    EXPECT_NE(page(2)->emptyState(), nullptr);
    expectTab(2);  // the reload kept the category

    // Nothing on sale at all: the page's own text, no selector.
    demo.state().plans = base::Json::array();
    base::detach(view->state()->loadPlans());
    ASSERT_TRUE(until([this] { return !view->state()->isLoading(); }));
    EXPECT_EQ(view->body(), PlansView::Body::empty);
}

TEST_F(PlansPageFixture, PricesBelowZeroOrPastRangeAreNotOnSale)
{
    // Each price of plan 7 is unusable in its own way: below zero, one below the smallest 64-bit
    // integer, far above the largest, and a negative number written as a string. Plan 8 shows that
    // one bad price does not take a good one with it: the month is dropped and 15000 becomes the
    // yearly headline.
    demo.scriptApi("/user/plan/fetch", PanelScript::json(200, R"({"data":[
        {"id":7,"name":"Odd","month_price":-1,"year_price":-9223372036854775809,"onetime_price":1e308,
         "reset_price":"-500","transfer_enable":-100,"device_limit":-3},
        {"id":8,"name":"Fine","month_price":-1,"year_price":15000}]})"));
    open();
    ASSERT_EQ(view->body(), PlansView::Body::plans);
    // No price at all: no headline, listed only under "All".
    EXPECT_EQ(card(0, 7)->price(), std::nullopt);
    EXPECT_EQ(card(0, 8)->price(), (PlanCardPrice{"¥150.00", "Yearly"}));
    EXPECT_EQ(idsOf(page(0)->plans()), (std::vector<std::int64_t>{7, 8}));
    tapSegment(1);
    EXPECT_EQ(idsOf(page(1)->plans()), (std::vector<std::int64_t>{8}));
    tapSegment(2);
    EXPECT_TRUE(page(2)->plans().empty());
    const account::Plan& odd = *page(0)->plans().front();
    // Negative allowances read like absent ones instead of showing a minus sign.
    EXPECT_EQ(formatPlanTraffic(odd.transferEnable), m.unlimited());
    EXPECT_EQ(formatPlanDeviceLimit(odd.deviceLimit), m.subjectToPackageDescription());
}

TEST_F(PlansPageFixture, AnUnreadableListSaysSoWithoutTheRecordPath)
{
    // One fault for each level of the answer: a missing name, a name of the wrong type, an object
    // where the list belongs, and an entry that is no object.
    const struct {
        const char* body;
    } cases[] = {
        {R"({"data":[{"id":1,"month_price":100}]})"},  // no name
        {R"({"data":[{"id":1,"name":7}]})"},
        {R"({"data":{"id":1}})"},
        {R"({"data":[5]})"},
    };
    // The first load is a good one, so the errors below have to replace a list that is already
    // shown.
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        demo.scriptApi("/user/plan/fetch", PanelScript::json(200, c.body));
        base::detach(view->state()->loadPlans());
        ASSERT_TRUE(until([this] { return !view->state()->isLoading(); }));
        ASSERT_TRUE(view->state()->errorMessage());
        // Compares the whole text, which leaves no room for a path or a field name from the
        // parser.
        EXPECT_EQ(*view->state()->errorMessage(), m.getPlanDetailFailedFormatError());
    }
}

TEST_F(PlansPageFixture, LayoutByWindowWidth)
{
    open();
    // 600 itself still counts as narrow and 601 does not. The second 600 checks that the page also
    // finds its way back to one column.
    for (const auto& [width, narrow] : {std::pair{600, true}, {601, false}, {600, true}}) {
        SCOPED_TRACE(width);
        w->host->resize(width, 580);
        ASSERT_TRUE(until([this] { return page(0)->isComplete(); }));
        settle();
        EXPECT_EQ(view->isNarrow(), narrow);
        EXPECT_EQ(page(0)->isNarrow(), narrow);
        const int room = view->selector()->parentWidget()->width();
        // A narrow room of 600 gives the selector 576; a wide one of 601 gives 400, because the
        // cap is smaller than 585.
        EXPECT_EQ(view->selector()->width(), narrow ? room - 24 : std::min(400, room - 16));
        ASSERT_EQ(page(0)->cards().size(), 3u);
        PlanCard* first = page(0)->cards()[0];
        PlanCard* second = page(0)->cards()[1];
        if (narrow) {
            EXPECT_EQ(second->x(), first->x());
            // The cards may touch but not overlap: the second has to start at or below the first
            // one's lower edge.
            EXPECT_GT(second->y(), first->y() + first->height() - 1);
        } else {
            EXPECT_EQ(second->y(), first->y());
            EXPECT_GT(second->x(), first->x() + first->width() - 1);
            EXPECT_NEAR(second->width(), first->width(), 1);
            // Two columns across the page, 8 apart.
            const int inner = page(0)->scrollArea()->viewport()->width() - 16;
            // A viewport of 601 leaves 585 inside the margins, and half of the remaining 577 is
            // 288. The tolerance of one takes in the odd pixel.
            EXPECT_NEAR(first->width(), (inner - 8) / 2, 1);
        }
    }
}

// In the app the page sits beside the navigation rail: a window of 680
// gives it 584. The cards draw their allowances whole there and at 1200.
TEST_F(PlansPageFixture, BesideTheRailNoCardValueIsElided)
{
    for (const char* tag : {"en", "ja", "ru"}) {
        SCOPED_TRACE(tag);
        const test::ScopedLocale locale(QString::fromLatin1(tag));
        w->host->resize(680, 580);
        PlansView* shown = nullptr;
        // The view sits inside a row here, so open() cannot be used. The builder hands the view
        // out through shown, and storing it in view makes the fixture's helpers work on it.
        w->open<QWidget>([this, &shown] {
            auto* row = new QWidget;
            auto* l = new QHBoxLayout(row);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            auto* rail = new QWidget;
            rail->setFixedWidth(96);
            l->addWidget(rail);
            shown = new PlansView(services());
            l->addWidget(shown, 1);
            return row;
        });
        view = shown;
        ASSERT_TRUE(until([this] { return !view->state()->isLoading() && page(0)->isComplete(); }));
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            SCOPED_TRACE(size.width());
            w->host->resize(size);
            // A new width may change the layout, so the cards are collected only once the page is
            // complete again.
            ASSERT_TRUE(until([this] { return page(0)->isComplete(); }));
            settle();
            ASSERT_FALSE(page(0)->cards().empty());
            for (PlanCard* c : page(0)->cards()) {
                const std::vector<QString> drawn = test::drawnTexts(c);
                // Looks for each value as a whole string among the drawn ones; a shortened value
                // would be a different string and not be found. The expected texts follow the
                // language of this pass.
                for (const QString& value :
                     {formatPlanTraffic(c->plan()->transferEnable), formatPlanDeviceLimit(c->plan()->deviceLimit)})
                    EXPECT_NE(std::find(drawn.begin(), drawn.end(), value), drawn.end())
                        << value.toStdString() << " on a card " << c->width() << " wide";
            }
        }
        // Closes the page so that the next language starts with a new one. From here until the
        // next pass assigns it, view refers to a page that is going away.
        w->nav->pop();
        settle();
    }
}

TEST_F(PlansPageFixture, SelectorAndPagerStayInStep)
{
    open();
    int changes = 0;
    // Counts real changes of tab, which shows whether the selector and the pager set each other
    // off a second time.
    QObject::connect(view->state(), &PlansViewState::selectedTabChanged, view, [&changes] { ++changes; });
    tapSegment(1);
    expectTab(1);
    tapSegment(1);  // the selected one again: nothing
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(page(1)->isComplete());

    // A wheel to the side moves one page, then the selector follows.
    wheel(-120);
    expectTab(2);
    wheel(-120);  // no page past the last
    expectTab(2);
    wheel(120);
    expectTab(1);
    // A wheel event without any sideways movement must leave the page where it is.
    wheel(0);
    expectTab(1);

    // A drag across a card swipes back to the first page.
    QWidget* header = card(1, 2)->findChildren<QWidget*>().front();
    const QPoint from = header->rect().center();
    QTest::mousePress(header, Qt::LeftButton, {}, from);
    QTest::mouseMove(header, from + QPoint(120, 5));
    QTest::mouseRelease(header, Qt::LeftButton, {}, from + QPoint(240, 5));
    settle();
    expectTab(0);
    // A short drag is no swipe.
    header = card(0, 1)->findChildren<QWidget*>().front();
    QTest::mousePress(header, Qt::LeftButton, {}, header->rect().center());
    QTest::mouseRelease(header, Qt::LeftButton, {}, header->rect().center() - QPoint(20, 0));
    settle();
    expectTab(0);
    // The tap, the wheel to page 2, the wheel back and the swipe make four. The repeated tap, the
    // wheel past the end, the empty wheel and the short drag add nothing.
    EXPECT_EQ(changes, 4);
}

TEST_F(PlansPageFixture, BuyingFetchesEachDetailOnce)
{
    open();
    // Set only after open(), because the list comes from the same path and would never arrive
    // either.
    demo.scriptApi("/user/plan/fetch", PanelScript::neverAnswer());
    PlanCard* basic = card(0, 1);
    PlanCard* pro = card(0, 2);
    QTest::mouseClick(basic->buyButton(), Qt::LeftButton);
    // The second click on the same card must not lead to a second request.
    QTest::mouseClick(basic->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return detailRequests() == 1; }));
    EXPECT_TRUE(basic->isBuying());
    EXPECT_FALSE(basic->buyButton()->isEnabled());
    EXPECT_FALSE(pro->isBuying());
    // A second card loads beside the first, with its own spinner; the
    // periodic page built meanwhile shows the same state.
    QTest::mouseClick(pro->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return detailRequests() == 2; }));
    EXPECT_TRUE(pro->isBuying());
    EXPECT_TRUE(basic->isBuying());
    tapSegment(1);
    ASSERT_TRUE(page(1)->isComplete());
    // This card did not exist when the purchase began, so it has to take its busy state from the
    // view's state and not from the click.
    EXPECT_TRUE(card(1, 1)->isBuying());
    EXPECT_TRUE(card(1, 2)->buyButton()->isBusy());
    settle();
    // A last look after some more time, in case a further request was only delayed.
    EXPECT_EQ(detailRequests(), 2);
    EXPECT_EQ(detailPagesOpened, 0);
}

TEST_F(PlansPageFixture, FailedDetailClearsTheSpinner)
{
    open();
    // The status line is expected in the snack bar below, not this message from the answer's body.
    demo.scriptApi("/user/plan/fetch", PanelScript::json(400, R"({"message":"plan locked"})"));
    QTest::mouseClick(card(0, 2)->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return !snackText().isEmpty(); }));
    EXPECT_FALSE(card(0, 2)->isBuying());
    EXPECT_TRUE(card(0, 2)->buyButton()->isEnabled());
    EXPECT_TRUE(view->state()->loadingPlanIds().empty());
    // The prefix, one separator, the endpoint's own reason.
    EXPECT_EQ(snackText(), "Failed to get plan info: Server answered with status 400");
    EXPECT_EQ(detailPagesOpened, 0);
    EXPECT_EQ(detailPage(), nullptr);
}

// Detail answers the test hands out one by one.
struct HeldDetails {
    // Keyed by plan id; the first fetch of an id creates its entry. A std::map leaves existing
    // entries in place when others are added, so a fetch already waiting is not disturbed by the
    // next one.
    std::map<std::int64_t, base::Completion<account::PurchasePlan>> pending;
    QCoro::Task<account::PurchasePlan> fetch(std::int64_t id)
    {
        auto waiter = pending[id].wait();
        auto plan = co_await waiter;
        co_return plan;
    }
};

TEST_F(PlansPageFixture, OneDetailPageAtATime)
{
    // Shared with the callback, so the completions live as long as any copy of the services.
    auto held = std::make_shared<HeldDetails>();
    PlansServices s = services();
    s.getPlanDetail = [held](std::int64_t id) { return held->fetch(id); };
    open(s);
    QTest::mouseClick(card(0, 1)->buyButton(), Qt::LeftButton);
    QTest::mouseClick(card(0, 2)->buyButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(held->pending.size(), 2u);
    held->pending[1].set(account::purchasePlanFromJson(demo.state().plans[0]));
    ASSERT_TRUE(until([this] { return detailPage() != nullptr; }));
    EXPECT_FALSE(card(0, 1)->isBuying());
    EXPECT_TRUE(card(0, 2)->isBuying());
    // Taken with the first detail page open; an unchanged depth later proves that no second page
    // was pushed.
    const int depth = w->nav->depth();

    // The second answer while the first page is open: its card stops, nothing is pushed.
    held->pending[2].set(account::purchasePlanFromJson(demo.state().plans[1]));
    settle();
    EXPECT_FALSE(card(0, 2)->isBuying());
    EXPECT_EQ(w->nav->depth(), depth);
    EXPECT_EQ(detailPagesOpened, 1);
    EXPECT_EQ(detailPage()->purchasePage()->state()->plan().id, 1);

    // Once it is closed, a buy opens a page again.
    w->nav->removeRoute(widgets::Route::of(detailPage()), std::nullopt, false);
    ASSERT_TRUE(until([this] { return detailPage() == nullptr && !view->state()->isDetailPageOpen(); }));
    // The completion of plan 2 has already been set. Erasing it makes the next fetch wait for an
    // answer of its own.
    held->pending.erase(2);
    QTest::mouseClick(card(0, 2)->buyButton(), Qt::LeftButton);
    settle();
    held->pending[2].set(account::purchasePlanFromJson(demo.state().plans[1]));
    ASSERT_TRUE(until([this] { return detailPage() != nullptr; }));
    EXPECT_EQ(detailPage()->purchasePage()->state()->plan().id, 2);
}

TEST_F(PlansPageFixture, ListFailureAndTheRefreshTail)
{
    demo.scriptApi("/user/plan/fetch", PanelScript::json(400, R"({"message":"maintenance"})"));
    open();
    ASSERT_EQ(view->body(), PlansView::Body::error);
    const QString text = view->errorLabel()->text();
    EXPECT_EQ(text, "Failed to get plan detail: Server answered with status 400");

    demo.unscriptApi("/user/plan/fetch");
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return view->body() == PlansView::Body::plans; }));

    // The refresh keeps its spinner 500 ms past the answer.
    QTest::mouseClick(view->refreshAction()->button(), Qt::LeftButton);
    EXPECT_TRUE(view->refreshAction()->isRefreshing());
    EXPECT_FALSE(view->refreshAction()->button()->isEnabled());
    EXPECT_EQ(view->body(), PlansView::Body::loading);
    // Moves the clock in steps of 1 ms and stops as soon as loading ends, where until() would move
    // it by 10. The 500 ms can then be measured from the answer itself: still refreshing after
    // 490, finished after 510.
    for (int i = 0; i < 400 && view->state()->isLoading(); ++i) {
        test::processEventsUntil([] { return false; }, 2ms);
        if (view->state()->isLoading())
            clock.advance(1ms);
    }
    ASSERT_FALSE(view->state()->isLoading());
    EXPECT_EQ(view->body(), PlansView::Body::plans);
    clock.advance(490ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->refreshAction()->isRefreshing());
    clock.advance(20ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->refreshAction()->isRefreshing());
    EXPECT_TRUE(view->refreshAction()->button()->isEnabled());
}

TEST_F(PlansPageFixture, OnlyTheNewestLoadLands)
{
    auto held = std::make_shared<std::vector<base::Completion<account::PlanListResponse>>>();
    PlansServices s = services();
    s.getPlans = [held]() -> QCoro::Task<account::PlanListResponse> {
        held->emplace_back();
        auto waiter = held->back().wait();
        auto answer = co_await waiter;
        co_return answer;
    };
    // Opened directly because open() waits for the first load to end, and here that load is held
    // back.
    view = w->open<PlansView>([&] { return new PlansView(s); });
    base::detach(view->state()->loadPlans());  // a pull while the first load runs
    settle();
    ASSERT_EQ(held->size(), 2u);
    (*held)[1].set(account::PlanListResponse{{planOf(8, {{&Plan::monthPrice, 100}})}});
    settle();
    (*held)[0].set(account::PlanListResponse{{planOf(7, {{&Plan::monthPrice, 100}})}});
    settle();
    // The answers came in reverse: plan 8 from the second load, then plan 7 from the first. The
    // late one must neither replace the list nor bring the loading state back.
    EXPECT_EQ(idsOf(view->state()->plans()), std::vector<std::int64_t>{8});
    EXPECT_EQ(view->body(), PlansView::Body::plans);
}

TEST_F(PlansPageFixture, DetailRefreshHoldsForASecondAndAHalf)
{
    auto* detail = w->open<PlansPage>(
        [&] { return new PlansPage(account::purchasePlanFromJson(demo.state().plans[0]), std::nullopt, purchaseServices()); });
    settle();
    RefreshAction* action = detail->refreshAction();
    // The purchase page's own refresh never ends: it refuses every later one.
    demo.scriptApi("/user/getSubscribe", PanelScript::neverAnswer());
    // The page has already made requests of its own on opening, so only the difference counts.
    const int before = requests("/user/getSubscribe");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(action->button(), Qt::LeftButton);
        EXPECT_TRUE(detail->isRefreshing());
        EXPECT_FALSE(action->button()->isEnabled());
        EXPECT_TRUE(action->ring()->isVisibleTo(detail));
        // Five rounds are 50 ms of virtual time. With the 1440 below that makes 1490, when the
        // button is still held, and the last 10 ms complete the 1500.
        until([] { return false; }, 5);
        EXPECT_TRUE(detail->purchasePage()->state()->isRefreshing);
        clock.advance(1440ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(action->button()->isEnabled());
        clock.advance(10ms);
        QCoreApplication::processEvents();
        EXPECT_TRUE(action->button()->isEnabled());
        EXPECT_FALSE(detail->isRefreshing());
    }
    // The second round ran its spinner but sent nothing, since the purchase page was still busy
    // with the first refresh.
    EXPECT_EQ(requests("/user/getSubscribe"), before + 1);
}

TEST_F(PlansPageFixture, FromAPlanCardToAPaidOrder)
{
    // Forced for the whole process; TearDown lifts it again.
    platform::setWebViewForcedUnavailable(true);
    DemoPanel::Account& buyer = *demo.findAccount(QStringLiteral("buyer@demo.test"));
    // Well above the price of the order, so the balance alone can pay for it.
    buyer.balance = 100000;
    int refreshFlips = 0;
    // The handle is kept in a local so that the subscription lasts until the end of the test.
    auto sub = container.listen(storage::accountRefreshSignalProvider, [&](const bool&) { ++refreshFlips; });
    open();
    QTest::mouseClick(card(0, 2)->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(until([this] { return detailPage() != nullptr; }));
    PlansPage* detail = detailPage();
    PlanPurchasePage* purchase = detail->purchasePage();
    // The tiles depend on data that arrives after the page itself, so finding the page is not
    // enough to click one.
    ASSERT_TRUE(until([&] { return purchase->periodTiles().size() >= 6; }));
    EXPECT_EQ(purchase->state()->plan().name, "Pro");

    // The yearly period and the demo coupon.
    QTest::mouseClick(purchase->periodTiles()[3], Qt::LeftButton);
    settle();
    ASSERT_TRUE(purchase->state()->selectedPeriod);
    EXPECT_EQ(purchase->state()->selectedPeriod->type, "year_price");
    purchase->couponField()->setText(QStringLiteral("DEMO10"));
    QTest::mouseClick(purchase->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return purchase->state()->coupon.has_value(); }));

    QTest::mouseClick(purchase->buyButton(), Qt::LeftButton);
    OrderPaymentPage* payment = nullptr;
    ASSERT_TRUE(until([&] {
        // The page exists before its order has loaded, and the pay button may still be missing
        // then, so the wait asks for all three.
        payment = w->nav->findChild<OrderPaymentPage*>();
        return payment && !payment->state()->isLoading && payment->payButton();
    }));
    ASSERT_EQ(demo.state().orders.size(), 1u);
    EXPECT_EQ(demo.state().orders[0].period, "year_price");
    // The price handed to the payment page already has the coupon taken off.
    EXPECT_EQ(payment->state()->args().finalPrice, 27000);

    // The balance covers it: back on the dashboard with the success message.
    payment->state()->selectMethod(payment->state()->paymentMethods.front());
    settle();
    ASSERT_TRUE(payment->payButton()->isEnabled());
    QTest::mouseClick(payment->payButton(), Qt::LeftButton);
    // The new account holds Basic: buying Pro is a plan change, confirmed here.
    PlanChangeDialog* dialog = nullptr;
    ASSERT_TRUE(until([&] {
        dialog = w->nav->findChild<PlanChangeDialog*>();
        return dialog != nullptr;
    }));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Allows 2000 rounds, 20 s of virtual time, as paying takes several requests one after the
    // other.
    ASSERT_TRUE(until([&] { return refreshFlips > 0; }, 2000));
    EXPECT_EQ(container.read(storage::currentPageLabelProvider), core::PageLabel::dashboard);
    ASSERT_TRUE(until([this] { return snackText() == m.buySuccessDesc(); }));
    // The detail and payment pages are gone as well as the dialog; only the first route is left.
    EXPECT_EQ(w->nav->depth(), 1);
    EXPECT_EQ(demo.state().orders[0].status, 3);
    // buyer refers to the panel's own account record, so this reads what the paid order changed
    // there.
    EXPECT_EQ(buyer.planId, 2);
}

}  // namespace
}  // namespace corvanta::commerce
