// The QR payment dialog against fake order callbacks: what each button does
// with each status, the cancel confirmation, the busy state and disposal.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "base/coro.h"
#include "commerce/qr_code_view.h"
#include "commerce/qr_payment_view.h"
#include "l10n/localized_messages.h"
#include "support/snack_bar.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/text_label.h"

namespace corvanta::commerce {
namespace {

using widgets::AnimationController;
using widgets::Navigator;

// The order page's side: counts and a status (or a failure) to answer with,
// at once or when released.
struct FakeOrder {
    // A held check overwrites this with the value its gate is given.
    std::optional<int> status = 0;  // none: the check throws
    // Set it before the press: a check reads it once, as it starts.
    bool hold = false;
    int checks = 0;
    int paid = 0;
    int cancels = 0;
    bool silentSeen = false;
    // Null until a held check has started, so a test may call set() on it only after the press.
    // Each held check makes a new one.
    std::shared_ptr<base::Completion<int>> gate;

    // Static, with the object passed as a pointer: a coroutine copies its parameters into its
    // frame, while a lambda's captures stay in the lambda and can be gone when the check resumes.
    // The FakeOrder itself must outlive a held check.
    static QCoro::Task<int> check(FakeOrder* f)
    {
        // Counted before the check can wait or throw, so a check that hangs or fails still shows
        // in the count.
        ++f->checks;
        if (f->hold) {
            f->gate = std::make_shared<base::Completion<int>>();
            auto waiter = f->gate->wait();
            f->status = co_await waiter;
        }
        // The text carries an "Exception: " prefix on purpose: the snack bar is expected to read
        // "Failed to check order status: timed out", without it.
        if (!f->status)
            throw std::runtime_error("Exception: timed out");
        co_return *f->status;
    }
    static QCoro::Task<> cancel(FakeOrder* f)
    {
        ++f->cancels;
        co_return;
    }

    // The callbacks hold a pointer to this object, so it must not move, and must outlive each call
    // the dialog makes through them.
    QrPaymentFields fields(bool qrMode)
    {
        QrPaymentFields out;
        out.tradeNo = QStringLiteral("2026122712345678");
        out.showQrCode = qrMode;
        if (qrMode)
            out.qrData = QStringLiteral("https://pay.example/qr/2026122712345678");
        out.onPaid = [this] { ++paid; };
        out.onCancel = [this] { return cancel(this); };
        // The silent flag is kept so that a test can tell a button's check asked for silence; the
        // trade number is ignored.
        out.onCheckStatus = [this](const QString&, bool silent) {
            silentSeen = silent;
            return check(this);
        };
        return out;
    }
};

class QrPaymentViewTest : public ::testing::Test {
protected:
    // Leaves one page on the navigator, so depth 1 means the dialog is closed and depth 2 means it
    // is open. Tests that loop over cases also call this by hand, after TearDown.
    void SetUp() override
    {
        AnimationController::setJumpToEnd(true);
        nav = new Navigator;
        auto home = nav->push<int>(new widgets::PageRoute([] { return new QLabel("order"); },
                                                          widgets::PageTransition::fade));
        // The taps at (4, 4) need this width: the dialog's width hint is at most 400, which leaves
        // room beside it.
        nav->resize(680, 580);
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav));
    }
    // When called by hand it must be followed by SetUp, since nav still holds the deleted pointer
    // and the fixture deletes it again at the end.
    void TearDown() override
    {
        delete nav;
        QCoreApplication::processEvents();
        AnimationController::setJumpToEnd(false);
    }

    // Opens the dialog; closed turns true when it has closed.
    QrPaymentView* open(FakeOrder& order, bool qrMode)
    {
        // A new flag for each dialog, so the end of an earlier one can't turn this one true.
        closed = std::make_shared<bool>(false);
        QrPaymentView* shown = nullptr;
        // The lambda captures nothing: it is a temporary that is gone once open() returns, while
        // its coroutine waits on until the dialog closes. The task and the flag are therefore
        // passed as parameters, which live in the coroutine's frame.
        [](QCoro::Task<> t, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await std::move(t);
            *done = true;
        }(showQrPaymentView(nav, order.fields(qrMode), [&shown](QrPaymentView* v) { shown = v; }), closed);
        return shown;
    }

    QString snackText() const { return corvanta::test::snackBarText(nav); }
    // Looks only inside the topmost route, so it gives null once the confirmation has closed and
    // the payment dialog is on top again.
    CancelOrderDialog* cancelDialog() const
    {
        return nav->top() && nav->top()->widget() ? nav->top()->widget()->findChild<CancelOrderDialog*>() : nullptr;
    }

    Navigator* nav = nullptr;
    std::shared_ptr<bool> closed;
    const l10n::LocalizedMessages m{};
};

TEST_F(QrPaymentViewTest, EachButtonActsOnTheStatusItFinds)
{
    enum class Press { iHavePaid, thinkAgain };
    // With none, the test also requires that no confirmation has opened.
    enum class Answer { none, continueCancel, confirmReturn, tapOutside };
    struct Case {
        const char* name;
        bool qrMode;
        Press press;
        std::optional<int> status;  // none: the check throws
        Answer answer;
        bool closed;
        int paid, cancels;
        QString snack;
        // Compared only while the dialog is still open, so an empty value in a row that closes
        // checks nothing.
        std::optional<QString> statusMessage;
    };
    const QString failed = m.checkOrderStatusFailed().trimmed();
    const Case cases[] = {
        {"QR, paid, waiting", true, Press::iHavePaid, 0, Answer::none, false, 0, 0, m.orderPaidWaiting(), {}},
        {"confirm, paid, waiting", false, Press::iHavePaid, 0, Answer::none, false, 0, 0, {}, m.orderPaidWaiting()},
        {"QR, paid, opening", true, Press::iHavePaid, 1, Answer::none, true, 1, 0, {}, {}},
        {"confirm, paid, completed", false, Press::iHavePaid, 3, Answer::none, true, 1, 0, {}, {}},
        {"QR, paid, cancelled", true, Press::iHavePaid, 2, Answer::none, true, 0, 0, m.orderCanceled(), {}},
        {"QR, paid, deduction", true, Press::iHavePaid, 4, Answer::none, false, 0, 0, m.orderDeduction(), {}},
        // The failed check has reported itself: no "updated" after it.
        {"QR, paid, failed check", true, Press::iHavePaid, -1, Answer::none, false, 0, 0, {}, {}},
        {"QR, paid, unknown status", true, Press::iHavePaid, 9, Answer::none, false, 0, 0, m.orderStatusUpdated(), {}},
        {"QR, paid, check throws", true, Press::iHavePaid, std::nullopt, Answer::none, false, 0, 0,
         QStringLiteral("Failed to check order status: timed out"), {}},
        {"QR, think, completed", true, Press::thinkAgain, 3, Answer::none, true, 1, 0, {}, {}},
        {"QR, think, cancelled already", true, Press::thinkAgain, 2, Answer::none, true, 0, 0, m.orderCanceled(), {}},
        {"QR, think, waiting, continue", true, Press::thinkAgain, 0, Answer::continueCancel, true, 0, 1, {}, {}},
        {"QR, think, waiting, return", true, Press::thinkAgain, 0, Answer::confirmReturn, false, 0, 0, {}, {}},
        {"QR, think, waiting, tap outside", true, Press::thinkAgain, 0, Answer::tapOutside, false, 0, 0, {}, {}},
        {"QR, think, check throws, continue", true, Press::thinkAgain, std::nullopt, Answer::continueCancel, true, 0,
         1, {}, {}},
        {"confirm, think, failed, continue", false, Press::thinkAgain, -1, Answer::continueCancel, true, 0, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a clean navigator, or a snack bar or an open dialog from the row before
        // would be read as this row's result.
        TearDown();
        SetUp();
        FakeOrder order;
        order.status = c.status;
        // A QPointer, because rows that close the dialog may destroy the view; it then turns null
        // instead of dangling.
        QPointer<QrPaymentView> view = open(order, c.qrMode);
        ASSERT_TRUE(view);
        ASSERT_EQ(nav->depth(), 2);
        QTest::mouseClick(c.press == Press::iHavePaid ? view->iHavePaidButton() : view->thinkAgainButton(),
                          Qt::LeftButton);
        // Can be checked without running the event loop: a check that isn't held finishes, or
        // throws, inside the click.
        EXPECT_EQ(order.checks, 1);
        EXPECT_TRUE(order.silentSeen);
        if (c.answer == Answer::none) {
            EXPECT_EQ(cancelDialog(), nullptr);
        } else {
            CancelOrderDialog* dialog = cancelDialog();
            ASSERT_NE(dialog, nullptr);
            // The tap goes to the window rather than to a widget, so Qt finds what lies under the
            // point, as for a real click.
            if (c.answer == Answer::tapOutside)
                QTest::mouseClick(nav->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
            else
                QTest::mouseClick(c.answer == Answer::continueCancel ? dialog->continueButton() : dialog->returnButton(),
                                  Qt::LeftButton);
            EXPECT_EQ(cancelDialog(), nullptr);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(*closed, c.closed);
        EXPECT_EQ(nav->depth(), c.closed ? 1 : 2);
        EXPECT_EQ(order.paid, c.paid);
        EXPECT_EQ(order.cancels, c.cancels);
        EXPECT_EQ(snackText(), c.snack);
        if (!c.closed) {
            ASSERT_TRUE(view);
            EXPECT_EQ(view->statusMessage(), c.statusMessage);
            EXPECT_FALSE(view->isChecking());
            EXPECT_TRUE(view->iHavePaidButton()->isEnabled());
        }
    }
}

TEST_F(QrPaymentViewTest, WhileACheckRunsBothButtonsAreOffAndPressesDoNothing)
{
    FakeOrder order;
    // Keeps the check waiting at the gate, so the busy state can be looked at for as long as the
    // test needs.
    order.hold = true;
    QrPaymentView* view = open(order, true);
    QTest::mouseClick(view->iHavePaidButton(), Qt::LeftButton);
    ASSERT_TRUE(view->isChecking());
    EXPECT_FALSE(view->iHavePaidButton()->isEnabled());
    EXPECT_FALSE(view->thinkAgainButton()->isEnabled());
    QTest::mouseClick(view->iHavePaidButton(), Qt::LeftButton);
    QTest::mouseClick(view->thinkAgainButton(), Qt::LeftButton);
    // Called directly, past the disabled buttons: the methods themselves must refuse to start
    // while a check runs.
    base::detach(view->confirmCancelOrder());
    base::detach(view->checkOrderPaid());
    EXPECT_EQ(order.checks, 1);
    // The note tells it is checking.
    bool checkingNote = false;
    // Visibility counts as well as text, since a hidden label could hold the same words.
    for (QLabel* label : view->findChildren<QLabel*>())
        checkingNote = checkingNote || (label->isVisible() && label->text() == m.checkpaymentstatus());
    EXPECT_TRUE(checkingNote);

    // Resumes the check inside this call, so the next lines need no event loop. Status 4 leaves
    // the dialog open, which lets the buttons be checked again.
    order.gate->set(4);
    EXPECT_FALSE(view->isChecking());
    EXPECT_TRUE(view->iHavePaidButton()->isEnabled());
    EXPECT_TRUE(view->thinkAgainButton()->isEnabled());
    EXPECT_EQ(snackText(), m.orderDeduction());
}

TEST_F(QrPaymentViewTest, ClosedByTheOrderPageDuringACheckNothingFollows)
{
    for (const bool think : {false, true}) {
        SCOPED_TRACE(think ? "think again" : "I have paid");
        TearDown();
        SetUp();
        FakeOrder order;
        order.hold = true;
        QPointer<QrPaymentView> view = open(order, true);
        QTest::mouseClick(think ? view->thinkAgainButton() : view->iHavePaidButton(), Qt::LeftButton);
        // The order page's own poll found the order paid and closed the dialog.
        nav->top()->close();
        // processEvents() alone doesn't run deferred deletes here, so they are sent explicitly:
        // whatever was released with deleteLater() must be gone before the check resumes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_TRUE(*closed);
        order.gate->set(think ? 0 : 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(order.paid, 0);
        EXPECT_EQ(order.cancels, 0);
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_EQ(snackText(), QString());
    }
}

TEST_F(QrPaymentViewTest, ModesShowTheCardOrTheDescription)
{
    struct Case {
        const char* name;
        bool qrMode;
        std::optional<QString> data;
        bool card, cardError, description, hint;
    };
    // In QR mode a missing payload replaces the card with the description but keeps the scan hint.
    // A payload of 3,000 characters keeps the card, which shows its error state, as it is over the
    // 2,331 bytes a code can take.
    const Case cases[] = {
        {"QR", true, QStringLiteral("https://pay.example/qr/1"), true, false, false, true},
        {"QR, no payload", true, std::nullopt, false, false, true, true},
        {"QR, payload too long", true, QString(3000, QLatin1Char('x')), true, true, false, true},
        {"confirmation", false, std::nullopt, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrder order;
        QrPaymentFields fields = order.fields(c.qrMode);
        // Replaces the payload that fields() filled in, which is how QR mode without one is
        // reached.
        fields.qrData = c.data;
        // Built without a navigator and not shown, so the labels are compared by text alone, not
        // by visibility.
        auto view = std::make_unique<QrPaymentView>(fields);
        EXPECT_EQ(view->qrCodeView() != nullptr, c.card);
        if (view->qrCodeView()) {
            EXPECT_EQ(view->qrCodeView()->hasError(), c.cardError);
        }
        QStringList texts;
        for (QLabel* label : view->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_EQ(texts.contains(m.paymentConfirmDescription()), c.description);
        EXPECT_EQ(texts.contains(m.scancodetopay()), c.hint);
        EXPECT_LE(view->sizeHint().width(), c.qrMode ? 360 : 400);
        EXPECT_LE(view->sizeHint().height(), c.qrMode ? 600 : 500);
    }
}

// Unlike the cancel confirmation, which the same tap closes.
TEST_F(QrPaymentViewTest, ATapOutsideTheQrDialogLeavesItOpen)
{
    FakeOrder order;
    open(order, true);
    QTest::mouseClick(nav->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
    QCoreApplication::processEvents();
    EXPECT_FALSE(*closed);
    EXPECT_EQ(nav->depth(), 2);
    // The tap must not have started a status check either.
    EXPECT_EQ(order.checks, 0);
}

}  // namespace
}  // namespace corvanta::commerce
