#pragma once
// Dialogs: a modal route on the root navigator whose panel fades and scales
// in (150 ms) and fades out (75 ms). The opener resumes with the value the
// dialog closes with, or none (barrier, Escape, the navigator going away).
//
//   auto port = co_await showAnimatedDialog<int>(this, [] { return new PortDialog; }, false);
//   // inside the dialog: Route::of(this)->closeWith(8080);

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "widgets/modal_route.h"
#include "widgets/navigator.h"

namespace corvanta::widgets {

class DialogRoute : public ModalRoute {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogRoute)

public:
    using Builder = std::function<QWidget*()>;
    DialogRoute(Builder builder, bool barrierDismissible);

protected:
    QWidget* buildContent(QWidget* barrier) override;
    QRect contentGeometry(const QRect& area, double t) const override;
    void applyAnimation(double t, bool reversing) override;
    std::chrono::milliseconds forwardDuration() const override;
    std::chrono::milliseconds reverseDuration() const override;

private:
    Builder builder_;
};

template <typename T>
QCoro::Task<std::optional<T>> showAnimatedDialog(QWidget* context, DialogRoute::Builder builder,
                                                 bool barrierDismissible = true)
{
    Navigator* nav = Navigator::rootOf(context);
    if (!nav)
        co_return std::nullopt;
    auto task = nav->push<T>(new DialogRoute(std::move(builder), barrierDismissible));
    auto result = co_await task;
    co_return result;
}

}  // namespace corvanta::widgets
