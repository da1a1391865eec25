/*
 * Draws the account's subscription summary by hand and places two real buttons over the painting.
 * refresh() takes one snapshot of the state's computed values into values_, and from it come the
 * texts, the height and the button's look, so a paint never asks the state again. Data also flows
 * back from painting: the e-mail's measured width decides where the eye control goes and which
 * strip a later e-mail change repaints. Clicks go to the state, which answers an e-mail toggle by
 * signal. Nothing here listens to changed(), so new records show only after refresh() or with a
 * new card.
 */
#include "commerce/account_centre/account_header_card.h"

#include <algorithm>

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "account/account_texts.h"
#include "base/coro.h"
#include "commerce/account_centre/account_centre_paint.h"
#include "core/enums.h"
#include "l10n/localized_messages.h"
#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using account_paint::paintText;
using account_paint::pixelFont;
using account_paint::textWidth;
using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

namespace {

constexpr double pressedScale = 0.95;
// Fixed for both light and dark, while the other two traffic colours follow the scheme.
const QColor warningOrange(251, 140, 0);

// An icon on its tinted circle; gives the circle's width.
double paintCircledIcon(QPainter& p, QPointF topLeft, core::IconCode icon, int size, int pad, const QColor& color,
                        const QColor& tint)
{
    // Callers lay out their text with this sum written in: 13 + 2 * 4 = 21 for the e-mail, 11 + 2
    // * 3 = 17 for the plan, 14 + 2 * 4 = 22 for the traffic. A new size or pad must be matched
    // there. The painter keeps the tint as its brush and no pen afterwards.
    const double d = size + 2 * pad;
    const QRectF circle(topLeft, QSizeF(d, d));
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(circle);
    widgets::paintIcon(p, icon, circle.adjusted(pad, pad, -pad, -pad), color);
    return d;
}

QColor trafficColor(const AccountHeaderValues& v, const ColorScheme& c)
{
    switch (v.trafficLevel) {
    case TrafficLevel::critical:
        return c.error;
    case TrafficLevel::warning:
        return warningOrange;
    case TrafficLevel::normal:
        break;
    }
    return c.primary;
}

// The four remaining actions, all about the running or lapsed plan, share the default icon, which
// is also the button's initial one.
core::IconCode actionIcon(AccountAction action)
{
    switch (action) {
    case AccountAction::buyPlan:
        return 0xE59C;
    case AccountAction::buyResetPackage:
        return 0xE514;
    default:
        return 0xE0C1;
    }
}

}  // namespace

// The header's action button with its press scale.
class AccountActionButton : public QAbstractButton {
public:
    AccountActionButton(widgets::AnimationController* press, QWidget* parent) : QAbstractButton(parent), press_(press)
    {
        setCursor(Qt::PointingHandCursor);
        // The animation belongs to the caller and is read in each paint, so it must outlive this
        // button. Each new value repaints.
        connect(press, &widgets::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
        connect(this, &QAbstractButton::pressed, press, &widgets::AnimationController::forward);
        // Qt also emits released when the pointer is dragged off the held button, so the scale
        // returns even if no click follows.
        connect(this, &QAbstractButton::released, press, &widgets::AnimationController::reverse);
    }
    void setColors(QColor background, QColor foreground, QColor accent)
    {
        background_ = background;
        foreground_ = foreground;
        accent_ = accent;
        update();
    }
    // Does not repaint by itself: refresh() calls it before layoutChildren(), whose setColors()
    // does.
    void setIconCode(core::IconCode icon) { icon_ = icon; }
    double currentScale() const
    {
        // At value 0 the scale is 1.0, at 1 it is 0.95, and at the curve's midpoint 1 - 0.05 * 0.5
        // = 0.975.
        return 1.0 - (1.0 - pressedScale) * widgets::curves::easeInOut(press_->value());
    }
    QSize sizeHint() const override { return {200, 34}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = currentScale();
        // Scaling alone would pull the button towards its top left corner; moving the origin to
        // the centre and back makes it shrink evenly. The widget's own geometry and click area
        // stay as they are.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(s, s);
        p.translate(-width() / 2.0, -height() / 2.0);
        // The bottom inset is one pixel larger to leave room for the shadow, which is the same
        // shape moved down by one.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -2.5);
        QPainterPath path;
        path.addRoundedRect(box, 14, 14);
        // Elevation 2: a soft shadow below.
        p.fillPath(path.translated(0, 1), QColor(0, 0, 0, 30));
        p.fillPath(path, background_);
        p.setPen(QPen(withAlpha(accent_, 0.3), 1));
        p.drawPath(path);
        const QFont f = pixelFont(this, 14, QFont::DemiBold);
        QFont spaced = f;
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        const double w = 16 + 8 + textWidth(spaced, text());
        // Icon and text are centred as one group but never start closer than 8 to the edge. With a
        // 200 wide button and 76 of text, w is 100 and x is 50; the text starts at 74 and may run
        // to 190.5, 8 short of the box's right side at 198.5.
        const double x = std::max(box.left() + 8, box.center().x() - w / 2);
        widgets::paintIcon(p, icon_, QRectF(x, box.center().y() - 8, 16, 16), foreground_);
        paintText(p, QRectF(x + 24, box.top(), box.right() - x - 32, box.height()), text(), spaced, foreground_);
    }

private:
    widgets::AnimationController* press_;
    QColor background_, foreground_, accent_;
    core::IconCode icon_ = 0xE0C1;
};

// The eye control beside the e-mail.
class EyeButton : public QAbstractButton {
public:
    explicit EyeButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(22, 22);
    }
    bool shown = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& c = widgets::colorSchemeOf(this);
        widgets::paintIcon(p, shown ? 0xE6BD : 0xE6BE, QRectF(4, 4, 14, 14), withAlpha(c.onSurfaceVariant, 0.8));
    }
};

AccountHeaderCard::AccountHeaderCard(AccountCenterState* state, widgets::AnimationController* press, QWidget* parent)
    : QWidget(parent), state_(state), eye_(new EyeButton(this)), action_(new AccountActionButton(press, this))
{
    setObjectName(QStringLiteral("accountHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(eye_, &QAbstractButton::clicked, state, &AccountCenterState::toggleShowEmail);
    connect(state, &AccountCenterState::showFullEmailChanged, this, &AccountHeaderCard::refreshEmail);
    connect(action_, &QAbstractButton::clicked, this, [this] {
        // Computed at the click and not taken from values_, because the days left depend on the
        // current time and the card may have been on screen for long.
        const AccountHeaderValues v = state_->values();
        base::detach(state_->onSubscriptionAction(v.currentPlanId, v.nearExpiry, v.daysLeft), "subscription action");
    });
    // The plan, the expiry and the action's texts are the state's, in the
    // language of when they were made: made again.
    widgets::onLocaleChange(this, [this] { refresh(); });
    refresh();
}

// Defined here because turning an EyeButton into its base needs the full class, which the header
// only declares.
QAbstractButton* AccountHeaderCard::eyeButton() const
{
    return eye_;
}

void AccountHeaderCard::refresh()
{
    // Must come first: the height, the button's place and its colours below are all worked out
    // from this snapshot.
    values_ = state_->values();
    eye_->shown = state_->fields().showFullEmail;
    action_->setVisible(values_.showsAction);
    action_->setText(accountActionText(values_));
    action_->setIconCode(actionIcon(values_.action));
    setFixedHeight(heightFor(values_));
    // Called explicitly because an unchanged height brings no resize event, yet the button's
    // colours may still have to change.
    layoutChildren();
    update();
}

void AccountHeaderCard::refreshEmail()
{
    // Only the e-mail is taken over. The other values stay as they were at the last refresh(), so
    // neither the height nor the button can change under a partial repaint.
    values_.email = state_->values().email;
    eye_->shown = state_->fields().showFullEmail;
    eye_->update();
    // Before the first paint the strip is not known yet, so the whole card is repainted.
    if (emailLine_.isEmpty())
        update();
    else
        update(emailLine_);
}

void AccountHeaderCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The button holds copies of its colours, so a theme change has to hand it new ones; the
    // painted parts look theirs up at each paint.
    if (event->type() == QEvent::PaletteChange)
        layoutChildren();
}

void AccountHeaderCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    paintCardFrame(p, card);
    const double left = card.left() + 12, right = card.right() - 12;
    double y = card.top() + 6;
    // The right column goes first because its width depends on its texts; the left column gets
    // what remains, less a gap of 8.
    const double rightW = paintExpiry(p, right, y);
    paintIdentity(p, left, right - rightW - 8 - left, y);
    y += 42 + 5;
    paintTraffic(p, QRectF(left, y, right - left, trafficBoxHeight(values_)));
    // The e-mail's width is known only after painting, so the eye is moved here. The next paint
    // finds it in place, which keeps this from repeating endlessly. A repaint of the e-mail strip
    // alone also passes here, since the whole method still runs.
    if (eye_->x() != eyeX_)
        layoutChildren();
}

void AccountHeaderCard::paintCardFrame(QPainter& p, const QRectF& card)
{
    const Theme& theme = Theme::of(this);
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    p.fillPath(path.translated(0, 2), QColor(0, 0, 0, dark ? 26 : 13));
    p.fillPath(path, dark ? c.surface : c.surfaceContainer);
    p.setPen(QPen(withAlpha(c.outlineVariant, dark ? 0.2 : 0.3), 1));
    p.drawPath(path);
}

double AccountHeaderCard::paintExpiry(QPainter& p, double right, double y)
{
    const Theme& theme = Theme::of(this);
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    const AccountHeaderValues& v = values_;
    const QFont labelFont = pixelFont(this, 11, QFont::Medium);
    const QFont chipFont = pixelFont(this, 11, QFont::DemiBold);
    const double chipW = textWidth(chipFont, v.expiryText) + 16;
    // The 16 is the 12 wide clock icon plus a gap of 4; the chip's 16 is padding of 8 on each
    // side. The wider of the two sets the column's width.
    const double labelW = 16 + textWidth(labelFont, l10n::LocalizedMessages().expirationTime());
    const double rightW = std::max(chipW, labelW);
    widgets::paintIcon(p, 0xE23E, QRectF(right - labelW, y + 2, 12, 12), withAlpha(c.onSurfaceVariant, 0.7));
    paintText(p, QRectF(right - labelW + 16, y, labelW, 16), l10n::LocalizedMessages().expirationTime(), labelFont,
              c.onSurfaceVariant);
    const QColor chipColor = v.chipWarns ? c.error : c.primary;
    const QRectF chip(right - chipW, y + 20, chipW, 20);
    QPainterPath chipPath;
    chipPath.addRoundedRect(chip, 12, 12);
    p.fillPath(chipPath, withAlpha(chipColor, dark ? 0.15 : 0.1));
    paintText(p, chip, v.expiryText, chipFont, chipColor, Qt::AlignCenter);
    return rightW;
}

void AccountHeaderCard::paintIdentity(QPainter& p, double left, double leftW, double y)
{
    const Theme& theme = Theme::of(this);
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    const AccountHeaderValues& v = values_;
    const QColor tint = withAlpha(c.primary, dark ? 0.15 : 0.1);
    paintCircledIcon(p, {left, y}, 0xE491, 13, 4, c.primary, tint);
    const QFont emailFont = pixelFont(this, 14, QFont::DemiBold);
    const double emailX = left + 21 + 6;
    // Takes off the circle, its gap and 24 for the eye (2 before it, 22 wide). With leftW at 200
    // the e-mail gets at most 149, so a long one cannot push the eye into the expiry column.
    const double emailMax = std::max(0.0, leftW - 21 - 6 - 24);
    const double emailW = std::min(emailMax, textWidth(emailFont, v.email) + 1);
    paintText(p, QRectF(emailX, y, emailW, 21), v.email, emailFont, c.onSurface);
    eyeX_ = int(emailX + emailW + 2);
    // Spans the greatest width and not the current text's, so switching between the masked and the
    // full e-mail also covers the eye's old and new places.
    emailLine_ = QRectF(emailX, y, emailMax + 24, 22).toAlignedRect();
    paintCircledIcon(p, {left + 2, y + 25}, 0xE699, 11, 3, c.primary, tint);
    paintText(p, QRectF(left + 2 + 17 + 5, y + 25, std::max(0.0, leftW - 24), 17), v.planName,
              pixelFont(this, 12, QFont::Medium), c.primary);
}

void AccountHeaderCard::paintTraffic(QPainter& p, const QRectF& box)
{
    const Theme& theme = Theme::of(this);
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    const AccountHeaderValues& v = values_;
    const QColor tint = withAlpha(c.primary, dark ? 0.15 : 0.1);
    const QFont labelFont = pixelFont(this, 11, QFont::Medium);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 12, 12);
    p.fillPath(boxPath, dark ? withAlpha(c.surfaceContainerHighest, 0.4) : withAlpha(c.surfaceContainer, 0.15));
    p.setPen(QPen(c.outlineVariant, 1));
    // Painted after the left column: the outline fills with the brush its
    // circled icons left.
    p.drawPath(boxPath);
    const QColor traffic = trafficColor(v, c);
    double by = box.top() + 4;
    paintCircledIcon(p, {box.left() + 8, by}, 0xE1B5, 14, 4, c.primary, tint);
    paintText(p, QRectF(box.left() + 8 + 22 + 6, by, 120, 22), l10n::LocalizedMessages().alreadyTraffic(),
              pixelFont(this, 12, QFont::Medium), c.onSurfaceVariant);
    const QString figures = account::formatTrafficGb(v.usedTraffic) + QStringLiteral(" / ")
        + account::formatTrafficGb(v.totalTraffic);
    paintText(p, QRectF(box.left() + 120, by, box.width() - 128, 22), figures, pixelFont(this, 12, QFont::DemiBold),
              traffic, Qt::AlignRight | Qt::AlignVCenter);
    by += 22 + 2;
    const QRectF track(box.left() + 8, by, box.width() - 16, 4);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 2, 2);
    p.fillPath(trackPath, dark ? withAlpha(c.surfaceContainerHighest, 0.6) : withAlpha(c.surfaceContainer, 0.4));
    // At zero nothing is drawn. A progress of 0.25 on a 300 wide track fills 75.
    if (v.trafficProgress > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * v.trafficProgress, 4), 2, 2);
        p.fillPath(fill, traffic);
    }
    by += 4;
    // The row takes 5 of gap and 16 of text, the 21 that trafficBoxHeight() adds for it. resetDay
    // must hold a value whenever showsResetRow is set.
    if (v.showsResetRow) {
        by += 5;
        const QColor muted = withAlpha(c.onSurfaceVariant, 0.8);
        widgets::paintIcon(p, 0xE556, QRectF(box.left() + 8, by + 2, 12, 12), muted);
        paintText(p, QRectF(box.left() + 24, by, box.width() - 32, 16),
                  l10n::LocalizedMessages().trafficResetDate(QString::number(*v.resetDay)), labelFont, muted);
    }
}

void AccountHeaderCard::layoutChildren()
{
    const ColorScheme& c = widgets::colorSchemeOf(this);
    const QRectF card = cardRect();
    // Until the first paint has measured the e-mail, the eye waits at a provisional place.
    eye_->move(eyeX_ > 0 ? eyeX_ : int(card.left() + 40), int(card.top() + 6));
    // Repeats the vertical steps of paintEvent() and heightFor(); all three must change together.
    // Without a reset row it is 2.5 + 6 + 42 + 5 + 36 + 5 = 96.5, cut to 96.
    const int top = int(card.top() + 6 + 42 + 5 + trafficBoxHeight(values_) + 5);
    action_->setGeometry(int(card.left() + 12), top, int(card.width() - 24), 34);
    // An offer to buy a plan keeps the normal colours even when the expiry is near or past.
    const bool warn = values_.expiryWarning() && values_.action != AccountAction::buyPlan;
    const QColor accent = warn ? c.error : c.primary;
    action_->setColors(warn ? c.errorContainer : c.primaryContainer,
                       warn ? c.onErrorContainer : c.onPrimaryContainer, accent);
}

}  // namespace corvanta::commerce
