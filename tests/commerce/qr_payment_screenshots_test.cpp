// The QR payment dialog over a page, in both themes at both window sizes:
// QR mode, confirmation mode with its note, the QR error state and the
// cancel confirmation. Artefacts to look at, not assertions.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

#include "commerce/qr_payment_view.h"
#include "l10n/localized_messages.h"
#include "support/run_task.h"
#include "support/screenshot_support.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

// Pushes an order page onto a fresh navigator, opens the payment dialog over it and saves what the
// window shows, once for each mix of picture name, window size and theme. The name steers a round
// twice: first it picks the fields the dialog is opened with, then which button, if one, is
// clicked before the picture is taken. Status checks get a fixed answer from a coroutine, so no
// order service is needed.
QCoro::Task<int> answer(int status)
{
    co_return status;
}

TEST(Screenshots, QrPaymentView)
{
    // The switch is static and outlives the navigators made below, so the end of the test sets it
    // back for tests that run later in the same process.
    widgets::AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Four names, two sizes and two themes give 16 pictures.
    for (const char* name : {"qr-payment", "qr-payment-confirm", "qr-payment-error", "qr-payment-cancel"}) {
        const QString shot = QLatin1String(name);
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // A new navigator each round keeps a dialog, note or theme from showing up in the
                // next picture.
                auto nav = std::make_unique<widgets::Navigator>();
                auto* scope = new widgets::ThemeScope(nav.get());
                scope->setMode(mode);
                test::startTask(nav->push<int>(new widgets::PageRoute(
                    [] { return new QLabel(QStringLiteral("Order 2026122712345678")); },
                    widgets::PageTransition::fade)));
                nav->resize(size);
                nav->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));

                QrPaymentFields fields;
                fields.tradeNo = QStringLiteral("2026122712345678");
                fields.showQrCode = shot != "qr-payment-confirm";
                if (shot == "qr-payment" || shot == "qr-payment-cancel")
                    fields.qrData = QStringLiteral("https://qr.pay.example/bax01234abcdefghijklmn");
                else if (shot == "qr-payment-error")
                    fields.qrData = QString(3000, QLatin1Char('x'));  // too long to encode
                // Status 0 means still waiting for payment: it gives confirmation mode its note
                // and makes the think-again button ask before cancelling instead of closing the
                // dialog.
                fields.onCheckStatus = [](const QString&, bool) { return answer(0); };
                QrPaymentView* view = nullptr;
                // The callback has to run before startTask returns, because the view is checked
                // and clicked straight after.
                test::startTask(showQrPaymentView(nav.get(), fields, [&view](QrPaymentView* v) { view = v; }));
                ASSERT_NE(view, nullptr);
                // Confirmation mode's note comes from a check that found the order unpaid.
                if (shot == "qr-payment-confirm")
                    QTest::mouseClick(view->iHavePaidButton(), Qt::LeftButton);
                if (shot == "qr-payment-cancel")
                    QTest::mouseClick(view->thinkAgainButton(), Qt::LeftButton);
                QCoreApplication::processEvents();
                const QString file = corvanta::test::screenshotFile(dir, shot, mode, size);
                // EXPECT rather than ASSERT: a picture that can't be saved is reported with its
                // path and the rest are still made.
                EXPECT_TRUE(nav->grab().save(file)) << file.toStdString();
                nav.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    widgets::AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::commerce
