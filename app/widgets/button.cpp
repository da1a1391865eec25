/*
 * Works out a button's colours from its style and the theme, measures the button and paints it.
 * sizeHint and paintEvent both measure the label with labelFont and add the icon's room, so a
 * change to one usually needs the other changed too. Chips and the colour scheme tile also draw
 * their hover layer with paintStateLayer.
 */
#include "widgets/button.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/shadow.h"

namespace corvanta::widgets {

std::pair<QColor, QColor> buttonColors(const ButtonStyle& s, const ColorScheme& c, bool enabled)
{
    QColor fg, bg;
    switch (s.kind) {
    case ButtonKind::filled:
        fg = c.onPrimary, bg = c.primary;
        break;
    case ButtonKind::tonal:
        fg = c.onSecondaryContainer, bg = c.secondaryContainer;
        break;
    case ButtonKind::elevated:
        fg = c.primary, bg = c.surfaceContainerLow;
        break;
    case ButtonKind::outlined:
    case ButtonKind::text:
        fg = c.primary, bg = Qt::transparent;
        break;
    }
    if (s.foreground.isValid())
        fg = s.foreground;
    if (s.background.isValid())
        bg = s.background;
    // The disabled colours replace even a custom foreground. The background turns grey only if it
    // has some alpha, so outlined and text buttons stay unfilled.
    if (!enabled) {
        fg = withAlpha(c.onSurface, stateLayer::disabledContent);
        if (bg.alpha() > 0)
            bg = withAlpha(c.onSurface, stateLayer::disabledContainer);
    }
    return {fg, bg};
}

void paintStateLayer(QPainter& p, const QPainterPath& path, const QColor& color, bool hovered, bool pressed)
{
    // Pressed wins over hovered; the two layers are not added up.
    const double opacity = pressed ? stateLayer::pressed : hovered ? stateLayer::hover : 0.0;
    if (opacity > 0)
        p.fillPath(path, withAlpha(color, opacity));
}

Button::Button(const l10n::Text& text, ButtonStyle style, QWidget* parent) : BusyButton(parent), style_(style)
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Button::setText(const l10n::Text& text)
{
    // The qualified name is needed because the member setText hides the free function.
    widgets::setText(static_cast<QAbstractButton*>(this), text);
}

void Button::setButtonStyle(const ButtonStyle& style)
{
    style_ = style;
    updateGeometry();
    update();
}

void Button::setIconCode(std::optional<core::IconCode> icon)
{
    icon_ = icon;
    updateGeometry();
    update();
}

QFont Button::labelFont() const
{
    return style_.label ? style_.label->font() : Theme::of(this).text.labelLarge.font();
}

QSize Button::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    double w = fm.horizontalAdvance(text()) + 2 * style_.horizontalPadding;
    // Except for the text kind, an icon takes 8 off the padding. At the defaults it adds 18 + 8 -
    // 8 = 18, so the padding totals 40 rather than 48.
    if (icon_)
        w += style_.iconSize + style_.iconGap - (style_.kind == ButtonKind::text ? 0 : 8);
    return {static_cast<int>(std::ceil(w)), style_.height};
}

void Button::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::of(this);
    const ColorScheme& c = theme.colors;
    const auto [fg, bg] = buttonColors(style_, c, isEnabled());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Caps the radius at a half circle: a button 40 high has a box 39 high, so r is at most 19.5.
    const double r = std::min(style_.radius, box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    if (style_.kind == ButtonKind::elevated && isEnabled())
        paintShadow(p, box, r, elevation::level1, c.shadow);
    if (bg.alpha() > 0)
        p.fillPath(path, bg);
    if (style_.kind == ButtonKind::outlined) {
        p.setPen(QPen(isEnabled() ? c.outline : withAlpha(c.onSurface, stateLayer::disabledContainer), 1));
        p.drawPath(path);
    }
    if (isEnabled() && !isBusy())
        paintStateLayer(p, path, fg, underMouse(), isDown());
    // Qt sets this attribute on the window when focus moves by keyboard, so clicking with the
    // mouse alone brings up no ring.
    if (hasFocus() && isEnabled() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        p.setPen(QPen(c.secondary, 2)), p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r - 1, r - 1);
    // Label and icon are skipped; the spinner is a child widget that paints itself, and here it
    // only takes on the current foreground.
    if (isBusy()) {
        spinner()->setColor(fg);
        return;
    }
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const double textW = fm.horizontalAdvance(text());
    const double iconW = icon_ ? style_.iconSize + style_.iconGap : 0;
    // Centres icon, gap and label as one group: 116 wide with a label of 50 and an icon part of
    // 26, x starts at 20.
    double x = (width() - textW - iconW) / 2;
    if (icon_) {
        paintIcon(p, *icon_, QRectF(x, (height() - style_.iconSize) / 2.0, style_.iconSize, style_.iconSize), fg);
        x += iconW;
    }
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace corvanta::widgets
