#pragma once
// The modal bottom sheet: slides up from the bottom of the nearest
// navigator, at most 9/16 of its height unless scroll-controlled, dismissed
// by the barrier or by dragging it down past half its height. Kept inside
// the navigator's safe area (its contents margins).
//
//   auto r = co_await showModalSheet<int>(this, [] { return new Options; }, {.scrollControlled = true});

#include <functional>
#include <optional>

#include <QColor>

#include "widgets/modal_route.h"
#include "widgets/navigator.h"

namespace corvanta::widgets {

struct SheetOptions {
    bool scrollControlled = false;
    std::optional<QColor> backgroundColor;
    // Drives the sheet's transition in place of its own controller.
    AnimationController* transitionAnimation = nullptr;
    bool showDragHandle = false;
};

namespace sheetMetrics {
inline constexpr int maxWidth = 640;
inline constexpr double radius = 28;
inline constexpr int handleWidth = 32, handleHeight = 4, handleArea = 36;
}  // namespace sheetMetrics

class BottomSheetRoute : public ModalRoute {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BottomSheetRoute)

public:
    using Builder = std::function<QWidget*()>;
    BottomSheetRoute(Builder builder, SheetOptions options);

    const SheetOptions& options() const { return options_; }
    // The sheet's height at rest in an area of that height.
    int restHeight(const QRect& area) const;
    // Drag offset downwards in pixels (0 at rest); a release past half the
    // height dismisses.
    void dragBy(double dy);
    void endDrag();

protected:
    QWidget* buildContent(QWidget* barrier) override;
    QRect contentGeometry(const QRect& area, double t) const override;
    std::chrono::milliseconds forwardDuration() const override;
    std::chrono::milliseconds reverseDuration() const override;

private:
    class Frame;
    Builder builder_;
    SheetOptions options_;
    double drag_ = 0;
};

template <typename T>
QCoro::Task<std::optional<T>> showModalSheet(QWidget* context, BottomSheetRoute::Builder builder,
                                             SheetOptions options = {})
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    auto task = nav->push<T>(new BottomSheetRoute(std::move(builder), options));
    auto result = co_await task;
    co_return result;
}

// A message at the bottom of the nearest navigator of context for duration
// (the update check uses 1.5 s, the banner carousel 4 s); a new one replaces
// the one shown. Gives the widget shown (null without a navigator).
QWidget* showSnackBar(QWidget* context, const QString& text, std::chrono::milliseconds duration);

struct SnackBarOptions {
    std::optional<QColor> backgroundColor;  // the inverse surface when not set
    // Floating: inset 16 from the edges, rounded; otherwise across the whole
    // bottom edge with square corners.
    bool floating = true;
    // An action button at the end; pressing it runs onAction and dismisses.
    QString actionLabel;
    std::function<void()> onAction;
};
QWidget* showSnackBar(QWidget* context, const QString& text, std::chrono::milliseconds duration,
                      SnackBarOptions options);

}  // namespace corvanta::widgets
