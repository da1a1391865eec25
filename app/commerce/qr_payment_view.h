#pragma once
// The dialog in which an order is paid outside the app: QR mode shows the
// checkout's payload as a QR code, confirmation mode (back from the payment
// page) only asks to finish and confirm. "I have paid" checks the order once;
// "Think again" checks once more and offers to cancel it. It reaches the
// order page only through its three callbacks and never polls.
//
//   QrPaymentFields f{.tradeNo = no, .showQrCode = true, .qrData = data,
//                     .onPaid = [this] { handleOrderPaid(); },
//                     .onCancel = [this] { return cancelOrderFromQr(); },
//                     .onCheckStatus = [this](QString n, bool silent) { return checkOrderStatusOnce(n, silent); }};
//   auto task = showQrPaymentView(this, std::move(f));  co_await task;

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace corvanta::widgets {
class Button;
}

namespace corvanta::commerce {

class QrCodeView;

struct QrPaymentFields {
    QString tradeNo;
    bool showQrCode = true;
    std::optional<QString> qrData;
    std::function<void()> onPaid;
    std::function<QCoro::Task<>()> onCancel;
    // The order's status (0 waiting, 1 opening, 2 cancelled, 3 completed,
    // 4 deduction; -1 when the check failed and reported it itself).
    std::function<QCoro::Task<int>(QString tradeNo, bool silent)> onCheckStatus;
};

class QrPaymentView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrPaymentView)

public:
    explicit QrPaymentView(QrPaymentFields fields, QWidget* parent = nullptr);
    ~QrPaymentView() override;

    // "I have paid".
    QCoro::Task<> checkOrderPaid();
    // "Think again".
    QCoro::Task<> confirmCancelOrder();

    bool isChecking() const { return isChecking_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    const QrPaymentFields& fields() const { return fields_; }

    widgets::Button* thinkAgainButton() const { return thinkAgain_; }
    widgets::Button* iHavePaidButton() const { return iHavePaid_; }
    // Null when no QR card is shown.
    QrCodeView* qrCodeView() const { return qr_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setChecking(bool checking);
    void setStatusMessage(std::optional<QString> message);
    void rebuildNote();
    // Closes the dialog route this view is in.
    void closeDialog();
    static bool alive(const QPointer<QrPaymentView>& view) { return view && !view->isDisposed_; }

    QrPaymentFields fields_;
    bool isChecking_ = false;
    std::optional<QString> statusMessage_;
    bool isDisposed_ = false;

    QWidget* note_ = nullptr;
    QWidget* noteHost_ = nullptr;
    QrCodeView* qr_ = nullptr;
    widgets::Button* thinkAgain_ = nullptr;
    widgets::Button* iHavePaid_ = nullptr;
};

// Shows view as a dialog that a tap outside does not close; completes when it
// closes. onShown (when given) receives the view, so its opener can close it.
QCoro::Task<> showQrPaymentView(QWidget* context, QrPaymentFields fields,
                                std::function<void(QrPaymentView*)> onShown = {});

struct CancelOrderDialogTexts {
    QString title;        // cancelOrderConfirm
    QString description;  // cancelOrderDesc
    QString returnText;   // confirmReturn
    QString continueText; // continueCancel
};

// The dialog content of the cancel confirmation (for tests and screenshots).
class CancelOrderDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CancelOrderDialog)

public:
    explicit CancelOrderDialog(const CancelOrderDialogTexts& texts, QWidget* parent = nullptr);

    widgets::Button* returnButton() const { return return_; }
    widgets::Button* continueButton() const { return continue_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    widgets::Button* return_;
    widgets::Button* continue_;
};

// true: "Continue cancel"; false: "Return"; none: a tap outside.
QCoro::Task<std::optional<bool>> showCancelOrderDialog(QWidget* context, CancelOrderDialogTexts texts);

}  // namespace corvanta::commerce
