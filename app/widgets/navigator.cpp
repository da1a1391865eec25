/*
 * Keeps routes in a stack, each with a widget as large as the navigator, and decides which of them
 * are visible. pushRoute adopts a route, shows it and starts its entrance. removeRoute takes it
 * off the stack at once, but its widget stays in leaving_ until the exit animation ends in
 * finishLeave. Back keys and the mouse back button arrive through one application filter and go to
 * maybePop, which asks the page's guards first. Callbacks and coroutines may outlive the route or
 * the navigator, so they hold QPointers and check them.
 */
#include "widgets/navigator.h"

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "base/scheduler.h"
#include "storage/global_state.h"
#include "widgets/page_pop_guard.h"
#include "widgets/page_route.h"

namespace corvanta::widgets {

namespace {

// The application-wide back keys and button: the innermost navigator that
// can pop, starting at the focused widget (keys) or the pressed one (mouse).
class BackFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QWidget* from = nullptr;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool back = key->key() == Qt::Key_Escape ||
                              (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
            // The application filter also sees the event on its way through the window object,
            // which is no widget; that pass is skipped.
            if (back && watched->isWidgetType())
                from = static_cast<QWidget*>(watched);
        } else if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && watched->isWidgetType())
                from = static_cast<QWidget*>(watched);
        }
        if (!from)
            return false;
        // Moves outwards past navigators with nothing to pop: with one route in the inner
        // navigator and two in the outer, the outer one pops.
        for (Navigator* nav = Navigator::of(from); nav;
             nav = nav->parentWidget() ? Navigator::of(nav->parentWidget()) : nullptr) {
            if (nav->canPop()) {
                // The event is consumed before the guards have answered, so a refusal does not
                // pass the back key on to an outer navigator.
                base::detach(nav->maybePop(), "maybePop");
                return true;
            }
        }
        return false;
    }
};

void installBackFilter()
{
    // One filter serves every navigator. The application owns it, and the QPointer turns null with
    // it, so a later application gets a new filter.
    static QPointer<BackFilter> filter;
    if (filter || !qApp)
        return;
    filter = new BackFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent)
{
    installBackFilter();
}

Navigator::~Navigator()
{
    // Resumed later: the awaiting coroutines must not run inside this
    // destructor, where guards on this navigator still look alive.
    std::vector<Route*> routes = stack_;
    stack_.clear();
    for (Route* route : routes) {
        route->active_ = false;
        auto* orphan = route;
        // Without this the route, a child of this navigator, would be deleted along with it
        // instead of on the next turn of the event loop.
        orphan->setParent(nullptr);
        QMetaObject::invokeMethod(
            qApp, [orphan] { delete orphan; }, Qt::QueuedConnection);
    }
}

Navigator* Navigator::of(const QWidget* w)
{
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(at)))
            return nav;
    }
    return nullptr;
}

Navigator* Navigator::root()
{
    return qobject_cast<Navigator*>(storage::globalState().navigatorKey.data());
}

Navigator* Navigator::rootOf(const QWidget* w)
{
    if (Navigator* r = root())
        return r;
    Navigator* outer = nullptr;
    // Used when no root is registered: climbs from navigator to navigator, and the last one found
    // is the outermost.
    for (Navigator* nav = of(w); nav; nav = nav->parentWidget() ? of(nav->parentWidget()) : nullptr)
        outer = nav;
    return outer;
}

Route* Navigator::routeNamed(const QString& name) const
{
    // The search goes on past a table that lacks the name, so an inner table overrides outer
    // entries without hiding the rest. The new route has no owner until it is pushed.
    for (const QWidget* at = this; at; at = at->parentWidget()) {
        auto* nav = qobject_cast<const Navigator*>(at);
        if (!nav)
            continue;
        auto it = nav->table_.find(name);
        if (it != nav->table_.end())
            return new PageRoute(it->second, PageTransition::sharedAxisTransparent, name);
    }
    return nullptr;
}

Route* Navigator::namedOrThrow(const QString& name) const
{
    Route* route = routeNamed(name);
    // Thrown before anything is pushed, so an unknown name leaves the stack as it was.
    if (!route)
        throw std::invalid_argument("unknown route " + name.toStdString());
    return route;
}

Route* Navigator::pushRoute(Route* route)
{
    route->setParent(this);
    route->navigator_ = this;
    route->active_ = true;
    // While this is set the route does not hide what lies below, so the previous page stays
    // visible behind the entrance.
    route->entering_ = true;
    QWidget* w = route->createWidget(this);
    route->widget_ = w;
    w->setProperty(routeProperty, QVariant::fromValue<QObject*>(route));
    w->setGeometry(rect());
    w->show();
    w->raise();
    // Widgets still fading out go back on top, so the new route appears beneath them.
    for (const QPointer<Route>& leaving : leaving_) {
        if (leaving && leaving->widget())
            leaving->widget()->raise();
    }
    // Added only after createWidget, so code that runs while the content is built still sees the
    // previous route as top().
    stack_.push_back(route);
    if (QWidget* focus = route->focusTarget())
        focus->setFocus(Qt::OtherFocusReason);
    QPointer<Route> guard(route);
    QPointer<Navigator> self(this);
    route->animateIn([guard, self] {
        if (!guard || !self)
            return;
        guard->entering_ = false;
        self->updateVisibility();
    });
    return route;
}

Route* Navigator::top() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

void Navigator::popWith(RouteResult result)
{
    if (Route* t = top())
        removeRoute(t, std::move(result));
}

QCoro::Task<bool> Navigator::maybePop()
{
    QPointer<Navigator> self(this);
    QPointer<Route> route = top();
    if (!route || !canPop())
        co_return false;
    if (QWidget* w = route->widget()) {
        // Every guard on the page has its say, the innermost first: a page
        // frame closing its search answers before the page asking to discard.
        std::vector<QPointer<PagePopGuard>> guards;
        // Held weakly, since a guard's answer may take time and destroy other guards meanwhile.
        for (PagePopGuard* g : w->findChildren<PagePopGuard*>())
            guards.emplace_back(g);
        // Counts the steps up to the route's widget: a guard directly on it has depth 1, one
        // inside a frame there has 2 and is asked first.
        auto depth = [w](const QWidget* g) {
            int d = 0;
            for (const QWidget* p = g; p && p != w; p = p->parentWidget())
                ++d;
            return d;
        };
        std::stable_sort(guards.begin(), guards.end(), [&](const auto& a, const auto& b) {
            return depth(a) > depth(b);
        });
        for (const QPointer<PagePopGuard>& guard : guards) {
            if (!guard)
                continue;
            auto task = guard->mayPop();
            const bool may = co_await task;
            // The wait may have changed everything: besides a refusal, a navigator that is gone or
            // a route closed by other means ends the pop.
            if (!may || !self || !route || !route->isActive())
                co_return false;
        }
    }
    // Checked again because other routes may have left during the wait, making this one the last.
    if (!self->canPop())
        co_return false;
    self->removeRoute(route, std::nullopt);
    co_return true;
}

void Navigator::removeRoute(Route* route, RouteResult result, bool animate)
{
    auto it = std::find(stack_.begin(), stack_.end(), route);
    // Makes a second removal harmless: a route completes only once, even if it is closed again
    // while fading out.
    if (it == stack_.end() || !route->active_)
        return;
    stack_.erase(it);
    route->active_ = false;
    // The route's own fallback is asked only when the caller gave no result.
    if (!result && route->resultWhenLeft_)
        result = route->resultWhenLeft_();
    leaving_.emplace_back(route);
    // The route is off the stack by now, so the page below is shown before the exit animation
    // starts.
    updateVisibility();
    if (QWidget* t = top() ? top()->focusTarget() : nullptr)
        t->setFocus(Qt::OtherFocusReason);
    QPointer<Route> guard(route);
    QPointer<Navigator> self(this);
    auto done = [guard, self] {
        if (self && guard)
            self->finishLeave(guard);
    };
    if (animate)
        route->animateOut(done);
    // Completed after the stack changed: the awaiting coroutine sees the
    // navigator as it will stay.
    route->complete(std::move(result));
    if (!animate)
        done();
}

void Navigator::finishLeave(Route* route)
{
    std::erase_if(leaving_, [route](const QPointer<Route>& r) { return !r || r == route; });
    if (QWidget* w = route->widget()) {
        // Hidden at once but deleted later, because this can run inside a signal of the route's
        // own animation.
        w->hide();
        w->deleteLater();
    }
    route->deleteLater();
}

void Navigator::removeBelowTopUntil(const std::function<bool(const Route*)>& keep)
{
    // Collected first, since removeRoute erases from stack_. Writing i + 1 < size() leaves out the
    // top and also holds for an empty stack, where size() - 1 would wrap.
    std::vector<Route*> doomed;
    for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
        if (!keep || !keep(stack_[i]))
            doomed.push_back(stack_[i]);
    }
    for (Route* r : doomed)
        removeRoute(r, std::nullopt, false);
}

void Navigator::updateVisibility()
{
    // Goes from the top down. With page A, entered opaque page B and dialog C, both C and B are
    // visible and A is hidden; while B is still entering, A stays visible too.
    bool covered = false;
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        Route* r = *it;
        if (QWidget* w = r->widget())
            w->setVisible(!covered);
        if (r->opaque() && !r->entering_)
            covered = true;
    }
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (Route* r : stack_) {
        if (QWidget* w = r->widget())
            w->setGeometry(rect());
    }
    // Leaving widgets are no longer in stack_, but must still fill the navigator until their
    // animation ends.
    for (const QPointer<Route>& r : leaving_) {
        if (r && r->widget())
            r->widget()->setGeometry(rect());
    }
}

void afterNextFrame(std::function<void()> fn)
{
    base::scheduler().singleShot(base::Millis(0), [fn = std::move(fn)] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        fn();
    });
}

}  // namespace corvanta::widgets
