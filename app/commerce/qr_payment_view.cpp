/*
 * Builds the payment dialog and the dialog that confirms cancelling an order, and runs the steps
 * behind their buttons. Both payment buttons start a detached coroutine that first asks
 * onCheckStatus for the order's state; isChecking_ keeps two checks from overlapping. What the
 * user sees meanwhile goes through one note area, which is rebuilt on each change and makes the
 * route lay itself out again. The view can go away during a wait, so each coroutine tests it
 * before touching members again, and copies a callback out of the fields before closing the
 * dialog.
 */
#include "commerce/qr_payment_view.h"

#include <algorithm>
#include <chrono>

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/failure_text.h"
#include "commerce/page_look.h"
#include "commerce/qr_code_view.h"
#include "l10n/localized_messages.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/dialog_route.h"
#include "widgets/icons.h"
#include "widgets/modal_route.h"
#include "widgets/progress.h"
#include "widgets/shadow.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using widgets::ColorScheme;
using widgets::TextLabel;
using widgets::TextTheme;
using widgets::Theme;

namespace {

constexpr widgets::IconCode qrIcon = 0xE4F6, confirmIcon = 0xF0057;
constexpr double dialogRadius = 20, cancelRadius = 16;
constexpr int qrCardSide = 220, qrCardRadius = 16, qrCardPadding = 8, qrDrawnSize = 200;
constexpr int qrCardShadow = 6;  // room around the card for its shadow

// The coloured band at the top of a dialog: an icon (in a translucent circle
// when circled) above a bold title, on a diagonal gradient, with the
// dialog's top corners.
class HeaderBand : public QWidget {
public:
    struct Look {
        widgets::IconCode icon;
        int iconSize;
        bool circled;
        int padding;
        double radius;
    };
    // Asked for at each paint with the theme of that moment, so the band stores no colours that
    // could go stale.
    struct Palette {
        QColor from, to, foreground;  // the gradient's ends, icon and title
    };
    using Colors = std::function<Palette(const Theme&)>;

    HeaderBand(QString title, Look look, Colors colors, QWidget* parent = nullptr)
        : QWidget(parent), title_(std::move(title)), look_(look), colors_(std::move(colors))
    {
        // The height follows from the width through heightForWidth, so the layout must not stretch
        // the band.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The payment dialog's QR header has padding 24 and a circled icon of 32, so its box is 56
        // and the height is 48 + 56 + 12 = 116 plus the title. The cancel dialog's header has
        // padding 20 and a bare icon of 24: 40 + 24 + 12 = 76 plus the title.
        return look_.padding * 2 + iconBox() + gap + titleRect(width).height();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette colors = colors_(theme);
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, colors.from);
        gradient.setColorAt(1, colors.to);
        // Rounded at the top only: the body continues below.
        QPainterPath path;
        const double r = look_.radius;
        // The shape is taller than the band by one radius, which puts its lower corners below the
        // bottom edge, where the clip cuts them off and leaves a straight edge.
        path.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
        QPainterPath clip;
        clip.addRect(QRectF(0, 0, width(), height()));
        p.fillPath(path.intersected(clip), gradient);

        const QColor fg = colors.foreground;
        const QRectF box((width() - iconBox()) / 2.0, look_.padding, iconBox(), iconBox());
        if (look_.circled) {
            p.setPen(Qt::NoPen);
            p.setBrush(widgets::withAlpha(fg, 0.2));
            p.drawEllipse(box);
        }
        // Centres the icon in its box: 32 in a circle of 56 is inset by 12 on each side, and
        // without a circle the inset is 0.
        const QRectF icon = box.adjusted((box.width() - look_.iconSize) / 2, (box.height() - look_.iconSize) / 2,
                                         -(box.width() - look_.iconSize) / 2, -(box.height() - look_.iconSize) / 2);
        widgets::paintIcon(p, look_.icon, icon, fg);
        p.setFont(titleFont());
        p.setPen(fg);
        p.drawText(titleRect(width()).translated(0, look_.padding + iconBox() + gap),
                   Qt::AlignHCenter | Qt::TextWordWrap, title_);
    }

private:
    static constexpr int gap = 12;
    int iconBox() const { return look_.circled ? look_.iconSize + 24 : look_.iconSize; }
    QFont titleFont() const { return Theme::of(this).text.titleLarge.withWeight(QFont::Bold).font(); }
    // The title's place with its top at 0; paintEvent moves it below the icon. The width is kept
    // at 1 or more for very narrow bands, and the 1000 is only room to wrap in, since just the
    // measured height is used.
    QRect titleRect(int width) const
    {
        const int inner = std::max(1, width - 2 * look_.padding);
        const QRect bounds = QFontMetrics(titleFont()).boundingRect(QRect(0, 0, inner, 1000),
                                                                    Qt::AlignHCenter | Qt::TextWordWrap, title_);
        return QRect(look_.padding, 0, inner, bounds.height());
    }

    QString title_;
    Look look_;
    Colors colors_;
};

// A tinted box with an icon and a wrapped text.
class InfoBox : public QWidget {
public:
    using Tint = QColor ColorScheme::*;
    // The tint is a pointer to a member of the colour scheme, not a colour, so the box looks it up
    // in the current theme whenever it paints.
    InfoBox(widgets::IconCode icon, const QString& text, Tint tint, QWidget* parent = nullptr)
        : QWidget(parent), tint_(tint)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(widgets::spacing::l, widgets::spacing::m, widgets::spacing::l, widgets::spacing::m);
        row->setSpacing(widgets::spacing::m);
        icon_ = new widgets::MaterialIcon(icon, 20, this);
        row->addWidget(icon_, 0, Qt::AlignTop);
        label_ = new TextLabel(text, &TextTheme::bodyMedium, &ColorScheme::onSurface, this);
        row->addWidget(label_, 1);
    }
    TextLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& theme = Theme::of(this);
        const QColor tint = theme.colors.*tint_;
        icon_->setColor(tint);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset centres the 1-wide outline within the edge pixels; on the bare
        // rectangle half of the line would fall outside the widget and be cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), widgets::radius::medium,
                            widgets::radius::medium);
        p.fillPath(path, widgets::withAlpha(tint, 0.08));
        p.setPen(QPen(widgets::withAlpha(tint, 0.24), 1));
        p.drawPath(path);
    }

private:
    Tint tint_;
    widgets::MaterialIcon* icon_;
    TextLabel* label_;
};

// The 220 square card around the QR code: rounded, outlined, shadowed; the
// code black on white in a dark theme, on-surface on surface in a light one.
class QrCard : public QWidget {
public:
    QrCard(const QString& data, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(qrCardSide + 2 * qrCardShadow, qrCardSide + 2 * qrCardShadow);
        qr_ = new QrCodeView(this);
        qr_->setDrawnSize(qrDrawnSize);
        qr_->setQuietZone(qrQuietZone);
        qr_->setText(data);
        const int inset = qrCardShadow + qrCardPadding;
        // The code sits at 6 + 8 = 14 plus half of what the padding leaves over: (220 - 16 - 200)
        // / 2 = 2, so 16 from the widget's edge. The widget itself is 232 wide, as the shadow
        // needs room on both sides.
        qr_->setGeometry(inset + (qrCardSide - 2 * qrCardPadding - qrDrawnSize) / 2,
                         inset + (qrCardSide - 2 * qrCardPadding - qrDrawnSize) / 2, qrDrawnSize, qrDrawnSize);
        applyColors();
    }
    QrCodeView* code() const { return qr_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The code's image holds its colours, so they are compared with the theme again at each
        // paint; otherwise a theme switch would change the card but not the code on it.
        applyColors();
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card(qrCardShadow, qrCardShadow, qrCardSide, qrCardSide);
        widgets::paintShadow(p, card, qrCardRadius, widgets::elevation::level2, theme.colors.shadow);
        QPainterPath path;
        path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), qrCardRadius, qrCardRadius);
        p.fillPath(path, background(theme));
        p.setPen(QPen(widgets::withAlpha(theme.colors.outline, 0.5), 1));
        p.drawPath(path);
    }

private:
    static QColor background(const Theme& theme) { return theme.dark() ? QColor(Qt::white) : theme.colors.surface; }
    void applyColors()
    {
        const Theme& theme = Theme::of(this);
        const QColor fg = theme.dark() ? QColor(Qt::black) : theme.colors.onSurface;
        const QColor bg = background(theme);
        // The stored colours start out invalid and so differ from the theme's, which makes the
        // constructor's call go through. Later calls reach the code view only after a real change.
        if (fg != fg_ || bg != bg_) {
            fg_ = fg, bg_ = bg;
            qr_->setColors(fg, bg);
        }
    }

    QrCodeView* qr_;
    QColor fg_, bg_;
};

widgets::ButtonStyle actionStyle(widgets::ButtonKind kind)
{
    widgets::ButtonStyle style = widgets::ButtonStyle::filled().withKind(kind);
    style.height = 48;  // 14 of padding around a 20 line
    style.radius = widgets::radius::medium;
    return style;
}

// Two buttons of equal width, 12 apart.
QHBoxLayout* buttonRow(widgets::Button* left, widgets::Button* right)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(widgets::spacing::m);
    for (widgets::Button* b : {left, right}) {
        // Ignoring the width hints leaves the equal stretch factors alone to share out the row, so
        // a longer label does not get a wider button.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(b, 1);
    }
    return row;
}

// Fills the whole dialog, the area behind the header included. The radius has to equal the
// header's, or one would show past the other at the top corners.
void paintSurface(QWidget* w, double radius)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(w->rect()), radius, radius);
    p.fillPath(path, Theme::of(w).colors.surfaceContainerHigh);
}

void relayoutRoute(QWidget* w)
{
    // The note is first built in the constructor, before the view belongs to a route, and
    // qobject_cast turns a null route into null, so nothing happens then.
    if (auto* route = qobject_cast<widgets::ModalRoute*>(widgets::Route::of(w)); route && route->content())
        route->relayout();
}

}  // namespace

QrPaymentView::QrPaymentView(QrPaymentFields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields))
{
    const l10n::LocalizedMessages m;
    const bool qrMode = fields_.showQrCode;
    // Also the preferred width: sizeHint reads this maximum back.
    setMaximumWidth(qrMode ? 360 : 400);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(
        qrMode ? m.scanCodeToPay() : m.paymentConfirmTitle(),
        {.icon = qrMode ? qrIcon : confirmIcon, .iconSize = qrMode ? 32 : 28, .circled = true, .padding = 24,
         .radius = dialogRadius},
        [](const Theme& t) {
            return HeaderBand::Palette{widgets::withAlpha(t.colors.primary, 0.8), t.colors.primary, t.colors.onPrimary};
        },
        this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(0);
    // In QR mode without data there is no card and qr_ is left unset; the description box stands
    // in for it, while the header and the note stay those of QR mode.
    if (qrMode && fields_.qrData) {
        auto* card = new QrCard(*fields_.qrData, this);
        qr_ = card->code();
        body->addWidget(card, 0, Qt::AlignHCenter);
    } else {
        body->addWidget(new InfoBox(infoIcon, m.paymentConfirmDescription(), &ColorScheme::primary, this));
    }
    body->addSpacing(20);
    // A fixed place in the column for the note, so that rebuildNote can replace its content
    // without disturbing the order of the body.
    noteHost_ = new QWidget(this);
    auto* noteLayout = new QVBoxLayout(noteHost_);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(noteHost_);
    body->addSpacing(qrMode ? 20 : 24);

    thinkAgain_ = new widgets::Button(m.thinkAgain(), actionStyle(widgets::ButtonKind::outlined), this);
    iHavePaid_ = new widgets::Button(m.iHavePaid(), actionStyle(widgets::ButtonKind::filled), this);
    body->addLayout(buttonRow(thinkAgain_, iHavePaid_));
    column->addLayout(body);

    // The click handler cannot wait, so the coroutine runs on by itself and may outlast the view.
    // That is why it guards itself with a QPointer.
    connect(thinkAgain_, &QAbstractButton::clicked, this, [this] { base::detach(confirmCancelOrder(), "think again"); });
    connect(iHavePaid_, &QAbstractButton::clicked, this, [this] { base::detach(checkOrderPaid(), "I have paid"); });
    rebuildNote();
}

QrPaymentView::~QrPaymentView()
{
    isDisposed_ = true;
}

QSize QrPaymentView::sizeHint() const
{
    const int width = maximumWidth();
    return {width, heightForWidth(width)};
}

int QrPaymentView::heightForWidth(int width) const
{
    // The layout's own height counts up to this cap: a QR dialog that needs 560 gets 560, one that
    // needs 640 gets 600.
    const int cap = fields_.showQrCode ? 600 : 500;
    return std::min(cap, layout()->totalHeightForWidth(width));
}

void QrPaymentView::paintEvent(QPaintEvent*)
{
    paintSurface(this, dialogRadius);
}

void QrPaymentView::setChecking(bool checking)
{
    if (isChecking_ == checking)
        return;
    isChecking_ = checking;
    thinkAgain_->setEnabled(!checking);
    iHavePaid_->setEnabled(!checking);
    rebuildNote();
}

void QrPaymentView::setStatusMessage(std::optional<QString> message)
{
    // Kept until the next message. A running check hides it behind the progress row, and it comes
    // back when the check ends.
    statusMessage_ = std::move(message);
    rebuildNote();
}

void QrPaymentView::rebuildNote()
{
    const l10n::LocalizedMessages m;
    // Deleted at once rather than later, so the old note has left the layout before the new one is
    // added and sizes are taken. The pointer is cleared because the branches below may create
    // nothing.
    delete note_;
    note_ = nullptr;
    // The order sets the priority: a running check hides everything else, the QR hint comes next,
    // and a status message shows only outside QR mode.
    if (isChecking_) {
        note_ = new QWidget(noteHost_);
        auto* row = new QHBoxLayout(note_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(widgets::spacing::m);
        row->addStretch();
        widgets::CircularProgressStyle ring;
        ring.diameter = 20;
        ring.stroke = 2.5;
        row->addWidget(new widgets::CircularProgress(ring, note_));
        // Created without a parent; adding it to the row gives it note_ as parent, so it is
        // deleted along with the note.
        row->addWidget(new TextLabel(m.checkpaymentstatus(), &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant));
        row->addStretch();
    } else if (fields_.showQrCode) {
        note_ = new QWidget(noteHost_);
        auto* row = new QHBoxLayout(note_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(widgets::spacing::s);
        auto* icon = new widgets::MaterialIcon(infoIcon, 18, note_);
        icon->setColor(Theme::of(this).colors.onSurfaceVariant);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(new TextLabel(m.scancodetopay(), &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant), 1);
    } else if (statusMessage_) {
        note_ = new InfoBox(infoIcon, *statusMessage_, &ColorScheme::tertiary, noteHost_);
    }
    if (note_) {
        noteHost_->layout()->addWidget(note_);
        // A child added to a visible parent starts hidden, and layouts skip hidden widgets, so it
        // is shown before the new height is worked out.
        note_->show();
    }
    // A hidden host takes no height, though the fixed spacings above and below it remain.
    noteHost_->setVisible(note_ != nullptr);
    updateGeometry();
    // The note changes the height this view asks for, so the route has to measure it again.
    relayoutRoute(this);
}

void QrPaymentView::closeDialog()
{
    if (widgets::Route* route = widgets::Route::of(this))
        route->close();
}

// Asks for the order's state and acts on it: 1 and 3 close the dialog and call onPaid, 2 closes it
// with a message, and the rest leave it open so the user can try again.
QCoro::Task<> QrPaymentView::checkOrderPaid()
{
    if (isChecking_)
        co_return;
    QPointer<QrPaymentView> self(this);
    setChecking(true);
    int status = -1;
    std::exception_ptr failure;
    try {
        auto task = fields_.onCheckStatus(fields_.tradeNo, true);
        status = co_await task;
    } catch (...) {
        // Kept for later, so that success and failure both pass the alive test and end the
        // checking state before anything is reported.
        failure = std::current_exception();
    }
    // From here on the view may be gone. No member may be read before this test, and afterwards
    // access goes through self.
    if (!alive(self))
        co_return;
    // Must come before the result is shown: while checking is set, rebuildNote would draw the
    // progress row in place of a status message.
    self->setChecking(false);
    const l10n::LocalizedMessages m;
    // Snack bars go to the navigator the dialog is on, which outlives it.
    QPointer<widgets::Navigator> nav = widgets::Navigator::of(self);
    const auto snack = [&nav](const QString& text) {
        if (nav)
            widgets::showSnackBar(nav, text, snackDuration);
    };
    if (failure) {
        snack(joinFailure(m.checkOrderStatusFailed(), withoutExceptionPrefix(failureText(failure))));
        co_return;
    }
    switch (status) {
    case 1:
    case 3: {
        // Copied into the coroutine's frame because closing can destroy the view together with its
        // fields. The dialog is closed first, so the callback starts with it already dismissed.
        const auto onPaid = self->fields_.onPaid;
        self->closeDialog();
        if (onPaid)
            onPaid();
        break;
    }
    case 0:
        // In QR mode the note is taken by the scan hint, which goes before a status message, so
        // the text has to appear as a snack bar there.
        if (self->fields_.showQrCode)
            snack(m.orderPaidWaiting());
        else
            self->setStatusMessage(m.orderPaidWaiting());
        break;
    case 2:
        snack(m.orderCanceled());
        self->closeDialog();
        break;
    case 4:
        snack(m.orderDeduction());
        break;
    case -1:
        // The check has reported its failure already.
        break;
    default:
        snack(m.orderStatusUpdated());
        break;
    }
}

// Checks the order before offering to cancel it, so that one paid in the meantime is completed
// instead. Only when it is neither paid nor cancelled is the user asked, and only a clear yes
// calls onCancel.
QCoro::Task<> QrPaymentView::confirmCancelOrder()
{
    if (isChecking_)
        co_return;
    QPointer<QrPaymentView> self(this);
    setChecking(true);
    int status = -1;
    try {
        auto task = fields_.onCheckStatus(fields_.tradeNo, true);
        status = co_await task;
    } catch (...) {
        // Unlike in checkOrderPaid, a failed check is not reported: -1 matches none of the cases
        // below, so the user can still go on to cancel.
        status = -1;
    }
    if (!alive(self))
        co_return;
    self->setChecking(false);
    const l10n::LocalizedMessages m;
    if (status == 1 || status == 3) {
        const auto onPaid = self->fields_.onPaid;
        self->closeDialog();
        if (onPaid)
            onPaid();
        co_return;
    }
    if (status == 2) {
        // Cancelled already: nothing left to offer.
        if (QPointer<widgets::Navigator> nav = widgets::Navigator::of(self))
            widgets::showSnackBar(nav, m.orderCanceled(), snackDuration);
        self->closeDialog();
        co_return;
    }
    // Checking has ended by now, so the payment dialog's own buttons are enabled again while this
    // question is open.
    auto dialog = showCancelOrderDialog(
        self, {m.cancelOrderConfirm(), m.cancelOrderDesc(), m.confirmReturn(), m.continueCancel()});
    const std::optional<bool> answer = co_await dialog;
    // An empty answer also compares unequal to true, so a dialog closed without a choice keeps the
    // order, just like the return button.
    if (!alive(self) || answer != true)
        co_return;
    // The copy lives in this coroutine's frame until the cancel task has finished, so whatever the
    // callback captured stays valid during the wait even once the view is gone.
    const auto onCancel = self->fields_.onCancel;
    self->closeDialog();
    if (onCancel) {
        auto cancel = onCancel();
        co_await cancel;
    }
}

QCoro::Task<> showQrPaymentView(QWidget* context, QrPaymentFields fields, std::function<void(QrPaymentView*)> onShown)
{
    auto build = [fields = std::move(fields), onShown]() -> QWidget* {
        // The captured fields are const in this lambda, so the view gets its own copy. onShown
        // receives the view before the route does, when it has no parent yet.
        auto* view = new QrPaymentView(fields);
        if (onShown)
            onShown(view);
        return view;
    };
    auto task = widgets::showAnimatedDialog<int>(context, build, false);
    co_await task;
}

CancelOrderDialog::CancelOrderDialog(const CancelOrderDialogTexts& texts, QWidget* parent) : QWidget(parent)
{
    setMaximumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(
        texts.title,
        {.icon = warningIcon, .iconSize = 24, .circled = false, .padding = 20, .radius = cancelRadius},
        [](const Theme&) { return HeaderBand::Palette{QColor(0xFFFB8C00), QColor(0xFFE65100), QColor(Qt::white)}; },
        this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(20);
    body->addWidget(new InfoBox(widgets::IconCode(0xE33D), texts.description, &ColorScheme::error, this));
    return_ = new widgets::Button(texts.returnText, actionStyle(widgets::ButtonKind::outlined), this);
    continue_ = new widgets::Button(texts.continueText, actionStyle(widgets::ButtonKind::filled), this);
    body->addLayout(buttonRow(return_, continue_));
    column->addLayout(body);
    // The route's result is the answer confirmCancelOrder waits for: false keeps the order, true
    // cancels it.
    connect(return_, &QAbstractButton::clicked, this, [this] {
        if (widgets::Route* route = widgets::Route::of(this))
            route->closeWith(false);
    });
    connect(continue_, &QAbstractButton::clicked, this, [this] {
        if (widgets::Route* route = widgets::Route::of(this))
            route->closeWith(true);
    });
}

QSize CancelOrderDialog::sizeHint() const
{
    return {360, heightForWidth(360)};
}

int CancelOrderDialog::heightForWidth(int width) const
{
    // Capped like the payment dialog, here at 400.
    return std::min(400, layout()->totalHeightForWidth(width));
}

void CancelOrderDialog::paintEvent(QPaintEvent*)
{
    paintSurface(this, cancelRadius);
}

QCoro::Task<std::optional<bool>> showCancelOrderDialog(QWidget* context, CancelOrderDialogTexts texts)
{
    // Captures the texts by value, so the builder does not depend on the caller's strings.
    auto build = [texts]() -> QWidget* { return new CancelOrderDialog(texts); };
    auto task = widgets::showAnimatedDialog<bool>(context, build, true);
    auto answer = co_await task;
    co_return answer;
}

}  // namespace corvanta::commerce
