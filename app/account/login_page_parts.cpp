/*
 * Paints the login page's small widgets: the glass box, the retry pill, the mode dot and the
 * colour circle. Qt clips painting to a widget's own rectangle, so the box and the circle are
 * drawn smaller than the widget to leave room for their shadows. The setters store a value and
 * schedule a repaint. Theme colours used in painting are looked up in paintEvent(), so a repaint
 * picks up the current theme.
 */
#include "account/login_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "widgets/progress.h"
#include "widgets/shadow.h"

namespace corvanta::account {

using widgets::Theme;
using widgets::withAlpha;

GlassBox::GlassBox(QWidget* child, QWidget* parent, QColor fill) : QWidget(parent), fill_(fill)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(glassShadowRoom, glassShadowRoom, glassShadowRoom, glassShadowRoom);
    layout->addWidget(child);
}

void GlassBox::setFill(QColor fill)
{
    fill_ = fill;
    update();
}

void GlassBox::setOnPanel(bool onPanel)
{
    onPanel_ = onPanel;
    update();
}

void GlassBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fill reaches 2 pixels past the child on each side. A 40-pixel child makes a 52-pixel
    // widget with a 44-pixel box, leaving 4 pixels around it for the shadow.
    const int inset = glassShadowRoom - 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    widgets::paintShadow(p, box.translated(0, 2), 12, 4, withAlpha(Qt::black, 0.1));
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    QColor fill = fill_;
    if (onPanel_) {
        const Theme& t = Theme::of(this);
        // A theme without a valid raised container colour falls back to a faint tint of its text
        // colour.
        fill = t.colors.surfaceContainerHigh.isValid() ? t.colors.surfaceContainerHigh
                                                       : withAlpha(t.colors.onSurface, 0.08);
    }
    p.fillPath(path, fill);
}

RetryPill::RetryPill(QLabel* text, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new widgets::CircularProgress({16, 2, Qt::white}, this));
    row->addWidget(text);
}

void RetryPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    widgets::paintShadow(p, QRectF(rect()).adjusted(2, 2, -2, 0), 12, 4, withAlpha(Qt::black, 0.1));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, withAlpha(Theme::of(this).colors.primary, 0.9));
}

ModeDot::ModeDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(10, 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModeDot::setColor(QColor c)
{
    color_ = c;
    update();
}

void ModeDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color_);
    p.setPen(QPen(Qt::white, 1));
    // Half a pixel is taken off each side because the 1-pixel pen is centred on the outline;
    // otherwise the white ring would be cut at the edges.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

ColorCircle::ColorCircle(QColor color, int size, QWidget* parent) : QAbstractButton(parent), color_(color)
{
    // The extra 8 pixels are shadow room. With size 32 the widget is 40 square, and paintEvent()
    // leaves 4 at each side, 2 above and 6 below, where the shadow falls.
    setFixedSize(size + 8, size + 8);
    setCursor(Qt::PointingHandCursor);
}

void ColorCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(4, 2, -4, -6);
    widgets::paintShadow(p, circle.translated(0, 2), circle.width() / 2, 4, withAlpha(color_, 0.4));
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(circle);
}

void setLoginLabelStyle(QLabel* label, const widgets::TextStyle& style, QColor color)
{
    label->setFont(style.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

}  // namespace corvanta::account
