#pragma once
// The page that pays one existing order: the order card with its amounts and
// deductions, the payment methods with their fees, the pay button and the
// instructions; the actions and the tracking live in OrderPaymentState.
//
//   commerce::openOrderPaymentPage(this, {.tradeNo = no, .fullPrice = 3000, .finalPrice = 2700});

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "commerce/order_payment_state.h"
#include "widgets/button.h"

class QScrollArea;
class QVBoxLayout;

namespace corvanta::widgets {
class IconButton;
class CircularProgress;
class PageScaffold;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class OrderPaymentPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderPaymentPage)

public:
    OrderPaymentPage(OrderPaymentArgs args, OrderPaymentServices services, QWidget* parent = nullptr);
    ~OrderPaymentPage() override;

    OrderPaymentState* state() const { return state_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    widgets::IconButton* refreshButton() const { return refresh_; }
    // Null outside the content view.
    widgets::Button* payButton() const { return pay_; }
    widgets::Button* retryButton() const { return retry_; }
    // The method tiles in order (content view only).
    QList<QWidget*> methodTiles() const;

private:
    void rebuild();
    QWidget* buildContent();
    QWidget* buildOrderInfoCard();
    QWidget* buildPaymentMethodSection();
    QWidget* buildPaymentMethodTile(const account::PaymentMethod& method);
    QWidget* buildPayButton();

    OrderPaymentState* state_;
    widgets::PageScaffold* scaffold_ = nullptr;
    QVBoxLayout* hostLayout_ = nullptr;
    QPointer<QWidget> current_;
    QPointer<QScrollArea> scroll_;
    widgets::IconButton* refresh_ = nullptr;
    widgets::CircularProgress* refreshing_ = nullptr;
    QPointer<widgets::Button> pay_;
    QPointer<widgets::Button> retry_;
    QWidget* tilesHost_ = nullptr;
};

// The plan-change confirmation (closes with true to confirm, false to cancel).
class PlanChangeDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanChangeDialog)

public:
    PlanChangeDialog(const QString& title, const QString& description, QWidget* parent = nullptr);

    widgets::Button* confirmButton() const { return confirm_; }
    widgets::Button* cancelButton() const { return cancel_; }
    const QString& description() const { return description_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString description_;
    widgets::Button* confirm_;
    widgets::Button* cancel_;
};

// true: confirmed; false: cancelled; none: a tap outside.
QCoro::Task<std::optional<bool>> showPlanChangeDialog(QWidget* context, QString title, QString description);

// Pushes the page for the order over context's navigator; completes when it
// closes.
QCoro::Task<> openOrderPaymentPage(QWidget* context, OrderPaymentArgs args,
                                   OrderPaymentServices services = OrderPaymentServices::standard());

}  // namespace corvanta::commerce
