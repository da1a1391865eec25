#pragma once
// A sideways swipe over a widget and the widgets inside it: a left-button
// drag that leaves the slop more sideways than up or down, or a horizontal
// trackpad scroll. The owner moves its pages with offset() and settles them
// when the swipe ends. Vertical drags and scrolls pass on untouched.
//
//   auto* swipe = new PageSwipe(this);
//   connect(swipe, &PageSwipe::moved, this, [this](double dx) { follow(dx); });
//   connect(swipe, &PageSwipe::ended, this, [this](double dx) { settle(dx); });

#include <chrono>
#include <optional>

#include <QEvent>
#include <QObject>
#include <QPointF>

#include "base/scheduler.h"

class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace corvanta::widgets {

class PageSwipe : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageSwipe)

public:
    // Reads the swipes that land on area and on the widgets inside it.
    explicit PageSwipe(QWidget* area);
    ~PageSwipe() override;

    static constexpr int slop = 8;
    // A scroll without phases (no begin or end from the system) ends after
    // this long without a new step.
    static constexpr std::chrono::milliseconds quietTime{150};

    // Also reads w and the widgets inside it, later ones included.
    void watch(QWidget* w);
    bool isActive() const { return active_ != Source::none; }
    // How far the content has moved right since the swipe began.
    double offset() const { return offset_; }

signals:
    void began();
    void moved(double offset);
    void ended(double offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Source { none, mouse, wheel };
    bool onMouse(QEvent::Type type, QMouseEvent* event);
    bool onWheel(QWheelEvent* event);
    void armQuiet();
    void begin(Source source, double offset);
    void move(double offset);
    void end();

    Source active_ = Source::none;
    double offset_ = 0;
    std::optional<QPointF> pressAt_;
    // The rest of a trackpad gesture that went up or down, or whose
    // momentum follows a swipe that already ended.
    bool wheelVertical_ = false;
    bool wheelDraining_ = false;
    base::TimerHandle quiet_;
};

}  // namespace corvanta::widgets
