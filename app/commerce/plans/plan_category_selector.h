#pragma once
// The plans page's category selector: the three segments (all, periodic,
// one-time), each an icon and its label, over a highlight that slides to the
// chosen one while its icon grows a little. A tap on a segment is told; the
// page chooses.
//
//   auto* selector = new PlanCategorySelector(0, row);
//   connect(selector, &PlanCategorySelector::tapped, this, &PlansView::selectTab);

#include <chrono>
#include <optional>

#include <QWidget>

#include "widgets/curves.h"

namespace corvanta::widgets {
class AnimationController;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

// The selector's and the pager's motion: ease-out cubic over 200 ms.
inline constexpr widgets::Cubic planTabCurve{0.215, 0.61, 0.355, 1.0};
inline constexpr std::chrono::milliseconds planTabDuration{200};
inline constexpr int planSelectorMaxWidth = 400;

// The three segments over a sliding highlight.
class PlanCategorySelector : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanCategorySelector)

public:
    explicit PlanCategorySelector(int selected = 0, QWidget* parent = nullptr);

    // Slides the highlight there (at once when not animated).
    void setSelected(int index, bool animated = true);
    int selected() const { return selected_; }
    void setNarrow(bool narrow);
    bool isNarrow() const { return narrow_; }
    // The segment at pos, or -1.
    int segmentAt(QPoint pos) const;
    // The highlight's left edge now.
    double highlightLeft() const;
    QSize sizeHint() const override { return {planSelectorMaxWidth, 40}; }
    QSize minimumSizeHint() const override { return {120, 40}; }

signals:
    // A tap on a segment (the same one too).
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int selected_;
    int previous_;
    std::optional<double> fromLeft_;  // where the running slide started
    bool narrow_ = true;
    widgets::AnimationController* slide_;
};

}  // namespace corvanta::commerce
