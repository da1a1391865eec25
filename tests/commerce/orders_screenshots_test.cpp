// The orders page against the panel stand-in, in both themes and both
// widths, as a full page and in the account centre's frame: artefacts to look
// at, not assertions.

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "commerce/orders/orders_page.h"
#include "demo_panel.h"
#include "shell/profile_download.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "views/views_fixture.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

struct OrdersPanel {
    standins::DemoPanel panel;
    std::optional<QString> saved = shell::currentApiBaseUrl();
    account::PanelApiService service;
    std::int64_t userId = 0;
    OrdersPanel()
    {
        shell::setCurrentApiBaseUrl(panel.apiBase());
        const auto& a = panel.signUp(QStringLiteral("orders-shots@demo.test"), QStringLiteral("shots-pass"));
        userId = a.id;
        const QByteArray token = a.token;
        test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    }
    ~OrdersPanel() { shell::setCurrentApiBaseUrl(saved); }
    // The functions capture this, so the object must outlive the page that calls them. The test
    // declares it before the window, which is therefore destroyed first.
    OrdersServices services(base::rx::Container& c)
    {
        OrdersServices s;
        s.fetchOrders = [this] { return account::fetchOrders(service); };
        s.cancelOrder = [this](QString tradeNo) { return account::cancelOrder(service, tradeNo); };
        s.container = &c;
        return s;
    }
    // One order of each status, newest (listed first) last here.
    void seed()
    {
        const struct {
            const char* tradeNo;
            int status;
            const char* period;
            std::int64_t total;
            bool paid;
        } orders[] = {
            {"2024071015300000007", 7, "reset_price", 500, false},
            {"2024070909120000004", 4, "onetime_price", 0, true},
            {"2024060118000000003", 3, "year_price", 19900, true},
            {"2024050211110000002", 2, "quarter_price", 5400, false},
            {"2024080108080000001", 1, "half_year_price", 10800, true},
            {"2024081112000000010", 0, "three_year_price", 45000, false},
            {"2024081212000000011", 0, "month_price", 1990, false},
        };
        // Times come from the position in the table, not from the trade numbers. Orders are three
        // days apart, so the third is created at 1720518400 and paid 95 seconds later, at
        // 1720518495.
        std::int64_t at = 1'720'000'000;
        for (const auto& k : orders) {
            standins::DemoPanel::Order o;
            o.tradeNo = QString::fromLatin1(k.tradeNo);
            o.id = panel.state().nextId++;
            o.userId = userId;
            o.planId = 1;
            o.period = QString::fromLatin1(k.period);
            o.status = k.status;
            o.totalAmount = k.total;
            o.createdAt = at;
            if (k.paid)
                o.paidAt = at + 95;
            at += 86'400 * 3;
            panel.state().orders.push_back(o);
        }
    }
};

void openScene(const QString& name, views::test::ViewsWindow& w, OrdersPanel& p)
{
    const auto page = [&] { return w.open<OrdersPage>([&] { return new OrdersPage(p.services(w.container)); }); };
    if (name == QLatin1String("orders-loading")) {
        // The request has to stay open, or the page would leave its loading state before the
        // picture is taken.
        p.panel.scriptApi("/user/order/fetch", standins::PanelScript::neverAnswer());
        page();
    } else if (name == QLatin1String("orders-error")) {
        p.panel.scriptApi("/user/order/fetch",
                          standins::PanelScript::json(500, R"({"message":"Exception: the order list is down"})"));
        page();
    } else if (name == QLatin1String("orders-empty")) {
        page();
    } else if (name == QLatin1String("orders-list") || name == QLatin1String("orders-cancelling")) {
        p.seed();
        OrdersPage* shown = page();
        // The rows must be loaded before one can be cancelled by its index. Row 0 is the newest
        // order, the last one seeded, which still waits for payment.
        w.pump();
        if (name == QLatin1String("orders-cancelling")) {
            // An answer would end the cancelling state, so this one never arrives.
            p.panel.scriptApi("/user/order/cancel", standins::PanelScript::neverAnswer());
            shown->cancelOrder(0);
        }
    } else if (name == QLatin1String("orders-frame")) {
        p.seed();
        base::detach(openOrdersPage(w.nav, p.services(w.container)));
    }
    w.pump();
}

TEST(Screenshots, Orders)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList names{"orders-loading", "orders-error", "orders-empty", "orders-list", "orders-cancelling",
                            "orders-frame"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // Everything is built afresh for each picture, so the scripts and orders of one
                // scene cannot reach the next. Six scenes, two sizes and two themes give 24 files.
                test::VirtualClock clock;
                OrdersPanel p;
                views::test::ViewsWindow w(size, &clock);
                auto* scope = new widgets::ThemeScope(w.host);
                scope->setMode(mode);
                openScene(name, w, p);
                // Gives names such as orders-list-dark-680.png, so no two combinations share a
                // file.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, name,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::commerce
