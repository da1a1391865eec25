/*
 * Paints a round power button with pulsing rings and glow, and emits tapped for a click on its
 * disc. The animation's value is rounded to whole steps, and a tick asks for a repaint only when
 * the step differs from the painted one. Painting first brings the cached layers up to date, then
 * takes the step's alpha-only frame, tints it with the primary colour and lays the disc on top.
 * The caches live together in layers_, so whatever changes the look must drop them or be among the
 * values ensureLayers compares. Hiding holds the animation and frees the frames.
 */
#include "views/home/connect_power_button.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::views {

using namespace std::chrono_literals;
using widgets::ColorScheme;
using widgets::withAlpha;

namespace {

constexpr core::IconCode startedIcon = 0xE0EE;
constexpr core::IconCode stoppedIcon = 0xE4E3;

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

QPixmap blankPixmap(int side, double dpr)
{
    // A side of 100 at ratio 1.5 gets 150 by 150 device pixels, while painters still draw in
    // coordinates from 0 to 100.
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

// A soft shadow around a disc of diameter d, as a blurred circle of radius
// d/2 + spread (sigma blur/2), kept inside the pixmap. Drawn at full
// strength; the frame sets its opacity.
QPixmap shadowPixmap(int extent, double d, double blur, double spread, const QColor& color, double dpr)
{
    QPixmap pm = blankPixmap(extent, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(extent / 2.0, extent / 2.0);
    const double edge = d / 2.0 + spread;
    // At least 1, so that a blur of 0 does not divide by zero below.
    const double sigma = std::max(1.0, blur / 2.0);
    const double outer = extent / 2.0;
    QRadialGradient g(c, outer);
    constexpr int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        const double r = outer * i / steps;
        // The falloff of a blurred straight edge: near 1 well inside, 0.5 at the edge, near 0
        // outside. With d 100, spread 8 and blur 30 the edge is at 58 and sigma is 15, so a radius
        // of 73 gives about 0.16.
        double a = 0.5 * std::erfc((r - edge) / (sigma * std::sqrt(2.0)));
        a *= std::clamp((outer - r) / (outer * 0.15), 0.0, 1.0);  // nothing left at the rim
        g.setColorAt(double(i) / steps, withAlpha(color, a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, outer, outer);
    return pm;
}

QColor containerTone(const ColorScheme& c, bool dark)
{
    const QColor tone = dark ? c.surfaceContainerHigh : c.surfaceContainerHighest;
    return tone.isValid() ? tone : c.surface;
}

// The premultiplied colour times alpha, divided by 255 and rounded.
std::uint32_t tintPixel(std::uint32_t alpha, QRgb colour)
{
    // Blue and red are multiplied in one word, green and alpha in another, each with eight free
    // bits above it so that products cannot run together. Adding the product's high byte and 128
    // before the shift stands in for the division: 128 times 200 is 25600, plus 100 and 128 is
    // 25828, whose high byte is 100.
    std::uint32_t low = alpha * (colour & 0xff00ff);
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t high = alpha * ((colour >> 8) & 0xff00ff);
    // Masked instead of shifted, as these result bytes already lie in the places of green and
    // alpha.
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

#if defined(__SSE2__)
// Two pixels' channels (16 bits each) times their alphas, as tintPixel.
__m128i tintPair(__m128i alphas, __m128i channels)
{
    // The largest sum, 65025 + 128 + 254 = 65407, still fits an unsigned 16-bit lane, so nothing
    // wraps.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(alphas, channels), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

// A row of the frame in its colour: done 30 times a second, so eight pixels
// at a time where the processor allows.
void tintRow(const uchar* alpha, QRgb* out, int n, QRgb colour)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The colour's four bytes widened to 16 bits, twice over: one set for each pixel of a pair.
    const __m128i channels = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    for (; i + 8 <= n; i += 8) {
        // Reads exactly eight bytes, so with the loop's bound nothing past the row's end is
        // touched.
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)), zero);
        const __m128i first = _mm_unpacklo_epi16(a, a);  // a0 a0 a1 a1 a2 a2 a3 a3
        const __m128i second = _mm_unpackhi_epi16(a, a);
        // Doubling once more gives each alpha four lanes, one per channel of its pixel: here a0
        // four times, then a1 four times.
        const __m128i p01 = tintPair(_mm_unpacklo_epi32(first, first), channels);
        const __m128i p23 = tintPair(_mm_unpackhi_epi32(first, first), channels);
        const __m128i p45 = tintPair(_mm_unpacklo_epi32(second, second), channels);
        const __m128i p67 = tintPair(_mm_unpackhi_epi32(second, second), channels);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(p01, p23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_packus_epi16(p45, p67));
    }
#endif
    // Takes what the blocks of eight leave, or the whole row without SSE2. Of 150 pixels, 144 go
    // in blocks and 6 come here.
    for (; i < n; ++i)
        out[i] = tintPixel(alpha[i], colour);
}

}  // namespace

ConnectPowerButton::ConnectPowerButton(int size, int iconSize, bool isStart, QWidget* parent)
    : QWidget(parent), size_(size), iconSize_(iconSize), isStart_(isStart),
      controller_(new widgets::AnimationController(2000ms, this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    controller_->setHeld(true);  // until shown
    // A step is 1/30 s: more frames would only wake the process.
    controller_->setFrameRate(stepsPerSecond);
    connect(controller_, &widgets::AnimationController::valueChanged, this, &ConnectPowerButton::onTick);
    if (isStart_)
        controller_->repeatReverse();
}

void ConnectPowerButton::setSizes(int size, int iconSize)
{
    if (size == size_ && iconSize == iconSize_)
        return;
    size_ = size;
    iconSize_ = iconSize;
    // Dropped by hand because ensureLayers does not compare the icon size: a change of the icon
    // alone would keep the old disc.
    layers_ = {};
    updateGeometry();
    update();
}

void ConnectPowerButton::setStart(bool isStart)
{
    if (isStart == isStart_)
        return;
    isStart_ = isStart;
    if (isStart_) {
        controller_->repeatReverse();
    } else {
        controller_->stop();
        controller_->reset();
    }
    // These frames carry the scale and glow of the state just left. The disc and the glow are
    // rebuilt at the next paint, when ensureLayers finds the start flag changed.
    layers_.pulse.clear();
    layers_.tinted = QImage();
    update();
}

int ConnectPowerButton::step() const
{
    // A leg of 2000 ms has 60 steps: a value of 0.5 is step 30 and 1.0 is step 60. The way back
    // passes the same steps, so it reuses the frames of the way out.
    constexpr double stepsPerLeg = 2.0 * stepsPerSecond;
    return static_cast<int>(std::lround(controller_->value() * stepsPerLeg));
}

double ConnectPowerButton::eased(int step)
{
    // Worked out from the step, not from the exact value, so a cached frame does not depend on the
    // moment it was first drawn.
    return widgets::curves::easeInOut(step / (2.0 * stepsPerSecond));
}

void ConnectPowerButton::onTick()
{
    if (step() == paintedStep_)
        return;
    underlay_.ownChange();
    update();
}

double ConnectPowerButton::pulseScale() const
{
    return scaleAt(step());
}

double ConnectPowerButton::glowOpacity() const
{
    return glowAt(step());
}

double ConnectPowerButton::scaleAt(int step) const
{
    const double t = eased(step);
    // pulseFrame divides by the same 1.15 to fit the outer ring in the box; change the two
    // together.
    return isStart_ ? lerp(1.0, 1.15, t) : lerp(1.0, 1.08, t);
}

double ConnectPowerButton::glowAt(int step) const
{
    const double t = eased(step);
    const bool dark = widgets::Theme::of(this).dark();
    // With t at 0.5 a started button glows at 0.5 on a light theme and at 0.3 on a dark one.
    if (isStart_)
        return lerp(0.3, 0.7, t) * (dark ? 0.6 : 1.0);
    return lerp(0.15, 0.35, t) * (dark ? 0.5 : 1.0);
}

QSize ConnectPowerButton::sizeHint() const
{
    // The layers, the frames and the painting each work out this same extent, and their positions
    // fit only while they agree.
    const int extent = size_ + 2 * ringRoom;
    return {extent, extent};
}

void ConnectPowerButton::ensureLayers()
{
    const widgets::Theme& theme = widgets::Theme::of(this);
    const ColorScheme& c = theme.colors;
    const double dpr = devicePixelRatioF();
    const bool dark = theme.dark();
    // Compared at every paint, which is also how a new pixel ratio is noticed, for instance after
    // a move to another screen.
    if (layers_.size == size_ && layers_.dpr == dpr && layers_.key == c.primary.rgba() && layers_.dark == dark
        && layers_.start == isStart_ && !layers_.disc.isNull())
        return;
    Layers l;
    l.size = size_;
    l.dpr = dpr;
    l.key = c.primary.rgba();
    l.dark = dark;
    l.start = isStart_;
    const int extent = size_ + 2 * ringRoom;
    const double d = size_;

    // The glow: primary, its strength set per frame.
    const double blur = isStart_ ? (dark ? 24 : 30) : (dark ? 20 : 24);
    const double spread = isStart_ ? (dark ? 5 : 8) : (dark ? 4 : 6);
    // Only the alpha of this pixmap counts in the end, because pulseFrame draws it into an
    // alpha-only image.
    l.glow = shadowPixmap(extent, d, blur, spread, c.primary, dpr);

    l.disc = blankPixmap(extent, dpr);
    QPainter p(&l.disc);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(extent / 2.0, extent / 2.0);
    const QRectF box(centre.x() - d / 2, centre.y() - d / 2, d, d);
    if (!isStart_) {
        // The neutral shadow under the muted disc.
        const QColor shade = c.shadow.isValid() ? c.shadow : QColor(Qt::black);
        p.drawPixmap(QPointF(0, 2), shadowPixmap(extent, d, 16, 2, withAlpha(shade, dark ? 0.35 : 0.12), dpr));
    }
    QLinearGradient g(box.topLeft(), box.bottomRight());
    if (isStart_) {
        g.setColorAt(0, withAlpha(c.primary, dark ? 0.75 : 1.0));
        g.setColorAt(1, withAlpha(c.primary, dark ? 0.65 : 0.85));
    } else {
        const QColor tone = containerTone(c, dark);
        // Opaque under the translucent stops, so the rings do not show through.
        p.setPen(Qt::NoPen);
        p.setBrush(c.surface);
        p.drawEllipse(box);
        g.setColorAt(0, withAlpha(tone, 0.85));
        g.setColorAt(0.5, withAlpha(tone, 0.7225));
        g.setColorAt(1, withAlpha(tone, 0.782));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(box);
    const QRectF iconBox(centre.x() - iconSize_ / 2.0, centre.y() - iconSize_ / 2.0, iconSize_, iconSize_);
    widgets::paintIcon(p, isStart_ ? startedIcon : stoppedIcon, iconBox,
                       isStart_ ? c.onPrimary : withAlpha(c.primary, 0.7));
    // The painter must let go of the pixmap before it is cropped and replaced, or moved into
    // layers_.
    p.end();
    if (isStart_) {
        // No shadow here: only the disc is painted over each step.
        const QRect px = QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect().adjusted(-1, -1, 1, 1);
        // The extra pixel on each side keeps the anti-aliased edge, and the intersection keeps the
        // crop inside the pixmap. At ratio 1, a disc of 100 starting at 20 gives a crop from 19
        // that is 102 wide.
        l.disc = l.disc.copy(px & QRect(QPoint(), l.disc.size()));
        l.disc.setDevicePixelRatio(dpr);
        // Where the crop sits in the full extent, in logical units. A stopped button keeps the
        // full pixmap and the default point.
        l.discAt = QPointF(std::max(px.left(), 0), std::max(px.top(), 0)) / dpr;
    }
    // Replacing the whole set also drops the frames and the hovered and pressed discs made for the
    // old look.
    layers_ = std::move(l);
}

const QImage& ConnectPowerButton::pulseFrame(int step)
{
    // One slot for each of steps 0 to 60. Once the size is right this changes nothing, so frames
    // already drawn stay. ensureLayers must have run before, as the drawing needs its pixel ratio
    // and glow.
    layers_.pulse.resize(2 * stepsPerSecond + 1);
    QImage& frame = layers_.pulse[std::size_t(step)];
    if (!frame.isNull())
        return frame;
    const int extent = size_ + 2 * ringRoom;
    // The top half: the rings and the glow are circles about the centre,
    // so the bottom half is its rows in reverse.
    const QSize full = QSize(extent, extent) * layers_.dpr;
    // Rounded up so that an odd height keeps its middle row: 151 rows store 76, 150 store 75. One
    // byte a pixel is enough, since the colour is added later.
    frame = QImage(full.width(), (full.height() + 1) / 2, QImage::Format_Alpha8);
    frame.setDevicePixelRatio(layers_.dpr);
    // A new QImage holds undefined pixels until it is filled.
    frame.fill(0);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = scaleAt(step);
    const double glow = glowAt(step);
    const bool dark = layers_.dark;
    const QPointF centre(extent / 2.0, extent / 2.0);
    // At the pulse's widest (1.15) the outer ring just fills the box.
    const double outer = (extent / 1.15 - 2) * scale / 2;
    // The inner ring's diameter lies midway between the disc's and the outer ring's. With size 100
    // and extent 184 the diameters are 158 and 129, so the radii at scale 1 are 79 and 64.5.
    const double inner = (size_ + extent / 1.15 - 2) / 2 * scale / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The rings overlap, so their strengths add up towards the centre. On a light theme with glow
    // at 0.5 the outer ring gives 0.075, and the inner one raises that to about 0.19 before the
    // glow is drawn.
    p.setOpacity(glow * (dark ? 0.25 : 0.15));
    p.drawEllipse(centre, outer, outer);
    p.setOpacity(glow * (dark ? 0.35 : 0.25));
    p.drawEllipse(centre, inner, inner);
    p.setOpacity(glow);
    p.drawPixmap(0, 0, layers_.glow);
    return frame;
}

const QImage& ConnectPowerButton::tintedFrame(int step)
{
    const QImage& half = pulseFrame(step);
    QImage& out = layers_.tinted;
    const int extent = size_ + 2 * ringRoom;
    const QSize full = QSize(extent, extent) * layers_.dpr;
    // One buffer serves every step. It needs no clearing, because the two loops below write all
    // its rows.
    if (out.size() != full) {
        out = QImage(full, QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(layers_.dpr);
    }
    // The key is a plain colour, while the buffer's format and tintPixel expect a premultiplied
    // one.
    const QRgb colour = qPremultiply(layers_.key);
    const int h = full.height();
    for (int y = 0; y < half.height(); ++y)
        tintRow(half.constScanLine(y), reinterpret_cast<QRgb*>(out.scanLine(y)), half.width(), colour);
    // Mirrors the rows already tinted. With a height of 151, row 76 copies row 74 and row 150
    // copies row 0.
    for (int y = half.height(); y < h; ++y)
        std::memcpy(out.scanLine(y), out.constScanLine(h - 1 - y), std::size_t(out.bytesPerLine()));
    return out;
}

qsizetype ConnectPowerButton::frameBytes() const
{
    // Counts the images only, not the glow and disc pixmaps. Steps not drawn yet are null images
    // and add 0.
    qsizetype bytes = layers_.tinted.sizeInBytes();
    for (const QImage& frame : layers_.pulse)
        bytes += frame.sizeInBytes();
    return bytes;
}

void ConnectPowerButton::paintEvent(QPaintEvent*)
{
    if (!underlay_.beginPaint())
        return;
    // Noted before drawing and used for the frame itself, so onTick compares with the step on
    // screen even if the value moves on.
    paintedStep_ = step();
    ensureLayers();
    QPainter p(this);
    // With this attribute Qt does not erase the background, so the button has to fill its whole
    // area itself.
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        p.drawPixmap(0, 0, underlay_.pixmap());
    const double extent = size_ + 2.0 * ringRoom;
    // Centres the drawing when the widget is larger than the extent; onDisc measures from the same
    // centre.
    const QPointF origin((width() - extent) / 2.0, (height() - extent) / 2.0);
    p.drawImage(origin, tintedFrame(paintedStep_));
    p.drawPixmap(origin + layers_.discAt, discInState());
}

const QPixmap& ConnectPowerButton::discInState()
{
    if (!hovered_ && !pressed_)
        return layers_.disc;
    // Made once: a state layer filled each step costs a large anti-aliased
    // fill per frame, for the same pixels.
    QPixmap& disc = pressed_ ? layers_.pressedDisc : layers_.hoveredDisc;
    // Pressed wins when both flags are set. The copy is kept in layers_ and goes when the layers
    // are rebuilt.
    if (disc.isNull()) {
        disc = layers_.disc.copy();
        disc.setDevicePixelRatio(layers_.dpr);
        const ColorScheme& c = widgets::Theme::of(this).colors;
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(isStart_ ? c.onPrimary : c.primary,
                             pressed_ ? widgets::stateLayer::pressed : widgets::stateLayer::hover));
        const double extent = size_ + 2.0 * ringRoom;
        // A started button's pixmap is cropped, so the centre is moved by the crop's offset;
        // otherwise the state layer would sit beside the disc.
        p.drawEllipse(QPointF(extent / 2.0, extent / 2.0) - layers_.discAt, size_ / 2.0, size_ / 2.0);
    }
    return disc;
}

bool ConnectPowerButton::onDisc(QPointF pos) const
{
    const QPointF d = pos - QPointF(width() / 2.0, height() / 2.0);
    // The rings do not count. With size 100, a point 30 across and 40 down from the centre is
    // exactly 50 away and still hits; 40 and 40 is about 56.6 and misses.
    return std::hypot(d.x(), d.y()) <= size_ / 2.0;
}

void ConnectPowerButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onDisc(event->position())) {
        pressed_ = true;
        update();
    }
}

void ConnectPowerButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the flag is cleared. Both the press and the release must be on the disc,
    // so dragging off it before letting go cancels the tap.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && onDisc(event->position());
    pressed_ = false;
    update();
    // Sent last, with the press already over, so a slot may change the button, for example through
    // setStart.
    if (tap)
        emit tapped();
}

void ConnectPowerButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void ConnectPowerButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void ConnectPowerButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Nothing is dropped here: the paint that follows compares the theme's values and rebuilds the
    // layers if they differ.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void ConnectPowerButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    controller_->setHeld(false);
}

void ConnectPowerButton::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    controller_->setHeld(true);
    // The frames come back as shown; the memory is not held meanwhile.
    layers_.pulse.clear();
    layers_.tinted = QImage();
    underlay_.release();
}

}  // namespace corvanta::views
