/*
 * Leads close() and destruction to one completion that wait() reads, leaving removal to the
 * navigator while the route is active, and finds the route around a widget.
 */
#include "widgets/route.h"

#include <QWidget>

#include "widgets/navigator.h"

namespace corvanta::widgets {

Route::Route(QString name) : name_(std::move(name)) {}

Navigator* Route::navigator() const
{
    return navigator_.data();
}

Route::~Route()
{
    complete(std::nullopt);
}

void Route::close(RouteResult result)
{
    if (navigator_ && active_)
        navigator_->removeRoute(this, std::move(result));
    else
        complete(std::move(result));
}

void Route::complete(RouteResult result)
{
    completion_.set(std::move(result));
}

Route* Route::of(const QWidget* w)
{
    // Starts at w itself and stops at the first widget carrying the property, so the innermost
    // route wins.
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        const QVariant v = at->property(routeProperty);
        if (v.isValid())
            return qobject_cast<Route*>(v.value<QObject*>());
    }
    return nullptr;
}

}  // namespace corvanta::widgets
