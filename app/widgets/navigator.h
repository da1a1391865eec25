#pragma once
// A stack of routes inside the main window. Pages, dialogs and sheets are
// pushed on it; the pusher awaits the route's result, which pop gives.
// Navigators nest (each home page has one); Escape, Alt+Left and the mouse
// back button go to maybePop of the innermost navigator that can pop.
//
//   auto picked = co_await Navigator::of(this)->push<QString>(route);
//   Navigator::of(this)->pop(QStringLiteral("a"));      // picked is "a"

#include <map>
#include <optional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "widgets/route.h"

namespace corvanta::widgets {

class Navigator : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Navigator)

public:
    using PageBuilder = std::function<QWidget*()>;
    using RouteTable = std::map<QString, PageBuilder>;

    explicit Navigator(QWidget* parent = nullptr);
    // Every route still on the stack completes with none (on the next turn
    // of the event loop, once this navigator is gone).
    ~Navigator() override;

    // The nearest navigator holding w (w itself when it is one).
    static Navigator* of(const QWidget* w);
    // The root navigator (globalState().navigatorKey), else the outermost
    // navigator holding w.
    static Navigator* rootOf(const QWidget* w);
    static Navigator* root();

    // Named routes; a nested navigator uses the table of the nearest
    // ancestor that has one.
    void setRouteTable(RouteTable table) { table_ = std::move(table); }
    // Builds the named route (a page with the shared-axis transition and a
    // transparent fill); null when the name is unknown.
    Route* routeNamed(const QString& name) const;

    // Pushes route (taking ownership); completes with the route's result.
    template <typename T>
    QCoro::Task<std::optional<T>> push(Route* route)
    {
        auto awaiter = pushRoute(route)->wait();
        RouteResult result = co_await awaiter;
        co_return routeValue<T>(result);
    }
    template <typename T = std::any>
    QCoro::Task<std::optional<T>> pushNamed(const QString& name)
    {
        return push<T>(namedOrThrow(name));
    }
    // Pushes the named route and removes the current top (completing it with
    // none) once the new one is in.
    template <typename T = std::any>
    QCoro::Task<std::optional<T>> pushReplacementNamed(const QString& name)
    {
        Route* old = top();
        Route* route = namedOrThrow(name);
        auto task = push<T>(route);
        if (old)
            removeRoute(old, std::nullopt, false);
        return task;
    }
    // Pushes the named route and removes every route below it for which
    // keep(route) is false (all of them when keep is not given).
    template <typename T = std::any>
    QCoro::Task<std::optional<T>> pushNamedAndRemoveUntil(const QString& name,
                                                          std::function<bool(const Route*)> keep = {})
    {
        auto task = push<T>(namedOrThrow(name));
        removeBelowTopUntil(keep);
        return task;
    }
    // Starts the push; route->wait() gives the raw result.
    Route* pushRoute(Route* route);

    bool canPop() const { return activeCount() > 1; }
    // Pops the top route (also the only one) with no result / with value.
    void pop() { popWith(std::nullopt); }
    template <typename T>
    void pop(T value)
    {
        popWith(std::any(std::move(value)));
    }
    void popWith(RouteResult result);
    // Asks the top route's PagePopGuard (when it has one); pops when it may
    // close and canPop(). Gives whether it popped.
    QCoro::Task<bool> maybePop();
    // Removes route with result (completing it), wherever it is.
    void removeRoute(Route* route, RouteResult result, bool animate = true);

    Route* top() const;
    int depth() const { return activeCount(); }
    const std::vector<Route*>& routes() const { return stack_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Route* namedOrThrow(const QString& name) const;
    void removeBelowTopUntil(const std::function<bool(const Route*)>& keep);
    int activeCount() const { return static_cast<int>(stack_.size()); }
    void updateVisibility();
    void finishLeave(Route* route);

    std::vector<Route*> stack_;
    std::vector<QPointer<Route>> leaving_;
    RouteTable table_;
};

// Runs fn on the next turn of the event loop, after the layout requests
// pending now, through base::scheduler() (also while the window is hidden).
void afterNextFrame(std::function<void()> fn);

}  // namespace corvanta::widgets
