/*
 * Builds the title bar row in the card's constructor and then keeps it in step with two sources:
 * the core status provider, which leads to setStatus, and the new-version flag, which leads to
 * setNewVersion. A status button holds one status for its whole life, so its label, size and
 * spinner are settled when it is made, and setStatus puts a new button in its place on a change.
 * Clicks and badge taps are passed on to the page state, which must outlive the card because the
 * card keeps only a reference to it.
 */
#include "views/home/core_status_card.h"

#include <cmath>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "views/home/dashboard_page_state.h"
#include "views/home/home_status_section.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/slide_fade_in.h"
#include "widgets/theme.h"

namespace corvanta::views {

using core::CoreStatus;
using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

namespace {

constexpr core::IconCode connectedIcon = 0xE156;
constexpr core::IconCode disconnectedIcon = 0xEC27;
constexpr int horizontalPadding = 12;
constexpr int iconGap = 8;

// The square of the icon: one line of body medium.
int iconBox(const QWidget* w)
{
    // Rounded up so that a fractional line height still fits: 20.3 gives a box of 21.
    return static_cast<int>(std::ceil(Theme::of(w).text.bodyMedium.lineHeight));
}

}  // namespace

// ---- CoreStatusButton

CoreStatusButton::CoreStatusButton(CoreStatus status, QWidget* parent) : QAbstractButton(parent), status_(status)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button as the pointer enters and leaves; paintEvent relies on that for
    // its underMouse() layer.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only this state shows an icon without text, so the tooltip carries the wording.
    if (status_ == CoreStatus::connected)
        widgets::setToolTip(this, l10n::LocalizedMessages().coreStatus());
    // The spinner is a child widget that paints itself. It exists only in this state, so
    // paintEvent takes a non-null spinner_ as the sign to leave out the icon.
    if (status_ == CoreStatus::connecting) {
        widgets::CircularProgressStyle style;
        style.stroke = 3;
        style.diameter = iconBox(this) - 4;  // inside a padding of 2
        spinner_ = new widgets::CircularProgress(style, this);
        const int box = iconBox(this);
        // With a box of 20 the spinner is 16 wide and high and lies at (14, 8), centred in the
        // square that the disconnected icon would fill.
        spinner_->setGeometry(horizontalPadding + 2, (height - box) / 2 + 2, box - 4, box - 4);
    }
}

QString CoreStatusButton::label() const
{
    const l10n::LocalizedMessages m;
    switch (status_) {
    case CoreStatus::connecting:
        return m.connecting();
    case CoreStatus::disconnected:
        return m.disconnected();
    case CoreStatus::connected:
        // Connected has no label. sizeHint and paintEvent both return for it before they ask for
        // one.
        break;
    }
    return {};
}

QSize CoreStatusButton::sizeHint() const
{
    // A square of 32, which the corner radius of 16 in paintEvent turns into a circle.
    if (status_ == CoreStatus::connected)
        return {height, height};
    const QFontMetricsF fm(Theme::of(this).text.labelLarge.font());
    // The same insets as paintEvent uses: padding, icon, gap, text, padding. A box of 20 and a
    // text 60.2 wide give 24 + 20 + 8 + 61 = 113.
    const int w = 2 * horizontalPadding + iconBox(this) + iconGap + static_cast<int>(std::ceil(fm.horizontalAdvance(label())));
    return {w, height};
}

void CoreStatusButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    // These two colours stand for connecting; the other two states replace them below.
    QColor bg = c.primary, fg = c.onPrimary;
    if (status_ == CoreStatus::connected) {
        bg = c.primaryContainer;
        fg = c.onPrimaryContainer;
    } else if (status_ == CoreStatus::disconnected) {
        bg = c.error;
        fg = c.onError;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), height / 2.0, height / 2.0);
    p.fillPath(shape, bg);
    // Pressed is tested first because a pressed button is usually under the pointer too, and only
    // one state layer may be laid over the background.
    if (isDown())
        p.fillPath(shape, withAlpha(fg, widgets::stateLayer::pressed));
    else if (underMouse())
        p.fillPath(shape, withAlpha(fg, widgets::stateLayer::hover));
    if (status_ == CoreStatus::connected) {
        // Six off each side of the 32 square leaves 20 for the icon.
        widgets::paintIcon(p, connectedIcon, QRectF(rect()).adjusted(6, 6, -6, -6), fg);
        return;
    }
    const int box = iconBox(this);
    const QRect icon(horizontalPadding, (height - box) / 2, box, box);
    if (spinner_) {
        // Set at each paint from the theme just read, so the spinner takes on a changed colour
        // scheme.
        spinner_->setColor(c.onPrimary);
    } else {
        widgets::paintIcon(p, disconnectedIcon, QRectF(icon), fg);
    }
    p.setPen(fg);
    p.setFont(t.text.labelLarge.font());
    // QRect::right() is one less than the true edge, hence the + 1: a box of 20 at 12 has right()
    // = 31, and the text starts at 31 + 1 + 8 = 40.
    p.drawText(QRectF(icon.right() + 1 + iconGap, 0, width(), height), Qt::AlignVCenter | Qt::AlignLeft, label());
}

// ---- NewVersionBadge

NewVersionBadge::NewVersionBadge(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont NewVersionBadge::font() const
{
    // Measuring and painting both take the font from here, so the badge fits its text. The size is
    // 10 times the text scale, 15 at a scale of 1.5, and replaces the one of labelSmall.
    widgets::TextStyle style = Theme::of(this).text.labelSmall.withWeight(QFont::DemiBold);
    style.size = 10 * Theme::of(this).textScale;
    return style.font();
}

QSize NewVersionBadge::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QString text = l10n::LocalizedMessages().discoverNewVersion();
    // The extra 10 and 4 are the insets of 5 and 2 on each side that paintEvent takes off again.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text))) + 10, static_cast<int>(std::ceil(fm.height())) + 4};
}

void NewVersionBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = Theme::of(this).colors;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, c.error);
    p.setPen(c.onError);
    p.setFont(font());
    p.drawText(QRectF(rect()).adjusted(5, 2, -5, -2), Qt::AlignCenter, l10n::LocalizedMessages().discoverNewVersion());
}

void NewVersionBadge::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the position is checked: dragging off the badge cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// ---- CoreStatusCard

CoreStatusCard::CoreStatusCard(DashboardPageState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    row_ = new QWidget;
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Ends up between the status button and the version, since setStatus inserts the first button
    // at index 0.
    row->addSpacing(3);
    version_ = new HomeText(storage::versionText(), &widgets::TextTheme::bodySmall, QFont::Medium, &ColorScheme::onSurfaceVariant);
    row->addWidget(version_, 0, Qt::AlignVCenter);
    // A widget instead of layout spacing, so that setNewVersion can hide it along with the badge
    // and no empty 4 pixels stay behind.
    badgeGap_ = new QWidget;
    badgeGap_->setFixedWidth(4);
    row->addWidget(badgeGap_);
    badge_ = new NewVersionBadge;
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    entrance_ = new widgets::SlideFadeIn(row_, QPointF(-1, 0));
    layout->addWidget(entrance_);

    DashboardPageState* s = &state_;
    connect(badge_, &NewVersionBadge::tapped, this, [s] { base::detach(s->services().showUpdateDialog(), "update dialog"); });
    state.container().bind(this, storage::coreStatusProvider, [this](CoreStatus status) { setStatus(status); });
    if (widgets::ValueNotifier<bool>* flag = state.services().hasNewVersion) {
        // The listener covers later changes; the call after it applies the value the flag has
        // already.
        flag->listen(this, [this](const bool& shown) { setNewVersion(shown); });
        setNewVersion(flag->value());
    } else {
        setNewVersion(false);
    }
}

void CoreStatusCard::setStatus(CoreStatus status)
{
    // An unchanged status keeps the button, and with it a running spinner or a press in progress.
    if (button_ && button_->status() == status)
        return;
    // Keyed by the status: a change builds the button anew.
    auto* next = new CoreStatusButton(status);
    auto* row = static_cast<QHBoxLayout*>(row_->layout());
    if (button_) {
        row->replaceWidget(button_, next);
        // Deletion waits for the event loop, so the old button can still finish a signal or event
        // it is in the middle of.
        button_->deleteLater();
    } else {
        row->insertWidget(0, next, 0, Qt::AlignVCenter);
    }
    button_ = next;
    DashboardPageState* s = &state_;
    // Needed for each new button, as the connection of the old one ends with it.
    connect(next, &QAbstractButton::clicked, this, [s] { base::detach(s->confirmCoreRestart(), "restart core"); });
    next->show();
}

void CoreStatusCard::setNewVersion(bool shown)
{
    badgeGap_->setVisible(shown);
    badge_->setVisible(shown);
}

}  // namespace corvanta::views
