/*
 * Turns a text into a grid of dark and light modules and paints it as sharp squares. Setting the
 * text encodes it and builds a small image with one pixel per module; new colours rebuild only
 * that image, and a new size or border leaves both alone. Painting scales the image up, or draws
 * an icon over a message while there is no grid. The setters can be called in any order.
 */
#include "commerce/qr_code_view.h"

#include <cmath>

#include <QPainter>
#include <qrencode.h>

#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

namespace {

constexpr int errorIconSize = 48;
constexpr int errorGap = 8;

// ARGB32 stores each pixel as a QRgb, so whole pixels can be written straight into a scan line.
QImage moduleImage(const QrMatrix& matrix, const QColor& foreground, const QColor& background)
{
    QImage image(matrix.size, matrix.size, QImage::Format_ARGB32);
    const QRgb dark = foreground.rgba(), light = background.rgba();
    for (int y = 0; y < matrix.size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < matrix.size; ++x)
            row[x] = matrix.at(x, y) ? dark : light;
    }
    return image;
}

}  // namespace

std::optional<QrMatrix> encodeQrCode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest version that holds the bytes, and the final 1
    // keeps letter case.
    QRcode* code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return std::nullopt;
    QrMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(static_cast<std::size_t>(code->width) * code->width);
    // Bit 0 of each byte is the module's colour; the others are libqrencode's own.
    for (std::size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

QrCodeView::QrCodeView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(drawnSize_, drawnSize_);
}

void QrCodeView::setText(const QString& text)
{
    // The flag lets the first call through even for an empty text, which equals the initial text_.
    // A text that failed is remembered too, so it is not encoded again.
    if (encoded_ && text == text_)
        return;
    text_ = text;
    encoded_ = true;
    matrix_ = encodeQrCode(text);
    modules_ = matrix_ ? moduleImage(*matrix_, foreground_, background_) : QImage();
    update();
}

void QrCodeView::setDrawnSize(int size)
{
    drawnSize_ = std::max(0, size);
    setFixedSize(drawnSize_, drawnSize_);
    update();
}

void QrCodeView::setQuietZone(int padding)
{
    quietZone_ = std::max(0, padding);
    update();
}

void QrCodeView::setColors(const QColor& foreground, const QColor& background)
{
    if (foreground == foreground_ && background == background_)
        return;
    foreground_ = foreground;
    background_ = background;
    if (matrix_)
        modules_ = moduleImage(*matrix_, foreground_, background_);
    update();
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (matrix_)
        paintCode(painter);
    else
        paintError(painter);
}

void QrCodeView::paintCode(QPainter& painter)
{
    // In device pixels, so every module is a whole number of them.
    const double dpr = painter.deviceTransform().m11() > 0 ? painter.deviceTransform().m11() : 1.0;
    // At a ratio of 1.25, a side of 200 and a border of 10 become 250 and 13. A 25-module code
    // then gets modules of (250 - 26) / 25 = 8 pixels, is 200 wide and starts 25 in: what the
    // division leaves over widens the border.
    const int side = static_cast<int>(std::lround(drawnSize_ * dpr));
    const int quiet = static_cast<int>(std::lround(quietZone_ * dpr));
    const QPoint box(static_cast<int>(std::lround((width() - drawnSize_) / 2.0 * dpr)),
        static_cast<int>(std::lround((height() - drawnSize_) / 2.0 * dpr)));
    const int modules = matrix_->size;
    const int module = std::max(1, (side - 2 * quiet) / modules);
    const int code = module * modules;
    const QPoint origin = box + QPoint((side - code) / 2, (side - code) / 2);

    painter.save();
    // Cancels the device scale on top of the current transform, so the whole-number rectangles
    // below land on device pixels.
    painter.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr), true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(QRect(box, QSize(side, side)), background_);
    painter.drawImage(QRect(origin, QSize(code, code)), modules_);
    painter.restore();
}

void QrCodeView::paintError(QPainter& painter)
{
    const widgets::Theme& theme = widgets::Theme::of(this);
    const QColor color = theme.colors.error;
    const QFont font = theme.text.bodyMedium.font();
    const QString message = l10n::LocalizedMessages().qrCodeGenerationFailed();
    // Measured with the flags used for drawing, so the wrapped height matches and icon, gap and
    // text are centred as one block.
    const QRect textBounds
        = QFontMetrics(font).boundingRect(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::TextWordWrap, message);
    const int total = errorIconSize + errorGap + textBounds.height();
    const int top = (height() - total) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    widgets::paintIcon(
        painter, errorIcon, QRectF((width() - errorIconSize) / 2.0, top, errorIconSize, errorIconSize), color);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, top + errorIconSize + errorGap, width(), textBounds.height()),
        Qt::AlignHCenter | Qt::TextWordWrap, message);
}

}  // namespace corvanta::commerce
