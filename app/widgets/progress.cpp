/*
 * Draws a ring and a bar that show either a known fraction or, without a value, an endless
 * animation. Each widget owns one controller, whose value changes trigger repaints and which
 * loop() restarts on completion. Setting a value, showing and hiding decide whether the controller
 * runs; painting only reads its current value. When there is no value and the controller stands
 * still, a fixed shape is drawn instead.
 */
#include "widgets/progress.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

using namespace std::chrono_literals;

namespace {
// One full turn of the indeterminate ring, and one sweep of the bar.
constexpr auto turnDuration = 1400ms;
constexpr auto sweepDuration = 1800ms;

// Restarts a controller each time it completes, unless animations jump to
// their end (screenshots then show one still frame).
void loop(AnimationController* c)
{
    // c is also the context object, so the connection ends with the controller. Without the
    // jumpToEnd() check, a controller that completes at once would keep restarting itself.
    QObject::connect(c, &AnimationController::statusChanged, c, [c](AnimationStatus s) {
        if (s == AnimationStatus::completed && !AnimationController::jumpToEnd()) {
            c->reset();
            c->forward();
        }
    });
}
}  // namespace

CircularProgress::CircularProgress(CircularProgressStyle style, QWidget* parent)
    : QWidget(parent), style_(style), turn_(new AnimationController(turnDuration, this))
{
    setFixedSize(style.diameter, style.diameter);
    // Clicks go through to whatever lies beneath the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    loop(turn_);
    connect(turn_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void CircularProgress::setValue(std::optional<double> value)
{
    value_ = value;
    spin();
    update();
}

void CircularProgress::setColor(const QColor& color)
{
    style_.color = color;
    update();
}

// A ring that is already turning is left alone, so setting no value again does not throw it back
// to the start. With animations jumping to their end neither branch applies, and the ring stays
// still.
void CircularProgress::spin()
{
    if (!value_ && isVisible() && !turn_->isAnimating() && !AnimationController::jumpToEnd()) {
        turn_->reset();
        turn_->forward();
    } else if (value_ || !isVisible()) {
        turn_->stop();
    }
}

void CircularProgress::showEvent(QShowEvent*)
{
    // A ring given no value while hidden starts here, since spin() refuses to run it until it is
    // visible.
    spin();
}

void CircularProgress::hideEvent(QHideEvent*)
{
    turn_->stop();
}

void CircularProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = style_.color.isValid() ? style_.color : Theme::of(this).colors.primary;
    // A pen is centred on its path, so half the stroke would fall outside the box; the further
    // half pixel leaves room for the smoothed edge.
    const double inset = style_.stroke / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(color, style_.stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    if (value_) {
        p.setPen(QPen(withAlpha(color, 0.2), style_.stroke));
        p.drawEllipse(box);
        p.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 90 and sweeping negative fills clockwise from the top: 0.25 gives -1440, a quarter
        // ending at three o'clock.
        p.drawArc(box, 90 * 16, -static_cast<int>(std::clamp(*value_, 0.0, 1.0) * 360 * 16));
        return;
    }
    // The arc grows and shrinks while the whole ring turns; standing still
    // (animations jumped to their end) it shows three quarters.
    const double t = turn_->isAnimating() ? turn_->value() : 0.5;
    const double sweep = 30 + 240 * std::sin(t * M_PI);
    // The start makes two whole turns per run and the sweep goes from 30 to 270 and back to 30, so
    // the last frame matches the first and the restart does not show. At t = 0.5 the start is
    // again at the top.
    const double start = 90 - t * 720;
    p.drawArc(box, static_cast<int>(start * 16), -static_cast<int>(sweep * 16));
}

LinearProgress::LinearProgress(QWidget* parent, LinearProgressStyle style)
    : QWidget(parent), style_(style), sweep_(new AnimationController(sweepDuration, this))
{
    setFixedHeight(style.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    loop(sweep_);
    connect(sweep_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void LinearProgress::setValue(std::optional<double> value)
{
    value_ = value;
    run();
    update();
}

// Follows the same rules as CircularProgress::spin(): start only when visible, without a value and
// not yet running; stop on a value or when hidden.
void LinearProgress::run()
{
    if (!value_ && isVisible() && !sweep_->isAnimating() && !AnimationController::jumpToEnd()) {
        sweep_->reset();
        sweep_->forward();
    } else if (value_ || !isVisible()) {
        sweep_->stop();
    }
}

void LinearProgress::showEvent(QShowEvent*)
{
    run();
}

void LinearProgress::hideEvent(QHideEvent*)
{
    sweep_->stop();
}

void LinearProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = Theme::of(this).colors;
    const QColor bar = style_.color.isValid() ? style_.color : c.primary;
    // A tint of the bar, so the track shows on any container.
    const QColor track = style_.trackColor.isValid() ? style_.trackColor : withAlpha(bar, 0.22);
    // Half the height as radius gives the track and the bar fully round ends.
    const double r = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(rect(), r, r);
    p.setBrush(bar);
    const double w = width();
    if (value_) {
        p.drawRoundedRect(QRectF(0, 0, w * std::clamp(*value_, 0.0, 1.0), height()), r, r);
        return;
    }
    // A segment runs across, its head faster than its tail.
    if (!sweep_->isAnimating()) {
        // The still form covers 20 to 60 percent of the width, so it cannot be taken for a value
        // counted from the left edge.
        p.drawRoundedRect(QRectF(w * 0.2, 0, w * 0.4, height()), r, r);
        return;
    }
    const double t = sweep_->value();
    // Both ends travel 1.3 widths, the tail starting 0.3 behind. In a 300 px bar the head goes
    // from 0 to 390 and the tail from -90 to 300; once cut to the bar the segment is empty at both
    // ends of a run, which hides the restart.
    const double head = curves::decelerate(t) * w * 1.3, tail = curves::easeInCubic(t) * w * 1.3 - w * 0.3;
    const QRectF seg(QPointF(std::max(0.0, tail), 0), QPointF(std::min(w, head), height()));
    if (seg.width() > 0)
        p.drawRoundedRect(seg, r, r);
}

}  // namespace corvanta::widgets
