#pragma once
// The payment web view page over a navigator, against the stand-in panel's
// payment page: opening it through the registered opener, waiting on the
// page (WebEngine runs in real time: wait with a cap, never a fixed sleep),
// running scripts in it and clicking its elements with the mouse.

#include <memory>

#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "commerce/payment_web_view_opener.h"
#include "commerce/payment_web_view_page.h"
#include "demo_panel.h"
#include "platform/web_view.h"
#include "support/closed_port.h"
#include "support/run_task.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce::test {

using namespace std::chrono_literals;
using corvanta::test::processEventsUntil;
using corvanta::test::runTask;

inline constexpr auto webBound = 30s;

using corvanta::test::closedPort;

class WebPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets::AnimationController::setJumpToEnd(true);
        standins::DemoPanel::Order order;
        order.tradeNo = QStringLiteral("2026122700000001");
        order.id = 1;
        order.totalAmount = 1999;
        panel.state().orders.push_back(order);
    }
    void TearDown() override
    {
        nav.reset();
        QCoreApplication::processEvents();
        widgets::AnimationController::setJumpToEnd(false);
    }

    QString payUrl(const QString& extra = {}) const
    {
        return panel.url(QStringLiteral("/pay?trade_no=2026122700000001") + extra);
    }

    // A navigator with the order page under the pushed payment page.
    PaymentWebViewPage* open(const QString& url, QSize size = {680, 580},
                             core::ThemeMode mode = core::ThemeMode::light)
    {
        nav = std::make_unique<widgets::Navigator>();
        auto* scope = new widgets::ThemeScope(nav.get());
        scope->setMode(mode);
        auto home = nav->push<int>(new widgets::PageRoute([] { return new QLabel(QStringLiteral("order")); },
                                                          widgets::PageTransition::fade));
        nav->resize(size);
        nav->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        closed = std::make_shared<bool>(false);
        const PaymentWebViewOpener& opener = paymentWebViewOpener();
        EXPECT_TRUE(opener);
        [](QCoro::Task<> t, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await std::move(t);
            *done = true;
        }(opener(nav.get(), url), closed);
        EXPECT_EQ(nav->depth(), 2);
        return nav->top()->widget()->findChild<PaymentWebViewPage*>();
    }

    static bool loaded(PaymentWebViewPage* page)
    {
        return processEventsUntil([page] { return !page->isLoading(); }, webBound);
    }

    static QVariant js(PaymentWebViewPage* page, const QString& script)
    {
        return runTask(page->webView()->runJavaScript(script), webBound);
    }

    // Waits until script gives something other than an invalid, null or
    // "undefined" value; gives it.
    static QVariant jsUntil(PaymentWebViewPage* page, const QString& script)
    {
        QVariant value;
        processEventsUntil(
            [&] {
                value = js(page, script);
                return value.isValid() && !value.isNull() && value.toString() != QLatin1String("undefined");
            },
            webBound);
        return value;
    }

    // A real mouse click in the middle of the element with that id.
    static void click(PaymentWebViewPage* page, const QString& id)
    {
        const QVariantList box = js(page, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                         ".getBoundingClientRect();return [r.left+r.width/2,"
                                                         "r.top+r.height/2];})()")
                                              .arg(id))
                                     .toList();
        ASSERT_EQ(box.size(), 2) << id.toStdString();
        QWidget* target = page->webView()->view()->focusProxy();
        ASSERT_NE(target, nullptr);
        const QPoint at(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }

    QString snackText() const
    {
        QWidget* bar = nav->findChild<QWidget*>(QStringLiteral("corvantaSnackBar"));
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }

    standins::DemoPanel panel;
    std::unique_ptr<widgets::Navigator> nav;
    std::shared_ptr<bool> closed;
};

// The one suite of the web screenshots (every test of a suite shares its fixture).
class Screenshots : public WebPageFixture {};

}  // namespace corvanta::commerce::test
