#pragma once
// Switches between two children with a horizontal slide and a cross-fade,
// while its height follows the change. Both children live as long as the
// widget, so each keeps its state across switches. The child shown on top
// takes input; the other one below it never does.
//
//   auto* fade = new SlideCrossFade(menu, details, CrossFadeSide::showFirst, 125ms, this);
//   fade->setCrossFadeState(CrossFadeSide::showSecond);

#include <chrono>

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace corvanta::widgets {

class AnimationController;
class TransitionEffect;

enum class CrossFadeSide { showFirst, showSecond };

class SlideCrossFade : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlideCrossFade)

public:
    SlideCrossFade(QWidget* firstChild, QWidget* secondChild, CrossFadeSide state,
                   std::chrono::milliseconds duration, QWidget* parent = nullptr);

    void setCrossFadeState(CrossFadeSide state);
    CrossFadeSide crossFadeState() const { return state_; }
    void setDuration(std::chrono::milliseconds duration);

    AnimationController* controller() const { return controller_; }
    QWidget* firstChild() const { return first_; }
    QWidget* secondChild() const { return second_; }
    // The child on top (the one taking input).
    QWidget* topChild() const;

    // 1 - t, linear.
    double firstOpacity() const;
    // cubic(0, 0, 0.58, 1) of t.
    double secondOpacity() const;
    // Fractions of the child's own size.
    QPointF firstOffset() const;
    QPointF secondOffset() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void place();
    int childHeight(QWidget* child, int width) const;

    QPointer<QWidget> first_, second_;
    QWidget* blocker_;
    TransitionEffect* firstEffect_;
    TransitionEffect* secondEffect_;
    AnimationController* controller_;
    CrossFadeSide state_;
};

}  // namespace corvanta::widgets
