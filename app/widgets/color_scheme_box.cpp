/*
 * Paints a square tile for picking a colour scheme from two sources: the tile, its border and
 * hover layer use the current theme, while the disc and check mark use the previewed scheme. The
 * setters store a value and refresh the widget. A click does not select the tile; the owner has to
 * call setSelected.
 */
#include "widgets/color_scheme_box.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

ColorSchemeBox::ColorSchemeBox(const storage::ColorScheme& preview, bool selected, QWidget* parent, int side)
    : QAbstractButton(parent), preview_(preview), selected_(selected), side_(side)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(side, side);
}

storage::ColorScheme ColorSchemeBox::schemeFor(std::uint32_t seed, core::Brightness brightness,
                                               core::DynamicSchemeVariant variant)
{
    return storage::generateColorScheme(seed, brightness, variant);
}

void ColorSchemeBox::setPreview(const storage::ColorScheme& preview)
{
    preview_ = preview;
    update();
}

void ColorSchemeBox::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void ColorSchemeBox::setSide(int side)
{
    side_ = side;
    // The fixed size binds the layout and side_ feeds sizeHint, so both change together.
    setFixedSize(side, side);
}

bool ColorSchemeBox::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

void ColorSchemeBox::paintEvent(QPaintEvent*)
{
    const ColorScheme& theme = Theme::of(this).colors;
    const storage::ColorScheme& s = preview_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the selection border, whose 2 wide pen reaches 1 beyond its path.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = radius::medium;
    QPainterPath tile;
    tile.addRoundedRect(box, r, r);
    p.fillPath(tile, theme.surfaceContainer);
    if (selected_) {
        p.setPen(QPen(theme.primary, 2));
        p.drawPath(tile);
    }
    paintStateLayer(p, tile, theme.onSurface, underMouse(), isDown());

    // The disc: primary above, secondary below left, tertiary below right.
    const double d = box.width() * 0.62;
    const QRectF disc(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    // Drops the border pen that a selected tile leaves set, which would outline each slice.
    p.setPen(Qt::NoPen);
    p.setBrush(s.primary);
    // drawPie counts sixteenths of a degree anticlockwise from three o'clock: 0 to 180 is the
    // upper half, 180 to 270 lower left, 270 to 360 lower right.
    p.drawPie(disc, 0, 180 * 16);
    p.setBrush(s.tertiary);
    p.drawPie(disc, 270 * 16, 90 * 16);
    p.setBrush(s.secondary);
    p.drawPie(disc, 180 * 16, 90 * 16);
    if (selected_) {
        // In a tile of 72 the box is 70, the disc 43.4 and this circle about 20, with the icon
        // about 14.
        const double c = d * 0.46;
        const QRectF mark(box.center().x() - c / 2, box.center().y() - c / 2, c, c);
        p.setBrush(s.primaryContainer);
        p.drawEllipse(mark);
        paintIcon(p, 0xE156, mark.adjusted(c * 0.15, c * 0.15, -c * 0.15, -c * 0.15), s.onPrimaryContainer);
    }
}

}  // namespace corvanta::widgets
