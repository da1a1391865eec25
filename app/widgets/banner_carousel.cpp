/*
 * Lays the banners out as one endless row and paints the one or two tiles in view at a fractional
 * position. current_ is the wrapped target, and position() blends from slideFrom_ to it by the
 * progress of slide_. The timed advance and a settling swipe both go through slideTo(), while a
 * live swipe holds slide_ at its start and moves slideFrom_ itself. The timer stops on a press or
 * swipe and starts afresh afterwards. Animation and image changes only ask for a repaint, which
 * reads that shared state.
 */
#include "widgets/banner_carousel.h"

#include <cmath>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "base/log.h"
#include "l10n/localized_messages.h"
#include "platform/url_opener.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/curves.h"
#include "widgets/page_swipe.h"
#include "widgets/remote_image.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

constexpr Cubic slideCurve{0.4, 0, 0.2, 1};
constexpr double tileRadius = 12;
constexpr int tileShadowBlur = 8;
// Room inside the clip for the tile's shadow.
constexpr double tileInset = 4;
constexpr double dotGap = 4;  // margin on each side of a dot
constexpr double dotLarge = 10, dotSmall = 8;
constexpr double dotsBottom = 12;
constexpr int dotShadowBlur = 4;
constexpr int tapSlop = 8;
constexpr auto linkMessageTime = std::chrono::milliseconds(4000);

}  // namespace

int BannerCarousel::heightFor(int screenWidth)
{
    return screenWidth < 400 ? 130 : 180;
}

// slide_ starts at 1.0, a finished slide, so position() gives current_ until something moves. The
// controllers and swipe_ are created with this widget as parent.
BannerCarousel::BannerCarousel(std::vector<BannerItem> items, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      swipe_(new PageSwipe(this)),
      slide_(new AnimationController(slideDuration, this, 1.0))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(slide_, &AnimationController::valueChanged, this, [this] { update(); });
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // The first dot starts fully grown to match current_ = 0; slideTo() then shrinks the old
        // dot and grows the new one.
        auto* dot = new AnimationController(dotDuration, this, i == 0 ? 1.0 : 0.0);
        connect(dot, &AnimationController::valueChanged, this, [this] { update(); });
        dots_.push_back(dot);
        // The pixel size wanted is passed later, by requestImages(), when the widget is shown or
        // resized.
        auto image = remoteImageLoader().load(items_[i].image);
        connect(image.get(), &RemoteImage::changed, this, [this] { update(); });
        images_.push_back(std::move(image));
    }
    connect(swipe_, &PageSwipe::began, this, [this] {
        timer_.cancel();
        // Read before the reset, because position() depends on slide_: a swipe that catches a
        // slide halfway picks the row up where it stands. With slide_ back at its start,
        // position() gives slideFrom_ itself.
        swipeFrom_ = position();
        slide_->stop();
        slide_->reset();
        slideFrom_ = swipeFrom_;
    });
    connect(swipe_, &PageSwipe::moved, this, &BannerCarousel::followSwipe);
    connect(swipe_, &PageSwipe::ended, this, &BannerCarousel::settleSwipe);
    followScreenWidth();
    startTimer();
}

BannerCarousel::~BannerCarousel()
{
    // The timer's callback holds a bare this, so it must not fire once the widget is gone.
    timer_.cancel();
}

double BannerCarousel::dotSide(int i) const
{
    return dotSmall + (dotLarge - dotSmall) * dots_.at(std::size_t(i))->value();
}

QSize BannerCarousel::sizeHint() const
{
    // A 690:300 shape, multiplied before dividing to keep the integer result close: height 180
    // gives 414, 130 gives 299.
    return {height_ * 690 / 300, height_};
}

QSize BannerCarousel::minimumSizeHint() const
{
    return {0, height_};
}

void BannerCarousel::startTimer()
{
    // Cancelling first keeps a single timer and gives a full interval after a press or swipe.
    timer_.cancel();
    if (!isLooping())
        return;
    timer_ = base::scheduler().periodic(advanceInterval, [this] { advance(); });
}

void BannerCarousel::advance()
{
    // Nobody sees it: hidden, or the render pause is on.
    if (pressed_ || isSwiping() || !isLooping() || !isVisible() || AnimationController::allPaused())
        return;
    slideTo(current_ + 1, slideDuration);
}

double BannerCarousel::position() const
{
    if (slide_->value() >= 1.0)
        return current_;
    return slideFrom_ + (current_ - slideFrom_) * slideCurve(slide_->value());
}

bool BannerCarousel::isSwiping() const { return swipe_->isActive(); }

// Needs at least one banner, since the modulo divides by their number; the callers check
// isLooping() first.
void BannerCarousel::slideTo(int target, std::chrono::milliseconds duration)
{
    const int n = int(items_.size());
    // In C++ -1 % 3 is -1, so n is added to reach 2. Going on from the last of three, target 3
    // gives next 0 and slideFrom_ 2 - 3 = -1: the row runs on from -1 to 0 instead of back from 2.
    const int next = ((target % n) + n) % n;
    // The same picture, counted from the wrapped index.
    slideFrom_ = position() - (target - next);
    if (next != current_) {
        dots_[std::size_t(current_)]->reverse();
        dots_[std::size_t(next)]->forward();
    }
    const bool changed = next != current_;
    // position() reads current_, so slideFrom_ has to be worked out before this changes.
    current_ = next;
    slide_->stop();
    slide_->setDuration(duration);
    slide_->reset();
    slide_->forward();
    if (changed)
        emit currentIndexChanged(current_);
    update();
}

void BannerCarousel::followSwipe(double offset)
{
    // One banner stays put: there is nothing beside it.
    if (!isLooping())
        return;
    // Dragging right lowers the position: 200 pixels in a carousel 400 wide take off half a
    // banner. The offset is applied to where the swipe began, not to the last step. The max avoids
    // dividing by a zero width.
    slideFrom_ = swipeFrom_ - offset / std::max(1, width());
    slide_->reset();
    update();
}

void BannerCarousel::settleSwipe()
{
    pressed_ = false;
    // From 1.6 the row goes on to 2, from 1.4 back to 1. With three banners -0.6 rounds to -1,
    // which slideTo() turns into a slide from 2.4 to 2.
    if (isLooping())
        slideTo(int(std::lround(slideFrom_)), settleDuration);
    startTimer();
}

// The height follows the width of the window, which stands for the screen.
void BannerCarousel::followScreenWidth()
{
    QWidget* top = window();
    // The carousel may have moved to another window, so the filter moves from the old one to the
    // new.
    if (top != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        if (top != this)
            top->installEventFilter(this);
    }
    const int h = heightFor(top == this ? width() : top->width());
    if (h != height_) {
        height_ = h;
        updateGeometry();
    }
    // Outside the test above, because height_ starts at 180: a first result of 180 is no change
    // but still has to be fixed.
    setFixedHeight(height_);
}

bool BannerCarousel::eventFilter(QObject* watched, QEvent* event)
{
    // The window's resize is only observed and still reaches the window.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize)
        followScreenWidth();
    return QWidget::eventFilter(watched, event);
}

void BannerCarousel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    holdAnimations(false);
    // The widget may have been placed in another window since it was built, so the height and
    // image size are worked out again.
    followScreenWidth();
    requestImages();
}

void BannerCarousel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    holdAnimations(true);
}

void BannerCarousel::holdAnimations(bool held)
{
    slide_->setHeld(held);
    for (AnimationController* dot : dots_)
        dot->setHeld(held);
}

void BannerCarousel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    requestImages();
}

void BannerCarousel::requestImages()
{
    // In device pixels: a tile of 392 by 172 at a ratio of 2 asks for 784 by 344.
    const QSize box = (tileRect(0).size() * devicePixelRatioF()).toSize();
    for (const auto& image : images_)
        image->request(box);
}

QRectF BannerCarousel::tileRect(double x) const
{
    // Leaves 4 at each side, 2 above and 6 below, so a carousel of 400 by 180 has a tile of 392 by
    // 172.
    return QRectF(x, 0, width(), height()).adjusted(tileInset, tileInset / 2, -tileInset, -tileInset * 1.5);
}

void BannerCarousel::paintTile(QPainter& p, int index, double x)
{
    const Theme& t = Theme::of(this);
    const QRectF box = tileRect(x);
    // Painted before the clip is set, which would cut off everything outside the tile.
    paintShadow(p, box, tileRadius, tileShadowBlur, withAlpha(Qt::black, t.dark() ? 0.3 : 0.1));
    QPainterPath clip;
    clip.addRoundedRect(box, tileRadius, tileRadius);
    p.save();
    p.setClipPath(clip);
    // Loading and failure show the plain tile.
    p.fillPath(clip, t.colors.surfaceContainerHighest);
    const RemoteImage& image = *images_[std::size_t(index)];
    if (image.isLoaded())
        p.drawImage(box, image.image());
    p.restore();
}

void BannerCarousel::paintDots(QPainter& p)
{
    const Theme& t = Theme::of(this);
    // Summed from the present sizes so the row stays centred while dots animate. Three dots at
    // rest take 10 + 8 + 8 plus 3 * 8 of margins, 50 in all.
    double rowWidth = 0;
    for (std::size_t i = 0; i < dots_.size(); ++i)
        rowWidth += dotSide(int(i)) + 2 * dotGap;
    double x = (width() - rowWidth) / 2;
    const double centreY = height() - dotsBottom - dotLarge / 2;
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        const double v = dots_[i]->value();
        const double side = dotSide(int(i));
        const QRectF dot(x + dotGap, centreY - side / 2, side, side);
        paintShadow(p, dot, side / 2, dotShadowBlur, withAlpha(Qt::black, 0.2));
        const QColor rest = withAlpha(Qt::white, 0.7);
        QColor fill;
        // Each channel runs from 70% white at 0 to the theme's primary at 1, in step with the
        // dot's size.
        fill.setRgbF(rest.redF() + (t.colors.primary.redF() - rest.redF()) * v,
                     rest.greenF() + (t.colors.primary.greenF() - rest.greenF()) * v,
                     rest.blueF() + (t.colors.primary.blueF() - rest.blueF()) * v,
                     rest.alphaF() + (t.colors.primary.alphaF() - rest.alphaF()) * v);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(dot);
        x += side + 2 * dotGap;
    }
}

void BannerCarousel::paintEvent(QPaintEvent*)
{
    if (items_.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    const int n = int(items_.size());
    const double at = position();
    // floor, not truncation, keeps shift positive below 0. With three banners at -0.25, first is
    // -1 and index 2: the last tile is drawn three quarters out to the left and tile 0 enters from
    // the right.
    const double first = std::floor(at);
    const double shift = (at - first) * width();
    const int index = ((int(first) % n) + n) % n;
    paintTile(p, index, -shift);
    // On a whole position one tile fills the view, so its neighbour is left out.
    if (shift > 0)
        paintTile(p, (index + 1) % n, width() - shift);
    if (showsDots())
        paintDots(p);
}

void BannerCarousel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressPos_ = event->position().toPoint();
    timer_.cancel();
}

void BannerCarousel::mouseReleaseEvent(QMouseEvent* event)
{
    // settleSwipe() clears pressed_, so a release that comes after it ends here and opens no link.
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    startTimer();
    const QPoint at = event->position().toPoint();
    // The distance is the sum of both axes: 3 across and 4 down is a tap, 5 and 4 is not.
    const bool tap = rect().contains(at) && (at - pressPos_).manhattanLength() <= tapSlop;
    if (!tap || items_.empty())
        return;
    // current_ is the target from the start of a slide, so a tap in mid-slide opens the arriving
    // banner's link.
    const QString link = items_[std::size_t(current_)].link;
    if (!link.isEmpty())
        openCarouselLink(this, link);
}

bool openCarouselLink(QWidget* context, const QString& link)
{
    const l10n::LocalizedMessages msgs;
    // Strict parsing makes a malformed link an invalid URL instead of repairing it.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    // A link from the panel: only web addresses reach the browser.
    if (!platform::UrlOpener::isAllowed(url)) {
        // The message leaves the link itself out of the log.
        base::appLog(QStringLiteral("carousel link refused: not http or https"), base::LogLevel::warning);
        showSnackBar(context, msgs.unableToOpenLink(), linkMessageTime);
        return false;
    }
    // This runs inside a mouse event handler, and Qt does not support exceptions passing through
    // its event loop.
    try {
        if (platform::urlOpener().openUrl(url))
            return true;
        showSnackBar(context, msgs.unableToOpenLink(), linkMessageTime);
    } catch (const std::exception& e) {
        showSnackBar(context, msgs.unableToOpenLink() + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                     linkMessageTime);
    }
    return false;
}

}  // namespace corvanta::widgets
