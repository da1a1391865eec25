#pragma once
// The dialogs of the invitation page: the withdrawal (method and account),
// the transfer (an amount) and a code's QR image with its save action. Each
// keeps its own small state; the page state runs their confirm actions and
// reads isOpen() after every wait, so an answer for a closed dialog is dropped.
//
//   auto task = widgets::showAnimatedDialog<bool>(page, [&] { return new TransferDialog(1200, state); });

#include <cstdint>
#include <optional>

#include <QStringList>
#include <QWidget>

namespace corvanta::widgets {
class Button;
class CircularProgress;
class DropdownField;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class InvitePageState;
class QrCodeView;

// True while dialog is shown on its route (not closed or leaving).
bool isDialogOpen(const QWidget* dialog);
// Closes the route that shows dialog.
void closeDialog(QWidget* dialog);

class WithdrawDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WithdrawDialog)

public:
    WithdrawDialog(QStringList methods, std::int64_t commissionBalance, InvitePageState* state,
                   QWidget* parent = nullptr);

    const QStringList& withdrawMethods() const { return methods_; }
    QString selectedMethod() const;
    QString account() const;
    bool isSubmitting() const { return submitting_; }
    void setSubmitting(bool submitting);
    std::optional<QString> accountError() const;
    void setAccountError(const std::optional<QString>& error);

    widgets::DropdownField* methodField() const { return method_; }
    widgets::TextField* accountField() const { return account_; }
    widgets::Button* cancelButton() const { return cancel_; }
    widgets::Button* confirmButton() const { return confirm_; }
    widgets::CircularProgress* progress() const { return progress_; }

private:
    QStringList methods_;
    bool submitting_ = false;
    widgets::DropdownField* method_;
    widgets::TextField* account_;
    QWidget* progressBox_;
    widgets::CircularProgress* progress_;
    widgets::Button* cancel_;
    widgets::Button* confirm_;
};

class TransferDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferDialog)

public:
    TransferDialog(std::int64_t commissionBalance, InvitePageState* state, QWidget* parent = nullptr);

    QString amountText() const;
    bool isSubmitting() const { return submitting_; }
    void setSubmitting(bool submitting);

    widgets::TextField* amountField() const { return amount_; }
    widgets::Button* cancelButton() const { return cancel_; }
    widgets::Button* confirmButton() const { return confirm_; }
    widgets::CircularProgress* progress() const { return progress_; }

private:
    bool submitting_ = false;
    widgets::TextField* amount_;
    QWidget* progressBox_;
    widgets::CircularProgress* progress_;
    widgets::Button* cancel_;
    widgets::Button* confirm_;
};

// The captured area of the QR dialog: a 232 x 232 rounded box, white in a
// light theme, the highest surface container in a dark one.
class InviteQrBox : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteQrBox)

public:
    InviteQrBox(const QString& link, bool dark, QWidget* parent = nullptr);
    QrCodeView* qrView() const { return qr_; }
    QColor fillColor() const;
    // The box as an image at one pixel per logical pixel.
    QImage capture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_;
    QrCodeView* qr_;
};

class InviteQrDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteQrDialog)

public:
    InviteQrDialog(QString code, QString link, bool dark, InvitePageState* state, QWidget* parent = nullptr);

    const QString& code() const { return code_; }
    const QString& link() const { return link_; }
    InviteQrBox* box() const { return box_; }
    widgets::Button* cancelButton() const { return cancel_; }
    widgets::Button* saveButton() const { return save_; }

private:
    QString code_;
    QString link_;
    InviteQrBox* box_;
    widgets::Button* cancel_;
    widgets::Button* save_;
};

}  // namespace corvanta::commerce
