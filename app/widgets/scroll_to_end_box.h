#pragma once
// Keeps a scroll area at its end while the data under it grows: after each
// data change (after the frame) it scrolls to the end over 200 ms with the
// ease-out curve unless already there. A scroll by the user while following
// calls onCancelToEnd once and stops the following until setEnable(true). An item view's model changes count as data changes.
//
//   auto* follow = new ScrollToEndBox(logView, this);
//   follow->onCancelToEnd = [this] { autoScroll_.set(false); };
//   follow->setEnable(autoScroll_.value());

#include <chrono>
#include <functional>

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;

namespace corvanta::widgets {

class AnimationController;

class ScrollToEndBox : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollToEndBox)

public:
    static constexpr std::chrono::milliseconds duration{200};
    static constexpr int stepsPerSecond = 30;
    explicit ScrollToEndBox(QAbstractScrollArea* area, QObject* parent = nullptr);

    void setEnable(bool enable);
    bool enabled() const { return enable_; }
    // The data shown changed (new rows, a new list).
    void dataChanged();
    bool atEnd() const;
    bool isScrolling() const;

    std::function<void()> onCancelToEnd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void userScrolled();

    QPointer<QAbstractScrollArea> area_;
    AnimationController* animation_;
    bool enable_ = true;
    bool programmatic_ = false;
    int from_ = 0;
};

}  // namespace corvanta::widgets
