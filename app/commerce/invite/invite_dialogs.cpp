/*
 * Builds the withdrawal, transfer and QR dialogs of the invite page as widgets that hold input and
 * progress but make no requests of their own. A click on the main button hands the dialog to a
 * coroutine of InvitePageState, which is held weakly since page and dialog can end at different
 * times. The withdrawal and transfer dialogs offer setSubmitting to lock their buttons and show a
 * spinner, and they fit the route again after a change that can alter their height. The QR dialog
 * wraps its code in a box that can render itself into an image.
 */
#include "commerce/invite/invite_dialogs.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/invite/invite_page_state.h"
#include "commerce/invite/invite_text.h"
#include "commerce/money.h"
#include "commerce/page_look.h"
#include "commerce/qr_code_view.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/progress.h"
#include "widgets/route.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"

namespace corvanta::commerce {
namespace {

using widgets::Button;
using widgets::ButtonStyle;
using widgets::ColorScheme;
using widgets::TextTheme;

constexpr int qrContentWidth = 300;
// The box is the code plus padding on both sides: 200 + 2 × 16 = 232. Change one and the others
// must follow, or the code no longer fits.
constexpr int qrBoxSide = 232;
constexpr int qrBoxPadding = 16;
constexpr double qrBoxRadius = 12;
constexpr int qrSide = 200;
constexpr core::IconCode saveIcon = 0xE550;

// "Current commission balance:¥12.00".
QWidget* balanceLine(std::int64_t cents, QWidget* parent)
{
    const l10n::LocalizedMessages m;
    auto* text = new InviteText(m.currentCommissionBalance() + QLatin1Char(':') + formatMoney(cents),
                                TextTheme().bodyMedium, &ColorScheme::onSurfaceVariant, parent);
    text->setWordWrap(true);
    return text;
}

// A centred spinner with 16 above it, shown while a request runs.
QWidget* progressBox(widgets::CircularProgress*& progress, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, widgets::spacing::l, 0, 0);
    progress = new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), box);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    box->hide();
    return box;
}

}  // namespace

bool isDialogOpen(const QWidget* dialog)
{
    if (!dialog)
        return false;
    const widgets::Route* route = widgets::Route::of(dialog);
    return route && route->isActive();
}

void closeDialog(QWidget* dialog)
{
    // Null and a widget outside a route are both ignored, so a caller need not test isDialogOpen
    // first.
    if (widgets::Route* route = dialog ? widgets::Route::of(dialog) : nullptr)
        route->close();
}

// ---- withdrawal ----

WithdrawDialog::WithdrawDialog(QStringList methods, std::int64_t commissionBalance, InvitePageState* state,
                               QWidget* parent)
    : QWidget(parent), methods_(std::move(methods))
{
    const l10n::LocalizedMessages m;
    auto* content = new QWidget;
    // The frame adds its padding on both sides, so the content gives up twice that to reach
    // dialogWidth in all.
    content->setMinimumWidth(dialogWidth - 2 * widgets::DialogFrameStyle().padding);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(balanceLine(commissionBalance, content));
    column->addSpacing(widgets::spacing::l);
    // Reads methods_, as the parameter has been moved from; the index is -1 for an empty list,
    // where 0 would point past its end.
    method_ = new widgets::DropdownField(m.collectionMethod(), methods_, methods_.isEmpty() ? -1 : 0, content);
    column->addWidget(method_);
    column->addSpacing(widgets::spacing::l);
    account_ = new widgets::TextField(content);
    account_->setLabel(m.collectionAccount());
    column->addWidget(account_);
    progressBox_ = progressBox(progress_, content);
    column->addWidget(progressBox_);

    cancel_ = new Button(m.cancel(), ButtonStyle::text());
    confirm_ = new Button(m.confirmWithdraw(), ButtonStyle::filled());
    frameDialog(this, m.withdraw(), content, {cancel_, confirm_});

    // The error was set against the method chosen before, so a new choice clears it.
    connect(method_, &widgets::DropdownField::currentChanged, this, [this](int) { setAccountError(std::nullopt); });
    connect(account_, &widgets::TextField::textChanged, this, [this](const QString&) {
        if (account_->error())
            setAccountError(std::nullopt);
    });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { closeDialog(this); });
    // Weak, because the lambda lives as long as the dialog and the page state may be deleted
    // earlier; a click then does nothing.
    QPointer<InvitePageState> owner(state);
    connect(confirm_, &QAbstractButton::clicked, this, [this, owner] {
        if (owner)
            base::detach(owner->submitWithdraw(this), "submit withdrawal");
    });
}

QString WithdrawDialog::selectedMethod() const
{
    return method_->currentText();
}

QString WithdrawDialog::account() const
{
    return account_->text();
}

void WithdrawDialog::setSubmitting(bool submitting)
{
    // Both buttons are locked, so a running request can be neither repeated nor cancelled through
    // them.
    submitting_ = submitting;
    cancel_->setEnabled(!submitting);
    confirm_->setEnabled(!submitting);
    progressBox_->setVisible(submitting);
    // The spinner box adds or removes height: the layout has to learn of the new size before the
    // route is fitted to it.
    updateGeometry();
    fitRoute(this);
}

std::optional<QString> WithdrawDialog::accountError() const
{
    return account_->error();
}

void WithdrawDialog::setAccountError(const std::optional<QString>& error)
{
    // An error text can change the field's height, so the route is fitted again as in
    // setSubmitting.
    account_->setError(error);
    updateGeometry();
    fitRoute(this);
}

// ---- transfer ----

TransferDialog::TransferDialog(std::int64_t commissionBalance, InvitePageState* state, QWidget* parent)
    : QWidget(parent)
{
    const l10n::LocalizedMessages m;
    auto* content = new QWidget;
    content->setMinimumWidth(dialogWidth - 2 * widgets::DialogFrameStyle().padding);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(balanceLine(commissionBalance, content));
    column->addSpacing(widgets::spacing::l);
    amount_ = new widgets::TextField(content);
    amount_->setLabel(m.amountToTransfer());
    amount_->setPrefix(QStringLiteral("¥"));
    // Any text goes in: the confirm action reads it.
    amount_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(amount_);
    progressBox_ = progressBox(progress_, content);
    column->addWidget(progressBox_);

    cancel_ = new Button(m.cancel(), ButtonStyle::text());
    confirm_ = new Button(m.confirmTransfer(), ButtonStyle::filled());
    frameDialog(this, m.transferToBalance(), content, {cancel_, confirm_});

    connect(cancel_, &QAbstractButton::clicked, this, [this] { closeDialog(this); });
    QPointer<InvitePageState> owner(state);
    connect(confirm_, &QAbstractButton::clicked, this, [this, owner] {
        if (owner)
            base::detach(owner->submitTransfer(this), "submit transfer");
    });
}

QString TransferDialog::amountText() const
{
    return amount_->text();
}

void TransferDialog::setSubmitting(bool submitting)
{
    // Mirrors WithdrawDialog::setSubmitting; the two dialogs share no base class of their own, so
    // a change to the locking has to be made in both.
    submitting_ = submitting;
    cancel_->setEnabled(!submitting);
    confirm_->setEnabled(!submitting);
    progressBox_->setVisible(submitting);
    updateGeometry();
    fitRoute(this);
}

// ---- QR code ----

InviteQrBox::InviteQrBox(const QString& link, bool dark, QWidget* parent)
    : QWidget(parent), dark_(dark), qr_(new QrCodeView(this))
{
    setFixedSize(qrBoxSide, qrBoxSide);
    qr_->setDrawnSize(qrSide);
    qr_->setQuietZone(qrQuietZone);
    qr_->setText(link);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(qrBoxPadding, qrBoxPadding, qrBoxPadding, qrBoxPadding);
    layout->addWidget(qr_, 0, Qt::AlignCenter);
}

QColor InviteQrBox::fillColor() const
{
    // The light box is plain white whatever the theme; the dark one takes a theme surface, with
    // surface as the fallback if the highest container colour is not set.
    if (!dark_)
        return Qt::white;
    const ColorScheme& c = widgets::Theme::of(this).colors;
    return c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
}

QImage InviteQrBox::capture()
{
    // Sized in logical pixels with a ratio of 1, so the picture is 232 by 232 on a high-density
    // screen too.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the corners outside the rounded
    // outline stay transparent; the box's own paintEvent still runs.
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void InviteQrBox::paintEvent(QPaintEvent*)
{
    // The colours follow the box's own fill, so the capture matches.
    const QColor fill = fillColor();
    // Set here, before the child paints: Qt paints a parent ahead of its children, so the code
    // gets the fill of this very pass, after a theme change too.
    qr_->setColors(dark_ ? QColor(Qt::white) : QColor(Qt::black), fill);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), qrBoxRadius, qrBoxRadius);
    p.fillPath(path, fill);
    p.setPen(QPen(widgets::withAlpha(widgets::Theme::of(this).colors.outline, 0.2), 1));
    p.drawPath(path);
}

InviteQrDialog::InviteQrDialog(QString code, QString link, bool dark, InvitePageState* state, QWidget* parent)
    : QWidget(parent), code_(std::move(code)), link_(std::move(link))
{
    const l10n::LocalizedMessages m;
    auto* content = new QWidget;
    // Fixed rather than a minimum, so the hint wraps at 300 and the box, 232 wide, is centred with
    // 34 on each side.
    content->setFixedWidth(qrContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Takes link_, not link, which was moved from above.
    box_ = new InviteQrBox(link_, dark, content);
    column->addWidget(box_, 0, Qt::AlignHCenter);
    column->addSpacing(widgets::spacing::l);
    auto* hint = new InviteText(m.scanQrCodeOrSaveImage(), TextTheme().bodySmall, &ColorScheme::onSurfaceVariant, content);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);

    cancel_ = new Button(m.cancel(), ButtonStyle::text());
    save_ = new Button(m.save(), ButtonStyle::elevated());
    save_->setIconCode(saveIcon);
    frameDialog(this, m.qrcode(), content, {cancel_, save_});

    connect(cancel_, &QAbstractButton::clicked, this, [this] { closeDialog(this); });
    QPointer<InvitePageState> owner(state);
    connect(save_, &QAbstractButton::clicked, this, [this, owner] {
        if (owner)
            base::detach(owner->saveInviteQrImage(this), "save invite QR image");
    });
}

}  // namespace corvanta::commerce
