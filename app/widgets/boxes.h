#pragma once
// Wrappers that change how a child is touched or drawn: LongPressBox reports
// a long press on it, GreyscaleBox draws it in grey tones while its flag is
// set, DisabledBox makes it ignore all input while its enabled flag is false
// (its look unchanged).

#include <chrono>

#include "base/scheduler.h"
#include "widgets/child_box.h"

namespace corvanta::widgets {

class InputBlocker;

class LongPressBox : public ChildBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LongPressBox)

public:
    static constexpr std::chrono::milliseconds holdTime{500};

    explicit LongPressBox(QWidget* child, QWidget* parent = nullptr);
    ~LongPressBox() override;

signals:
    void longPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void watch(QObject* object);

    base::TimerHandle timer_;
    bool fired_ = false;
    QPoint pressAt_;
};

class GreyscaleBox : public ChildBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GreyscaleBox)

public:
    explicit GreyscaleBox(QWidget* child, bool greyscale = true, QWidget* parent = nullptr);
    void setGreyscale(bool greyscale);
    bool isGreyscale() const;
};

class DisabledBox : public ChildBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisabledBox)

public:
    explicit DisabledBox(QWidget* child, bool enabled = true, QWidget* parent = nullptr);
    void setInputEnabled(bool enabled);
    bool isInputEnabled() const { return enabled_; }

protected:
    void placeChild() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputBlocker* blocker_;
    bool enabled_;
};

}  // namespace corvanta::widgets
