#pragma once
// Routes that open a page over the current one. The mobile view slides it in
// along the horizontal shared axis over the surface colour, the wide view
// fades it in, and named routes take the shared axis with a transparent
// fill. While the transition runs, snapshots of both pages are painted and
// the pages take no input.
//
//   auto task = Navigator::of(this)->push<bool>(pageRouteFor(builder, width()));

#include <chrono>
#include <functional>

#include <QPixmap>

#include "widgets/route.h"

namespace corvanta::widgets {

class AnimationController;

enum class PageTransition { sharedAxis, fade, sharedAxisTransparent };

namespace routeDurations {
inline constexpr std::chrono::milliseconds page{300};
}

class PageRoute : public Route {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageRoute)

public:
    using PageBuilder = std::function<QWidget*()>;
    PageRoute(PageBuilder builder, PageTransition transition, QString name = {});

    PageTransition transition() const { return transition_; }
    // The page the builder made; null before the push.
    QWidget* page() const { return page_; }
    AnimationController* animation() const { return animation_; }

    // Paints one frame of the transition at value t (0: the page below, 1:
    // this page at rest) from the two snapshots (for the benchmark).
    static void paintFrame(QPainter& p, const QRect& area, PageTransition transition, double t, const QPixmap& below,
                           const QPixmap& page, const QColor& fill);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void animateIn(std::function<void()> done) override;
    void animateOut(std::function<void()> done) override;

private:
    class Layer;
    void run(bool forward, QWidget* below, std::function<void()> done);

    PageBuilder builder_;
    PageTransition transition_;
    QWidget* page_ = nullptr;
    Layer* layer_ = nullptr;
    AnimationController* animation_ = nullptr;
};

// The mobile-view route at a view width up to 600, the wide-view one above.
Route* pageRouteFor(PageRoute::PageBuilder builder, double viewWidth);

// Pushes the page over the nearest navigator of context (null when there is
// none), the route kind following isMobileViewProvider (the window width
// before start-up made the container).
QCoro::Task<std::optional<std::any>> openPage(QWidget* context, PageRoute::PageBuilder builder);

}  // namespace corvanta::widgets
