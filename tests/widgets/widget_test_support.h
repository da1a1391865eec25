#pragma once
// Small helpers of the widget tests: a tap counter and a click that goes
// through the window's hit testing (not straight to one widget).

#include <memory>
#include <optional>

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qcoro/qcorotask.h>

namespace corvanta::widgets::test {

// Watches a task's result without blocking: done once the task finished.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
};

template <typename T>
std::shared_ptr<Outcome<T>> watch(QCoro::Task<std::optional<T>> task)
{
    auto out = std::make_shared<Outcome<T>>();
    [](QCoro::Task<std::optional<T>> t, std::shared_ptr<Outcome<T>> o) -> QCoro::Task<> {
        auto v = co_await std::move(t);
        o->value = v;
        o->done = true;
    }(std::move(task), out);
    return out;
}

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
