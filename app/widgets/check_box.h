#pragma once
// The check box: an 18 square with corner radius 2 in a 40 touch target,
// filled with the primary colour and a check mark when ticked, and an
// optional label after it whose taps toggle the box too.
//
//   auto* remember = new CheckBox(msgs.rememberMe(), this);
//   connect(remember, &QAbstractButton::toggled, this, [](bool on) { ... });

#include <QAbstractButton>
#include <QColor>

namespace corvanta::widgets {

struct CheckBoxStyle {
    int boxSize = 18;
    int target = 40;
    int labelGap = 4;
    double radius = 2;
    QColor labelColor;  // on-surface when not set

    static CheckBoxStyle standard() { return {}; }
};

class CheckBox : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckBox)

public:
    explicit CheckBox(const QString& label = {}, QWidget* parent = nullptr, CheckBoxStyle style = {});

    void setCheckBoxStyle(const CheckBoxStyle& style);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CheckBoxStyle style_;
    bool hover_ = false;
};

}  // namespace corvanta::widgets
