#pragma once
// Small helpers of the widget tests: a tap counter and a click that goes
// through the window's hit testing (not straight to one widget).

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace corvanta::widgets::test {

// A plain box of a fixed size hint that counts the presses it receives.
class TapBox : public QWidget {
public:
    explicit TapBox(QSize hint, QWidget* parent = nullptr) : QWidget(parent), hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    int taps = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++taps; }

private:
    QSize hint_;
};

// Clicks window-relative pos of the shown top-level widget.
inline void clickAt(QWidget* top, QPoint pos)
{
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, pos);
}

// Shows top at size and waits for it to be exposed.
inline bool showWindow(QWidget* top, QSize size)
{
    top->resize(size);
    top->show();
    return QTest::qWaitForWindowExposed(top);
}

}  // namespace corvanta::widgets::test
