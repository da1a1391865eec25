/*
 * Draws the text, icon circle, frame, bar and button with QPainter, and resolves fonts and colours
 * through the Theme of the widget being drawn. Colours travel as functions of a theme: role() and
 * fixedColor() make them, the widgets store them and call them with the current theme. Size hints
 * measure with the same cardFont() the painting uses, so layout and drawing agree. In CardButton,
 * contentBox() is the shared geometry for the painted icon and label and for the spinner, a child
 * widget, while mouse events drive an animation controller that is handed in.
 */
#include "views/home/subscription_card_parts.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/curves.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/one_line.h"
#include "widgets/progress.h"
#include "widgets/shadow.h"

namespace corvanta::views {

using widgets::Theme;
using widgets::withAlpha;

ThemeColor role(QColor widgets::ColorScheme::*member, double opacity)
{
    // Captures which member to read, not its colour, so the lookup happens in whatever theme is
    // passed at the call.
    return [member, opacity](const Theme& t) { return withAlpha(t.colors.*member, opacity); };
}

ThemeColor fixedColor(QColor color)
{
    return [color](const Theme&) { return color; };
}

QFont cardFont(const QWidget* widget, double size, QFont::Weight weight, double letterSpacing)
{
    const widgets::TextStyle style{size, size * 1.4, weight, letterSpacing};
    return style.scaled(Theme::of(widget).textScale).font();
}

// ---- text ----

CardText::CardText(const l10n::Text& text, double size, QFont::Weight weight, ThemeColor color, QWidget* parent)
    : QWidget(parent), size_(size), weight_(weight), color_(std::move(color))
{
    // The height is held to the size hint; the width may shrink, down to the zero of
    // minimumSizeHint().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void CardText::setText(const l10n::Text& text)
{
    // Shown at once, then registered under the key "text" with a reader and a writer for text_,
    // through which a new language's text arrives.
    showText(text);
    widgets::followText(
        this, "text", text, [this] { return text_; }, [this](const QString& next) { showText(next); });
}

void CardText::showText(const QString& text)
{
    text_ = text;
    // The size hint is measured from the text, so the layout must ask again; update() alone would
    // repaint in the old width.
    updateGeometry();
    update();
}

void CardText::setColor(ThemeColor color)
{
    color_ = std::move(color);
    update();
}

void CardText::setLetterSpacing(double spacing)
{
    letterSpacing_ = spacing;
    updateGeometry();
    update();
}

void CardText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QFont CardText::font() const
{
    return cardFont(this, size_, weight_, letterSpacing_);
}

QSize CardText::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The advance is rounded up and one pixel added: 57.2 gives 59, so a label at its hinted width
    // is not elided over a fraction.
    return QSize(int(std::ceil(fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height())));
}

QSize CardText::minimumSizeHint() const
{
    // Elided rather than pushing the row wider.
    return QSize(0, sizeHint().height());
}

void CardText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font();
    p.setFont(f);
    p.setPen(color_(Theme::of(this)));
    const QFontMetricsF fm(f);
    // Only the painted copy is elided; text_ stays whole, for text() and the size hint.
    p.drawText(rect(), int(alignment_), fm.elidedText(widgets::oneLine(text_), Qt::ElideRight, width()));
}

// ---- icon badge ----

IconBadge::IconBadge(core::IconCode icon, int iconSize, int padding, ThemeColor iconColor, ThemeColor tint,
                     QWidget* parent)
    : QWidget(parent), icon_(icon), iconSize_(iconSize), padding_(padding), iconColor_(std::move(iconColor)),
      tint_(std::move(tint))
{
    setFixedSize(sizeHint());
}

QSize IconBadge::sizeHint() const
{
    // Padding counts on both sides: a 20 px icon with padding 8 makes a 36 px circle.
    const int side = iconSize_ + 2 * padding_;
    return {side, side};
}

void IconBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(tint_(t));
    p.drawEllipse(QRectF(rect()));
    widgets::paintIcon(p, icon_, QRectF(padding_, padding_, iconSize_, iconSize_), iconColor_(t));
}

// ---- frame ----

CardFrameStyle CardFrameStyle::card()
{
    CardFrameStyle s;
    s.background = role(&widgets::ColorScheme::surface);
    // The opacity is picked inside the function, so a switch between light and dark changes it at
    // the next paint.
    s.border = [](const Theme& t) { return withAlpha(t.colors.outlineVariant, t.dark() ? 0.25 : 0.4); };
    s.shadow = [](const Theme& t) { return withAlpha(t.colors.shadow, t.dark() ? 0.3 : 0.12); };
    return s;
}

CardFrame::CardFrame(CardFrameStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style))
{
    // Children are laid out inside the visible box: with the default padding, 6 for the shadow
    // plus 16 gives 22 on each side.
    const int m = shadowMargin + style_.padding;
    setContentsMargins(m, m, m, m);
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::of(this);
    // A widget cannot paint outside its own rectangle, so the box is drawn smaller to leave the
    // shadow its margin.
    const QRectF box = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    if (style_.shadow)
        widgets::paintShadow(p, box, style_.radius, style_.shadowDepth, style_.shadow(t));
    QPainterPath path;
    // Half a pixel inwards, so that the 1 px border, centred on the path, covers whole pixels.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
    // Shadow and border may be left empty, but background must be set: calling an empty
    // std::function throws.
    p.fillPath(path, style_.background(t));
    if (style_.border) {
        p.setPen(QPen(style_.border(t), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

// ---- bar ----

CardBar::CardBar(double value, ThemeColor fill, QWidget* parent)
    : QWidget(parent), value_(std::clamp(value, 0.0, 1.0)), fill_(std::move(fill))
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(t.colors.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    if (value_ <= 0)
        return;
    p.setBrush(fill_(t));
    // At least 4 px, twice the corner radius, so a tiny share still shows: 0.01 of 200 px would be
    // 2 and is drawn as 4.
    p.drawRoundedRect(QRectF(0, 0, std::max(4.0, width() * value_), height()), 2, 2);
}

// ---- button ----

CardButton::CardButton(const l10n::Text& text, std::optional<core::IconCode> icon, CardButtonStyle style,
                       QWidget* parent)
    : QAbstractButton(parent), icon_(icon), style_(std::move(style))
{
    widgets::setText(static_cast<QAbstractButton*>(this), text);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, so the handlers below need no update() for the hover
    // layer.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardButton::setIconCode(std::optional<core::IconCode> icon)
{
    icon_ = icon;
    update();
}

void CardButton::setSpinner(bool on, int spinnerSize)
{
    spinnerSize_ = spinnerSize;
    if (on && !spinner_) {
        widgets::CircularProgressStyle s;
        s.diameter = spinnerSize;
        s.stroke = 2;
        s.color = style_.foreground(Theme::of(this));
        spinner_ = new widgets::CircularProgress(s, this);
        // A child created after its parent was shown stays hidden until shown itself.
        spinner_->show();
        placeSpinner();
    } else if (!on && spinner_) {
        delete spinner_;
        spinner_ = nullptr;
    }
    update();
}

void CardButton::setScaleController(widgets::AnimationController* controller, double minScale)
{
    // Kept without ownership: the controller must outlive the button.
    scale_ = controller;
    minScale_ = minScale;
    connect(controller, &widgets::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

double CardButton::currentScale() const
{
    if (!scale_)
        return 1.0;
    // With minScale 0.9, an eased value of 0 gives 1.0, 0.5 gives 0.95 and 1 gives 0.9.
    return 1.0 - (1.0 - minScale_) * widgets::curves::easeInOut(scale_->value());
}

QSize CardButton::sizeHint() const
{
    const QFontMetricsF fm(cardFont(this, style_.labelSize, style_.labelWeight));
    const int h = int(std::ceil(std::max<double>(fm.height(), style_.iconSize))) + 2 * style_.verticalPadding;
    const int w = int(std::ceil(fm.horizontalAdvance(text()))) + style_.iconSize + 8 + 48;
    return {w, h};
}

QSize CardButton::minimumSizeHint() const
{
    return {style_.iconSize + 32, sizeHint().height()};
}

// The icon and label, centred together.
QRectF CardButton::contentBox() const
{
    const QFontMetricsF fm(cardFont(this, style_.labelSize, style_.labelWeight));
    // In a 300 px button with an 18 px icon and a 90 px label, lead is 26, the label fits the 242
    // px left, and the box is 116 wide starting at 92. In a narrow button the label gives way
    // first, down to zero.
    const double lead = (icon_ || spinner_) ? (spinner_ ? spinnerSize_ : style_.iconSize) + 8 : 0;
    const double textWidth = std::min(fm.horizontalAdvance(text()), std::max(0.0, width() - 32 - lead));
    const double w = lead + textWidth;
    return QRectF((width() - w) / 2, 0, w, height());
}

void CardButton::placeSpinner()
{
    if (!spinner_)
        return;
    const QRectF box = contentBox();
    spinner_->move(int(box.left()), (height() - spinnerSize_) / 2);
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& t = Theme::of(this);
    const double s = currentScale();
    // Moving the origin to the centre and back makes the button shrink towards its middle, not its
    // top left corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(s, s);
    p.translate(-width() / 2.0, -height() / 2.0);

    QColor bg = style_.background(t);
    QColor fg = style_.foreground(t);
    if (!isEnabled()) {
        bg = withAlpha(bg, 0.6);
        fg = withAlpha(fg, 0.8);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), style_.radius, style_.radius);
    p.fillPath(path, bg);
    if (isEnabled())
        widgets::paintStateLayer(p, path, fg, hovered_, isDown());

    const QRectF box = contentBox();
    double x = box.left();
    if (spinner_) {
        // Only the space is skipped here, since the spinner paints itself.
        x += spinnerSize_ + 8;
    } else if (icon_) {
        widgets::paintIcon(p, *icon_, QRectF(x, (height() - style_.iconSize) / 2.0, style_.iconSize, style_.iconSize),
                           fg);
        x += style_.iconSize + 8;
    }
    const QFont f = cardFont(this, style_.labelSize, style_.labelWeight);
    p.setFont(f);
    p.setPen(fg);
    const QFontMetricsF fm(f);
    const QRectF label(x, 0, box.right() - x + 1, height());
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text(), Qt::ElideRight, label.width()));
}

void CardButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The centred box moves with the width, so the spinner has to follow.
    placeSpinner();
}

void CardButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    if (scale_ && isEnabled())
        scale_->forward();
    QAbstractButton::enterEvent(event);
}

void CardButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    // Not tied to isEnabled(): a button disabled under the pointer still returns to full size.
    if (scale_)
        scale_->reverse();
    QAbstractButton::leaveEvent(event);
}

void CardButton::mousePressEvent(QMouseEvent* event)
{
    if (scale_ && isEnabled())
        scale_->forward();
    QAbstractButton::mousePressEvent(event);
}

void CardButton::mouseReleaseEvent(QMouseEvent* event)
{
    // While the pointer is still over the button it stays shrunk, and leaveEvent() undoes it.
    if (scale_ && !hovered_)
        scale_->reverse();
    // The base class emits clicked() from here, and a slot may rebuild the card, so the button's
    // own work is done before.
    QAbstractButton::mouseReleaseEvent(event);
}

}  // namespace corvanta::views
