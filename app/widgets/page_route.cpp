/*
 * Runs page transitions on pictures instead of live widgets. When a route is pushed or popped,
 * animateIn or animateOut finds the page underneath and hands it to run, which grabs both pages,
 * hides the lower one and raises a covering layer. Each change of the animation value repaints
 * that layer through paintFrame. When the animation reaches its end state, the layer is hidden,
 * the pictures are dropped and the done callback is called. The last two functions pick the
 * transition from the view width or the stored view mode.
 */
#include "widgets/page_route.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {
// The shared axis moves 30 px; the old page fades out in the first 30 % and
// the new one in over the remaining 70 %.
constexpr double axisShift = 30;
constexpr double fadeSplit = 0.3;

// Pending layout requests are delivered first, so the picture shows settled geometry even for a
// page that was only just built. A null widget gives a null pixmap, which paints nothing.
QPixmap snapshot(QWidget* w)
{
    if (!w)
        return {};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return w->grab();
}
}  // namespace

// Covers the page while the transition runs: paints the snapshots and eats
// the input.
class PageRoute::Layer : public QWidget {
public:
    explicit Layer(PageRoute* route, QWidget* parent) : QWidget(parent), route_(route)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    QPixmap below, page;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor fill = route_->transition() == PageTransition::sharedAxis ? Theme::of(this).colors.surface
                                                                                : QColor(Qt::transparent);
        // The raw animation value goes in; paintFrame does the easing itself. Only sharedAxis has
        // a visible fill, the other two kinds pass a transparent one.
        paintFrame(p, rect(), route_->transition(), route_->animation()->value(), below, page, fill);
    }
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent*) override {}

private:
    PageRoute* route_;
};

PageRoute::PageRoute(PageBuilder builder, PageTransition transition, QString name)
    : Route(std::move(name)), builder_(std::move(builder)), transition_(transition)
{
    animation_ = new AnimationController(routeDurations::page, this);
}

// The builder runs here, not in the constructor, so page() is null until then. The layer is a
// child of the host but not in its layout, which lets it lie over the page; run gives it its
// geometry.
QWidget* PageRoute::createWidget(QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = builder_();
    layout->addWidget(page_);
    layer_ = new Layer(this, host);
    connect(animation_, &AnimationController::valueChanged, layer_, qOverload<>(&QWidget::update));
    return host;
}

void PageRoute::paintFrame(QPainter& p, const QRect& area, PageTransition transition, double t, const QPixmap& below,
                           const QPixmap& page, const QColor& fill)
{
    if (fill.alpha() > 0)
        p.fillRect(area, fill);
    // The lower page stays at full opacity while the new one is blended over it, so no background
    // shows through halfway.
    if (transition == PageTransition::fade) {
        p.drawPixmap(area.topLeft(), below);
        p.setOpacity(t);
        p.drawPixmap(area.topLeft(), page);
        p.setOpacity(1);
        return;
    }
    const double eased = curves::standard(t);
    // At t = 0.15 the old page is at 1 - 0.15 / 0.3 = 0.5 and the new one at 0. At t = 0.65 the
    // old one is gone and the new one is at 0.35 / 0.7 = 0.5. The two are never visible together.
    const double outOpacity = 1.0 - std::clamp(t / fadeSplit, 0.0, 1.0);
    const double inOpacity = std::clamp((t - fadeSplit) / (1.0 - fadeSplit), 0.0, 1.0);
    if (outOpacity > 0) {
        p.setOpacity(outOpacity);
        p.drawPixmap(QPointF(area.left() - axisShift * eased, area.top()), below);
    }
    if (inOpacity > 0) {
        p.setOpacity(inOpacity);
        p.drawPixmap(QPointF(area.left() + axisShift * (1.0 - eased), area.top()), page);
    }
    p.setOpacity(1);
}

// Shared by both directions. Both pictures must be taken before the lower page is hidden and the
// layer is shown, or the layer itself would end up in the grab of the page.
void PageRoute::run(bool forward, QWidget* below, std::function<void()> done)
{
    QPointer<QWidget> belowGuard(below);
    layer_->below = snapshot(below);
    layer_->page = snapshot(page_);
    if (below)
        below->hide();
    layer_->setGeometry(layer_->parentWidget()->rect());
    layer_->show();
    layer_->raise();
    QPointer<Layer> layer(layer_);
    // The flag is shared by all copies of finish, so done is called once per run. It also silences
    // the connection of an earlier run, which stays in place as long as the layer lives.
    auto finished = std::make_shared<bool>(false);
    auto finish = [layer, belowGuard, done, finished, forward] {
        if (*finished)
            return;
        *finished = true;
        if (layer) {
            layer->hide();
            layer->below = {};
            layer->page = {};
        }
        // After a push the lower page stays hidden under the new one; only a pop brings it back.
        if (!forward && belowGuard)
            belowGuard->show();
        done();
    };
    const auto target = forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    connect(animation_, &AnimationController::statusChanged, layer_, [finish, target](AnimationStatus s) {
        if (s == target)
            finish();
    });
    if (forward)
        animation_->forward();
    else
        animation_->reverse();
    // Covers an animation that is already at its target when started. If the signal has reported
    // it too, the flag makes this call do nothing.
    if (animation_->status() == target)
        finish();
}

void PageRoute::animateIn(std::function<void()> done)
{
    Navigator* nav = navigator();
    QWidget* below = nullptr;
    // This route must already be last in the list, so the page underneath is the one before it.
    // The first route has none and appears at once, with the value set to 1.
    if (nav && nav->routes().size() > 1)
        below = nav->routes()[nav->routes().size() - 2]->widget();
    if (!below) {
        animation_->setValue(1);
        done();
        return;
    }
    run(true, below, std::move(done));
}

void PageRoute::animateOut(std::function<void()> done)
{
    Navigator* nav = navigator();
    // Here the top of the stack is taken as the page to uncover, so this route must have left the
    // list before the call.
    QWidget* below = nav && nav->top() ? nav->top()->widget() : nullptr;
    run(false, below, std::move(done));
}

Route* pageRouteFor(PageRoute::PageBuilder builder, double viewWidth)
{
    const bool mobile = storage::viewModeOf(viewWidth) == core::ViewMode::mobile;
    return new PageRoute(std::move(builder), mobile ? PageTransition::sharedAxis : PageTransition::fade);
}

QCoro::Task<std::optional<std::any>> openPage(QWidget* context, PageRoute::PageBuilder builder)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    const auto& container = storage::globalState().container;
    const bool mobile = container ? storage::readMobileView(*container)
                                  : storage::viewModeOf(context->window()->width()) == core::ViewMode::mobile;
    auto* route = new PageRoute(std::move(builder), mobile ? PageTransition::sharedAxis : PageTransition::fade);
    auto task = nav->push<std::any>(route);
    // context is not used after this point, so it need not outlive the opened page.
    auto result = co_await task;
    co_return result;
}

}  // namespace corvanta::widgets
