/*
 * Puts a panel over a blurred, dimmed picture of what is behind it and moves both with one
 * animation. createWidget takes the snapshot, then builds the barrier and the panel on it. From
 * then on each animation value passes through relayout, which places the panel and calls
 * applyAnimation, and the barrier repaints with the same value. Entering and leaving share run,
 * which reports the end of its direction once.
 */
#include "widgets/modal_route.h"

#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "widgets/animation_controller.h"
#include "widgets/backdrop_blur.h"
#include "widgets/kit_texts.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {
// The material scrim over modal content.
constexpr double modalScrim = 0.32;
}  // namespace

class ModalRoute::Barrier : public QWidget {
public:
    Barrier(ModalRoute* route, QWidget* parent) : QWidget(parent), route_(route)
    {
        setAccessibleName(kitText(KitText::dismiss));
        setFocusPolicy(Qt::NoFocus);
    }
    ModalRoute* route() const { return route_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const double t = route_->animation()->value();
        // The opacity covers the snapshot and the scrim alike, so they fade together: at t = 0.5
        // the scrim has half the strength scrimOpacity() gives it.
        p.setOpacity(t);
        if (!route_->backdrop().isNull())
            p.drawImage(rect(), route_->backdrop());
        const QColor scrim = Theme::of(this).colors.scrim.isValid() ? Theme::of(this).colors.scrim : QColor(Qt::black);
        p.fillRect(rect(), withAlpha(scrim, route_->scrimOpacity()));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted first, whatever follows, so the press does not travel on to the widgets behind.
        event->accept();
        // A press the content left unhandled (a tile that acts on release)
        // reaches here too: only the scrim itself dismisses.
        if (childAt(event->position().toPoint()))
            return;
        // A route that is already leaving is no longer active, so a second press during the fade
        // does not close it again.
        if (route_->barrierDismissible() && route_->isActive() && event->button() == Qt::LeftButton)
            route_->close(std::nullopt);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void resizeEvent(QResizeEvent*) override { route_->relayout(); }

private:
    ModalRoute* route_;
};

ModalRoute::ModalRoute(bool barrierDismissible, QString name)
    : Route(std::move(name)), barrierDismissible_(barrierDismissible)
{
    animation_ = new AnimationController(std::chrono::milliseconds(150), this);
}

std::chrono::milliseconds ModalRoute::forwardDuration() const
{
    return std::chrono::milliseconds(150);
}

double ModalRoute::scrimOpacity() const
{
    return modalScrim;
}

void ModalRoute::applyAnimation(double, bool) {}

QWidget* ModalRoute::createWidget(QWidget* parent)
{
    // The snapshot is taken before the barrier exists, so it holds only what
    // is behind; it is blurred once per route.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (parent->isVisible() && blursBackdrop()) {
        // A dialog still fading out (the one that led here) is not behind.
        std::vector<QWidget*> closing;
        for (QObject* child : parent->children()) {
            // Barrier has no Q_OBJECT, so qobject_cast could not tell it from other widgets.
            auto* other = dynamic_cast<Barrier*>(child);
            if (other && !other->route()->isActive() && other->isVisible())
                closing.push_back(other);
        }
        for (QWidget* w : closing)
            w->setVisible(false);
        backdrop_ = BackdropBlur::instance().apply(parent->grab().toImage());
        for (QWidget* w : closing)
            w->setVisible(true);
    }
    auto* barrier = new Barrier(this, parent);
    barrier->setGeometry(parent->rect());
    content_ = buildContent(barrier);
    content_->ensurePolished();
    // The barrier is the connection's context: when it is deleted the slot goes too, and the
    // captured pointer is not used afterwards.
    connect(animation_, &AnimationController::valueChanged, barrier, [this, barrier] {
        relayout();
        barrier->update();
    });
    return barrier;
}

void ModalRoute::relayout()
{
    // widget() is set only after createWidget returns, so earlier calls do nothing and animateIn
    // does the first layout.
    if (!content_ || !widget())
        return;
    const double t = animation_->value();
    content_->setGeometry(contentGeometry(widget()->rect(), t));
    applyAnimation(t, animation_->status() == AnimationStatus::reverse);
}

void ModalRoute::run(bool forward, std::function<void()> done)
{
    animation_->setDuration(forward ? forwardDuration() : reverseDuration());
    // The slot holds its own copy of finish, so the flag is shared: done runs once, whichever copy
    // comes first.
    auto finished = std::make_shared<bool>(false);
    auto finish = [done = std::move(done), finished] {
        if (*finished)
            return;
        *finished = true;
        done();
    };
    const auto target = forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    connect(animation_, &AnimationController::statusChanged, this, [finish, target](AnimationStatus s) {
        if (s == target)
            finish();
    });
    if (forward)
        animation_->forward();
    else
        animation_->reverse();
    relayout();
    // An animation already at its target may report no change, for example a route closed before
    // its entrance moved. Without this check done would not run.
    if (animation_->status() == target)
        finish();
}

void ModalRoute::animateIn(std::function<void()> done)
{
    relayout();
    run(true, std::move(done));
}

void ModalRoute::animateOut(std::function<void()> done)
{
    // The fading panel takes no more input, while the barrier stays in place until the navigator
    // removes it.
    if (content_)
        content_->setEnabled(false);
    run(false, std::move(done));
}

}  // namespace corvanta::widgets
