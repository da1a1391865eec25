#pragma once
// Sideways swipes sent to a widget: a left-button drag in steps, and a
// trackpad gesture (begin, updates, then the system's momentum and end).
//
//   dragBy(grid->viewport(), {200, 100}, -150);     // release at x = 50
//   trackpadSwipe(carousel, {100, 50}, {-40, -40, -40});

#include <initializer_list>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace corvanta::test {

// Presses at from, moves dx in steps and, unless hold, lets go there.
inline void dragBy(QWidget* target, QPoint from, int dx, int steps = 6, bool hold = false)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    // The target may move with the pages: the pointer's screen place is what counts.
    const QPointF origin = target->mapToGlobal(QPointF(0, 0));
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + QPointF(double(dx) * i / steps, 0);
        QMouseEvent move(QEvent::MouseMove, at, origin + at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    if (!hold)
        QTest::mouseRelease(target, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

inline void sendWheel(QWidget* target, QPoint at, QPoint pixels, Qt::ScrollPhase phase)
{
    QWheelEvent e(at, target->mapToGlobal(QPointF(at)), pixels, pixels * 2, Qt::NoButton, Qt::NoModifier, phase,
                  false);
    QApplication::sendEvent(target, &e);
}

// Fingers on the pad: the steps in pixels sideways, then a glide of the
// same direction and the end.
inline void trackpadSwipe(QWidget* target, QPoint at, std::initializer_list<int> steps)
{
    sendWheel(target, at, {}, Qt::ScrollBegin);
    int last = 0;
    for (int dx : steps) {
        sendWheel(target, at, {dx, 0}, Qt::ScrollUpdate);
        last = dx;
    }
    for (int i = 0; i < 3; ++i)
        sendWheel(target, at, {last, 0}, Qt::ScrollMomentum);
    sendWheel(target, at, {}, Qt::ScrollEnd);
}

}  // namespace corvanta::test
