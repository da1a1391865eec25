#pragma once
// Pages side by side, one viewport wide each: a jump shows a page at once,
// an animation slides the row from the current position to the page. Only
// the pages inside the viewport are shown. With swipes on, a sideways drag
// or trackpad swipe moves the row with the pointer and, when it ends, the
// row settles on the nearer page.
//
//   auto* view = new PageView(this);
//   view->addPage(dashboard);
//   view->animateToPage(2, 300ms, curves::easeOutCubic);
//   view->setSwipeEnabled(true);
//   connect(view, &PageView::swipedTo, this, [this](int i) { select(i); });

#include <chrono>
#include <vector>

#include <QWidget>

#include "widgets/curves.h"

namespace corvanta::widgets {

class AnimationController;
class PageSwipe;

class PageView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageView)

public:
    explicit PageView(QWidget* parent = nullptr);

    // Takes the page over; the order of the calls is the order of the pages.
    void addPage(QWidget* page);
    // Gives the pages back unparented (their owner deletes or reuses them).
    std::vector<QWidget*> takePages();
    // The row becomes pages, in order; pages kept stay where they are in
    // the widget tree (no reparenting, no new polish). The old pages left
    // out are handed back unparented.
    std::vector<QWidget*> setPages(std::vector<QWidget*> pages);
    int count() const { return int(pages_.size()); }
    QWidget* page(int index) const;

    // The page the view shows or slides towards.
    int currentIndex() const { return target_; }
    QWidget* currentPage() const { return page(target_); }
    // Where the row stands, in pages (2.5: halfway between the third and
    // the fourth).
    double position() const { return position_; }
    bool isAnimating() const;
    AnimationController* controller() const { return controller_; }

    void jumpToPage(int index);
    void animateToPage(int index, std::chrono::milliseconds duration, Cubic curve);

    static constexpr std::chrono::milliseconds settleDuration{300};
    // Off at first: the program alone moves the row.
    void setSwipeEnabled(bool enabled);
    bool isSwiping() const;

signals:
    // A swipe settled on another page than the one before it.
    void swipedTo(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void followSwipe(double offset);
    void settleSwipe();

    std::vector<QWidget*> pages_;
    double position_ = 0;
    double from_ = 0;
    int target_ = 0;
    Cubic curve_;
    AnimationController* controller_;
    PageSwipe* swipe_ = nullptr;
    double swipeFrom_ = 0;
};

}  // namespace corvanta::widgets
