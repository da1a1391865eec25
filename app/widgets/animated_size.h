#pragma once
// Holds one child at the top and follows changes of the child's height over
// a duration instead of jumping: while it runs the child keeps its new
// height and is clipped to the height shown so far.
//
//   auto* block = new AnimatedSize(fields, 200ms, Cubic{0.25, 0.46, 0.45, 0.94}, this);
//   connect(block, &AnimatedSize::heightChanged, this, [this] { relayout(); });

#include <chrono>

#include <QWidget>

#include "widgets/curves.h"

namespace corvanta::widgets {

class AnimationController;

class AnimatedSize : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimatedSize)

public:
    AnimatedSize(QWidget* child, std::chrono::milliseconds duration, Cubic curve, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    int shownHeight() const { return shown_; }
    AnimationController* controller() const { return controller_; }
    // Takes the child's height now (it also follows its layout requests).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void heightChanged(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int childHeight() const;
    void setShown(int height);

    QWidget* child_;
    Cubic curve_;
    AnimationController* controller_;
    int from_ = 0, to_ = 0, shown_ = 0;
};

}  // namespace corvanta::widgets
