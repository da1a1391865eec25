/*
 * Lays child widgets side by side and moves the row by one number, position_, counted in pages.
 * Jumps, slides and swipes each write position_ and then call place(), which turns it into
 * geometry and visibility. target_ is the page shown or approached; it is set when a move is
 * decided, so during a slide it runs ahead of position_. A swipe arrives as began, moved, ended:
 * the first stops a running slide, the second drags the row, the last hands over to the ordinary
 * slide.
 */
#include "widgets/page_view.h"

#include <algorithm>
#include <cmath>

#include "widgets/animation_controller.h"
#include "widgets/page_swipe.h"

namespace corvanta::widgets {

PageView::PageView(QWidget* parent)
    : QWidget(parent), controller_(new AnimationController(std::chrono::milliseconds(300), this))
{
    connect(controller_, &AnimationController::valueChanged, this, [this](double t) {
        position_ = from_ + (target_ - from_) * curve_(t);
        place();
    });
}

void PageView::addPage(QWidget* page)
{
    page->setParent(this);
    pages_.push_back(page);
    place();
}

std::vector<QWidget*> PageView::takePages()
{
    controller_->stop();
    std::vector<QWidget*> taken = std::move(pages_);
    pages_.clear();
    for (QWidget* page : taken) {
        page->hide();
        page->setParent(nullptr);
    }
    return taken;
}

std::vector<QWidget*> PageView::setPages(std::vector<QWidget*> pages)
{
    std::vector<QWidget*> dropped;
    for (QWidget* old : pages_)
        if (std::find(pages.begin(), pages.end(), old) == pages.end()) {
            old->hide();
            old->setParent(nullptr);
            dropped.push_back(old);
        }
    // setParent hides a widget, so pages new to the row stay invisible until place() below shows
    // the ones in view.
    for (QWidget* page : pages)
        if (page->parentWidget() != this)
            page->setParent(this);
    pages_ = std::move(pages);
    place();
    return dropped;
}

QWidget* PageView::page(int index) const
{
    return index >= 0 && index < count() ? pages_[std::size_t(index)] : nullptr;
}

bool PageView::isAnimating() const { return controller_->isAnimating(); }

void PageView::jumpToPage(int index)
{
    controller_->stop();
    // The inner max keeps the upper bound at 0 for an empty row, since clamp needs low <= high;
    // index 5 of three pages becomes 2.
    target_ = std::clamp(index, 0, std::max(0, count() - 1));
    position_ = target_;
    place();
}

void PageView::animateToPage(int index, std::chrono::milliseconds duration, Cubic curve)
{
    const int to = std::clamp(index, 0, std::max(0, count() - 1));
    if (to == target_ && !isAnimating() && position_ == to)
        return;
    // from_, target_ and curve_ are set before the restart because the valueChanged handler reads
    // all three. Starting from position_ lets a new slide take over halfway through an old one
    // without a jump.
    from_ = position_;
    target_ = to;
    curve_ = curve;
    controller_->stop();
    controller_->setDuration(duration);
    controller_->reset();
    controller_->forward();
    if (!isAnimating()) {
        // Landed at once (motion off): no value change left to place it.
        position_ = target_;
        place();
    }
}

void PageView::setSwipeEnabled(bool enabled)
{
    if (enabled == (swipe_ != nullptr))
        return;
    if (!enabled) {
        delete swipe_;
        swipe_ = nullptr;
        return;
    }
    swipe_ = new PageSwipe(this);
    connect(swipe_, &PageSwipe::began, this, [this] {
        controller_->stop();
        // Set before the first moved arrives, as followSwipe() measures each offset from here.
        swipeFrom_ = position_;
    });
    connect(swipe_, &PageSwipe::moved, this, &PageView::followSwipe);
    connect(swipe_, &PageSwipe::ended, this, &PageView::settleSwipe);
}

bool PageView::isSwiping() const { return swipe_ && swipe_->isActive(); }

void PageView::followSwipe(double offset)
{
    // The row ends at the first and the last page.
    position_ = std::clamp(swipeFrom_ - offset / std::max(1, width()), 0.0, std::max(0.0, count() - 1.0));
    place();
}

// Let go at 1.3 after starting on page 1, the row slides back and nothing is emitted; at 1.5 it
// rounds to 2 and swipedTo(2) goes out without waiting for the slide.
void PageView::settleSwipe()
{
    const int before = target_;
    const int nearer = int(std::lround(position_));
    // Moves target_ from a standing row too (position_ left it behind).
    target_ = -1;
    animateToPage(nearer, settleDuration, curves::easeOutCubic);
    if (target_ != before)
        emit swipedTo(target_);
}

void PageView::place()
{
    const int w = width();
    for (int i = 0; i < count(); ++i) {
        QWidget* page = pages_[std::size_t(i)];
        const double offset = (i - position_) * w;
        // Strictly below 1, so a row at rest shows one page. At 1.25 and 400 px, page 1 sits at
        // -100, page 2 at 300, and the rest are hidden.
        const bool inside = std::abs(i - position_) < 1.0;
        if (inside) {
            page->setGeometry(int(std::lround(offset)), 0, w, height());
            page->show();
        } else {
            page->hide();
        }
    }
}

void PageView::resizeEvent(QResizeEvent*) { place(); }

}  // namespace corvanta::widgets
