/*
 * Paints box shadows from cached pixmaps. paintShadow makes a key from all that shapes the
 * picture, and on a miss shadowPixmap draws an opaque rounded box, blurs its alpha and tints it;
 * the pixmap is then drawn shifted by its margin. The cache is one table shared by all callers in
 * the process and has no lock, so painting belongs on the GUI thread, as QPixmap expects.
 */
#include "widgets/shadow.h"

#include <cmath>

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace corvanta::widgets {

namespace {

// A box blur run three times approximates a gaussian.
void blurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(std::max(w, h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int n = horizontal ? w : h, m = horizontal ? h : w;
            for (int j = 0; j < m; ++j) {
                // Byte 3 of a pixel is the alpha of Format_ARGB32 on little-endian machines. The
                // colour bytes are left alone, since the caller overwrites them afterwards.
                auto at = [&](int i) -> uchar& {
                    return horizontal ? image.scanLine(j)[i * 4 + 3] : image.scanLine(i)[j * 4 + 3];
                };
                // The line is copied first because the window still needs old values at positions
                // that have already been overwritten.
                for (int i = 0; i < n; ++i)
                    line[i] = at(i);
                int sum = 0;
                const int span = 2 * radius + 1;
                for (int i = -radius; i <= radius; ++i)
                    sum += line[std::clamp(i, 0, n - 1)];
                for (int i = 0; i < n; ++i) {
                    at(i) = static_cast<uchar>(sum / span);
                    sum += line[std::min(i + radius + 1, n - 1)] - line[std::max(i - radius, 0)];
                }
            }
        }
    }
}

QPixmap shadowPixmap(QSize size, double radius, int depth, const QColor& color, double dpr)
{
    const int blur = depth;
    // The margin leaves room for the blur to fade out. At depth 4 and ratio 1 the blur radius is
    // 2, so three passes spread 6 pixels into a margin of 8.
    const int margin = blur * 2;
    QImage image(QSize(size.width() + 2 * margin, size.height() + 2 * margin) * dpr,
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // blur writes to the pixels.
        QPainter p(&image);
        p.scale(dpr, dpr);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        p.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
    }
    blurAlpha(image, static_cast<int>(std::lround(blur * dpr / 2.0)));
    // Colour the alpha mask; the depth sets how dark it is.
    const double strength = std::min(0.32, 0.14 + depth * 0.02) * color.alphaF();
    // At depth 3 with an opaque colour the strength is 0.20, so a mask alpha of 128 becomes 25.
    // From depth 9 on the cap of 0.32 holds.
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            px[x] = qRgba(color.red(), color.green(), color.blue(), static_cast<int>(qAlpha(px[x]) * strength));
    }
    QPixmap pm = QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QHash<QString, QPixmap>& cache()
{
    static QHash<QString, QPixmap> pixmaps;
    return pixmaps;
}

}  // namespace

void paintShadow(QPainter& painter, const QRectF& box, double radius, int depth, const QColor& color)
{
    if (depth <= 0 || box.isEmpty())
        return;
    // The size is rounded to whole pixels, so boxes that differ by a fraction share one pixmap;
    // the position below keeps its fraction.
    const QSize size = box.size().toSize();
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Any new input that changes the picture has to join this key, or a pixmap made for other
    // values would be drawn. The pixel ratio is in it so that screens of different density get
    // their own.
    const QString key = QStringLiteral("%1x%2r%3d%4c%5p%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(depth)
                            .arg(color.rgba())
                            .arg(dpr);
    auto it = cache().find(key);
    if (it == cache().end()) {
        // The table is emptied before the insert, so the iterator drawn from below stays valid.
        // Shadows still in use are simply rebuilt at their next paint.
        if (cache().size() > 256)
            cache().clear();
        it = cache().insert(key, shadowPixmap(size, radius, depth, color, dpr));
    }
    const int margin = depth * 2;
    // For a box at (10, 10) and depth 4 the pixmap goes to (2, 4): 8 back for the margin, then 2
    // down.
    painter.drawPixmap(QPointF(box.left() - margin, box.top() - margin + depth / 2.0), *it);
}

int shadowCacheSize()
{
    return static_cast<int>(cache().size());
}

}  // namespace corvanta::widgets
