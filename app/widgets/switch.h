#pragma once
// The on/off switch: a 52 x 32 track whose thumb slides and grows when on.
//
//   auto* toggle = new Switch(this);
//   connect(toggle, &QAbstractButton::toggled, this, [](bool on) { ... });

#include <QAbstractButton>

namespace corvanta::widgets {

class AnimationController;

struct SwitchStyle {
    int width = 52, height = 32;
    int thumbOff = 16, thumbOn = 24, thumbPressed = 28;

    // 24 high: the line of a Feature-sheet card.
    static SwitchStyle compact() { return {40, 24, 12, 18, 20}; }
};

class Switch : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Switch)

public:
    explicit Switch(QWidget* parent = nullptr, SwitchStyle style = {});

    QSize sizeHint() const override { return {style_.width, style_.height}; }
    AnimationController* controller() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    bool event(QEvent* event) override;

private:
    SwitchStyle style_;
    AnimationController* position_;
};

}  // namespace corvanta::widgets
