/*
 * Draws a delay as a rounded, tinted box with text in one of three colours. A provider bound to
 * the widget feeds setDelay(), which keeps the value, sets the visibility and asks for a new
 * layout and painting. Size, text and painting all start from that value and treat a missing, zero
 * or negative one as nothing to show.
 */
#include "views/proxies/delay_badge.h"

#include <QPainter>
#include <QPainterPath>

#include "storage/proxy_state.h"
#include "widgets/theme.h"

namespace corvanta::views {

QColor delayColor(int delay)
{
    if (delay < 100)
        return QColor(0x4C, 0xAF, 0x50);
    if (delay < 200)
        return QColor(0xFF, 0x98, 0x00);
    return QColor(0xF4, 0x43, 0x36);
}

DelayBadge::DelayBadge(base::rx::Container& container, const QString& proxyName,
                       const std::optional<QString>& testUrl, bool compact, QWidget* parent)
    : QWidget(parent), compact_(compact)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    container.bind(this, storage::getDelayProvider({proxyName, testUrl}),
                   [this](const std::optional<int>& d) { setDelay(d); });
}

void DelayBadge::setDelay(std::optional<int> delay)
{
    delay_ = delay;
    setVisible(delay_ && *delay_ > 0);
    // The width follows the text: going from "99ms" to "100ms" needs a wider badge, and under the
    // Fixed policy that comes only from a new size hint.
    updateGeometry();
    update();
}

QString DelayBadge::text() const
{
    return delay_ && *delay_ > 0 ? QStringLiteral("%1ms").arg(*delay_) : QString();
}

QSize DelayBadge::sizeHint() const
{
    if (!delay_ || *delay_ <= 0)
        return {0, 0};
    // Must stay the same font as in paintEvent(), or the text no longer fits the measured width.
    QFont f = font();
    f.setPixelSize(compact_ ? 10 : 11);
    f.setWeight(QFont::DemiBold);
    // Padding 6 each side, 6 of margin on the right.
    return {QFontMetrics(f).horizontalAdvance(text()) + 12 + 6, compact_ ? 20 : 22};
}

void DelayBadge::paintEvent(QPaintEvent*)
{
    if (!delay_ || *delay_ <= 0)
        return;
    const QColor c = delayColor(*delay_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves out the right margin and insets by half the 0.5 pen, so the outline is not cut: at
    // width 60 it runs from 0.25 to 53.75.
    const QRectF box(0.25, 0.25, width() - 6 - 0.5, height() - 0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    QColor fill = c;
    fill.setAlphaF(0.12);
    QColor border = c;
    border.setAlphaF(0.30);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 0.5));
    p.drawPath(path);
    QFont f = font();
    f.setPixelSize(compact_ ? 10 : 11);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, text());
}

}  // namespace corvanta::views
