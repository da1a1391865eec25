/*
 * Sizes and paints the pictures of a text document, keeping one remote image per source in
 * images_. Layout calls intrinsicSize(), which starts or renews the load through imageFor();
 * painting calls drawObject(), which only looks images up and draws nothing for a source not laid
 * out before. With notice_ set, a picture fills the width, and a progress ring or a failure row
 * takes its place until it is there; otherwise only loaded pictures take up space. When an image
 * changes, watchSpin() starts or stops the repaint timer and onChange_ is called. Both methods
 * must use the same gaps and paddings, since one draws into the box the other measured.
 */
#include "commerce/rich_text/rich_text_images.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <QTextFormat>
#include <QWidget>

#include "widgets/icons.h"
#include "widgets/remote_image.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

namespace {

using widgets::RemoteImage;
using widgets::Theme;
using widgets::withAlpha;

constexpr double outerGap = 8;        // above and below the element
constexpr double imageRadius = 8;
constexpr double ringPadding = 32;
constexpr double ringDiameter = 40;
constexpr double ringStroke = 4;
constexpr double failurePadding = 16;
constexpr double failureIcon = 24;
constexpr double failureGap = 8;
constexpr double failureFontSize = 12;
constexpr char32_t brokenImage = 0xE110;
constexpr auto spinStep = std::chrono::milliseconds(33);
constexpr double spinPeriodMs = 1400;

// The trimmed name is the key in images_, so layout and painting must both get it here.
QString sourceOf(const QTextFormat& format)
{
    return format.toImageFormat().name().trimmed();
}

QString altFailureText(const QTextFormat& format)
{
    return imageFailureText(format.property(QTextFormat::ImageAltText).toString());
}

// Used for measuring and for painting; with different fonts the text would wrap differently from
// the space reserved.
QFont failureFont()
{
    QFont f;
    f.setPixelSize(int(failureFontSize));
    return f;
}

// The text's box inside the failure row, wrapping at most at maxWidth.
QSizeF failureTextBox(const QString& text, double maxWidth)
{
    const QFontMetricsF m(failureFont());
    // A narrow panel can leave no room or less than none, so the width is at least 1. The huge
    // height leaves the number of lines open.
    return m.boundingRect(QRectF(0, 0, std::max(1.0, maxWidth), 1e6), Qt::TextWordWrap, text).size();
}

double availableWidth(const QTextDocument* doc)
{
    const double w = doc->textWidth();
    // textWidth() is not positive when the document has no set width; -1 passes that on. A width
    // of 400 with a margin of 4 leaves 392.
    return w > 0 ? w - 2 * doc->documentMargin() : -1;
}

}  // namespace

QString imageFailureText(const QString& alt)
{
    QString text = QStringLiteral("图片加载失败");
    if (!alt.isEmpty())
        text += QStringLiteral(": ") + alt;
    return text;
}

PanelImageHandler::PanelImageHandler(QWidget* view, bool notice, std::function<void()> onChange)
    : view_(view), notice_(notice), onChange_(std::move(onChange))
{
}

PanelImageHandler::~PanelImageHandler()
{
    spin_.cancel();
}

int PanelImageHandler::loadingCount() const
{
    int n = 0;
    for (const auto& [src, image] : images_)
        n += image->isLoading() ? 1 : 0;
    return n;
}

// Null for a source that was never laid out; asking does not start a load.
const widgets::RemoteImage* PanelImageHandler::imageAt(const QString& src) const
{
    auto found = images_.find(src);
    return found == images_.end() ? nullptr : found->second.get();
}

RemoteImage* PanelImageHandler::imageFor(const QString& src, double width)
{
    const double dpr = view_ ? view_->devicePixelRatioF() : 1.0;
    // In device pixels: 400 wide at a ratio of 1.5 asks for 600 by 1800. Without a known width,
    // 2048 is used.
    const int side = width > 0 ? int(std::ceil(width * dpr)) : 2048;
    auto found = images_.find(src);
    if (found != images_.end()) {
        // The width or the pixel ratio may have changed since the first request, so the size is
        // passed again.
        found->second->request({side, side * 3});
        return found->second.get();
    }
    auto image = widgets::remoteImageLoader().load(src, {side, side * 3});
    // With this as context, the connection ends when the handler is destroyed.
    connect(image.get(), &RemoteImage::changed, this, [this] {
        watchSpin();
        if (onChange_)
            onChange_();
    });
    // Taken before the move below, which leaves image empty; the map is the owner from then on.
    RemoteImage* raw = image.get();
    images_.emplace(src, std::move(image));
    // The new image may already be loading, so the ring must not wait for its first change.
    watchSpin();
    return raw;
}

// An indeterminate ring turns while a picture of unknown length loads.
void PanelImageHandler::watchSpin()
{
    bool spinning = false;
    for (const auto& [src, image] : images_)
        spinning = spinning || (image->isLoading() && !image->loadedFraction());
    // Only notices show a ring. When the timer already matches what is needed it is left running
    // or stopped, so this can be called after any change.
    if (!notice_ || spinning == spin_.isActive())
        return;
    spin_.cancel();
    if (spinning) {
        QPointer<QWidget> view = view_;
        // One timer serves all pictures. It only repaints the view, without a new layout, and its
        // callback holds a guarded view pointer instead of the handler.
        spin_ = base::scheduler().periodic(spinStep, [view] {
            if (view)
                view->update();
        });
    }
}

QSizeF PanelImageHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    const QString src = sourceOf(format);
    if (src.isEmpty())
        return {0, 0};
    const double width = availableWidth(doc);
    const RemoteImage& image = *imageFor(src, width);
    if (!notice_) {
        // No space is taken while loading or after a failure.
        if (!image.isLoaded() || image.image().isNull())
            return {0, 0};
        // The source's own size is preferred to that of the decoded image, which is used when the
        // former is unknown.
        QSizeF natural = image.sourceSize().isValid() ? QSizeF(image.sourceSize()) : QSizeF(image.image().size());
        if (width > 0 && natural.width() > width)
            natural = natural.scaled(width, 1e9, Qt::KeepAspectRatio);
        return natural;
    }
    const double w = width > 0 ? width : 320;
    if (image.isLoaded()) {
        const QSizeF source = image.image().size();
        // Scaled up or down to the full width: 800 by 600 at 400 wide gives 300, plus 16 for the
        // gaps. An image without width gets height 0 instead of a division by zero.
        const double h = source.width() > 0 ? w * source.height() / source.width() : 0;
        return {w, h + 2 * outerGap};
    }
    // 40 for the ring, 64 for padding and 16 for the gaps make 120.
    if (image.isLoading())
        return {w, ringDiameter + 2 * ringPadding + 2 * outerGap};
    const double textRoom = w - 2 * failurePadding - failureIcon - failureGap;
    const QSizeF text = failureTextBox(altFailureText(format), textRoom);
    // Rounded up so that drawObject() has at least the measured width and the text does not wrap
    // onto one more line.
    const double rowWidth = failureIcon + failureGap + std::ceil(text.width());
    const double rowHeight = std::max(failureIcon, std::ceil(text.height()));
    // Text 100 wide and 15 high gives 164 by 72: the icon's 24 sets the row height, and the row is
    // never wider than the panel.
    return {std::min(w, rowWidth + 2 * failurePadding), rowHeight + 2 * failurePadding + 2 * outerGap};
}

void PanelImageHandler::drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const QString src = sourceOf(format);
    auto found = images_.find(src);
    if (src.isEmpty() || found == images_.end())
        return;
    const RemoteImage& image = *found->second;
    const Theme& t = Theme::of(view_);
    // The document goes on painting with this painter, so every way out below restores it.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!notice_) {
        if (image.isLoaded())
            p->drawImage(rect, image.image());
        p->restore();
        return;
    }
    // Takes off the gaps that intrinsicSize() added above and below.
    const QRectF box = rect.adjusted(0, outerGap, 0, -outerGap);
    if (image.isLoaded()) {
        QPainterPath clip;
        clip.addRoundedRect(box, imageRadius, imageRadius);
        p->setClipPath(clip);
        p->drawImage(box, image.image());
        // The rounded clip would cut into the outline drawn next.
        p->setClipping(false);
        p->setPen(QPen(withAlpha(t.colors.outlineVariant, 0.3), 1));
        p->setBrush(Qt::NoBrush);
        // Half a pixel inwards keeps the 1-pixel line within the box.
        p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), imageRadius, imageRadius);
    } else if (image.isLoading()) {
        const QRectF ring(box.center().x() - ringDiameter / 2, box.center().y() - ringDiameter / 2, ringDiameter,
                          ringDiameter);
        // The pen is centred on the arc, so moving in by half the stroke keeps the ring within its
        // 40 pixels.
        const QRectF arc = ring.adjusted(ringStroke / 2, ringStroke / 2, -ringStroke / 2, -ringStroke / 2);
        QPen pen(t.colors.primary, ringStroke);
        pen.setCapStyle(Qt::RoundCap);
        p->setPen(pen);
        if (auto fraction = image.loadedFraction()) {
            // Angles are in sixteenths of a degree, and negative ones run clockwise from the top:
            // a quarter loaded is -1440.
            p->drawArc(arc, 90 * 16, -int(std::round(*fraction * 360 * 16)));
        } else {
            // The angle comes from the clock, not from a count of frames, so late repaints do not
            // slow the ring. 700 ms into a turn the arc starts at the bottom.
            const double phase = std::fmod(double(base::scheduler().nowMs()), spinPeriodMs) / spinPeriodMs;
            p->drawArc(arc, int(std::round((90 - phase * 360) * 16)), -270 * 16);
        }
    } else {
        p->fillRect(box, withAlpha(t.colors.errorContainer, 0.3));
        const QRectF inner = box.adjusted(failurePadding, failurePadding, -failurePadding, -failurePadding);
        const QRectF icon(inner.left(), inner.top(), failureIcon, failureIcon);
        widgets::paintIcon(*p, brokenImage, icon, t.colors.error);
        const QRectF text(icon.right() + failureGap, inner.top(), inner.right() - icon.right() - failureGap,
                          inner.height());
        p->setFont(failureFont());
        p->setPen(t.colors.onErrorContainer);
        const QSizeF size = failureTextBox(altFailureText(format), text.width());
        // Centred on the icon's line when it fits on one.
        const double top = size.height() < failureIcon ? inner.top() + (failureIcon - size.height()) / 2 : inner.top();
        // The extra pixel of height keeps rounding from clipping the last line.
        p->drawText(QRectF(text.left(), top, text.width(), size.height() + 1), Qt::TextWordWrap,
                    altFailureText(format));
    }
    p->restore();
}

}  // namespace corvanta::commerce
