/*
 * Paints a round button in layers: container, outline, hover or press layer, then the icon. The
 * style supplies kind and sizes, while colours are read from the theme at paint time. The busy
 * state comes from the base class, whose spinner then takes the icon's place.
 */
#include "widgets/icon_button.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/progress.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

IconButton::IconButton(core::IconCode icon, IconButtonStyle style, QWidget* parent)
    : BusyButton(parent), icon_(icon), style_(style)
{
    setFixedSize(style.size, style.size);
}

void IconButton::setIconCode(core::IconCode icon)
{
    icon_ = icon;
    update();
}

void IconButton::setIconButtonStyle(const IconButtonStyle& style)
{
    style_ = style;
    setFixedSize(style.size, style.size);
    // A change of kind or colour alone does not resize the button, so the repaint is asked for
    // here.
    update();
}

void IconButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::of(this).colors;
    // A transparent background stands for no container; the alpha tests below rely on it.
    QColor fg = c.onSurfaceVariant, bg = Qt::transparent;
    switch (style_.kind) {
    case IconButtonKind::filled:
        fg = c.onPrimary, bg = c.primary;
        break;
    case IconButtonKind::tonal:
        fg = c.onSecondaryContainer, bg = c.secondaryContainer;
        break;
    case IconButtonKind::outlined:
    case IconButtonKind::standard:
        break;
    }
    if (style_.foreground.isValid())
        fg = style_.foreground;
    // Comes after the style's own foreground so that a disabled button looks disabled whatever
    // colour it was given.
    if (!isEnabled()) {
        fg = withAlpha(c.onSurface, stateLayer::disabledContent);
        if (bg.alpha() > 0)
            bg = withAlpha(c.onSurface, stateLayer::disabledContainer);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is 1 px wide and centred on the path; half a pixel of inset keeps it inside the
    // widget. A 40 px button gets a circle from 0.5 to 39.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addEllipse(box);
    if (bg.alpha() > 0)
        p.fillPath(path, bg);
    if (style_.kind == IconButtonKind::outlined)
        p.setPen(QPen(c.outline, 1)), p.drawPath(path);
    if (isEnabled() && !isBusy())
        paintStateLayer(p, path, fg, underMouse(), isDown());
    if (isBusy()) {
        spinner()->setColor(fg);
        return;
    }
    const double s = style_.iconSize;
    paintIcon(p, icon_, QRectF((width() - s) / 2, (height() - s) / 2, s, s), fg);
}

}  // namespace corvanta::widgets
