#pragma once
// A route shown over the content behind it: a barrier (the blurred snapshot
// of what is behind, under the scrim) and a panel on it. A tap on the
// barrier closes the route with none when it is dismissible and does
// nothing otherwise. The barrier's accessible name is the kit's "Dismiss".

#include <chrono>

#include <QImage>

#include "widgets/route.h"

namespace corvanta::widgets {

class AnimationController;

class ModalRoute : public Route {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalRoute)

public:
    explicit ModalRoute(bool barrierDismissible, QString name = {});

    bool opaque() const override { return false; }
    bool barrierDismissible() const { return barrierDismissible_; }
    QWidget* barrier() const { return widget(); }
    QWidget* content() const { return content_; }
    AnimationController* animation() const { return animation_; }
    // The blurred snapshot behind the barrier.
    const QImage& backdrop() const { return backdrop_; }

    // Lays the panel out again (after a resize or a drag).
    void relayout();

protected:
    // Builds the panel as a child of the barrier.
    virtual QWidget* buildContent(QWidget* barrier) = 0;
    // Where the panel goes inside the barrier's area at animation value t.
    virtual QRect contentGeometry(const QRect& area, double t) const = 0;
    // Visual effect of the animation on the panel (beyond its geometry).
    virtual void applyAnimation(double t, bool reversing);
    virtual std::chrono::milliseconds forwardDuration() const;
    virtual std::chrono::milliseconds reverseDuration() const { return forwardDuration(); }
    // Whether the scrim darkens the backdrop.
    virtual double scrimOpacity() const;
    // Whether the barrier shows the blurred snapshot (a menu leaves the
    // page as it is).
    virtual bool blursBackdrop() const { return true; }

    QWidget* createWidget(QWidget* parent) override;
    void animateIn(std::function<void()> done) override;
    void animateOut(std::function<void()> done) override;
    QWidget* focusTarget() const override { return content_; }

private:
    class Barrier;
    void run(bool forward, std::function<void()> done);

    bool barrierDismissible_;
    QWidget* content_ = nullptr;
    AnimationController* animation_ = nullptr;
    QImage backdrop_;
};

}  // namespace corvanta::widgets
