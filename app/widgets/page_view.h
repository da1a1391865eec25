#pragma once
// Pages side by side, one viewport wide each, moved only by the program (no
// user scrolling): a jump shows a page at once, an animation slides the row
// from the current position to the page. Only the pages inside the viewport
// are shown.
//
//   auto* view = new PageView(this);
//   view->addPage(dashboard);
//   view->animateToPage(2, 300ms, curves::easeOutCubic);

#include <chrono>
#include <vector>

#include <QWidget>

#include "widgets/curves.h"

namespace corvanta::widgets {

class AnimationController;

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::vector<QWidget*> pages_;
    double position_ = 0;
    double from_ = 0;
    int target_ = 0;
    Cubic curve_;
    AnimationController* controller_;
};

}  // namespace corvanta::widgets
