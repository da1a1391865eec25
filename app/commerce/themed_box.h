#pragma once
// A rounded box painted from the theme: a fill, an optional border, and an
// optional tap.
//
//   auto* tile = new ThemedBox(fill, 12, parent, border, selected ? 2 : 1);
//   tile->setOnTap([state, option] { if (state) state->selectPeriod(option); });

#include <functional>

#include <QWidget>

#include "widgets/theme.h"

namespace corvanta::commerce {

class ThemedBox : public QWidget {
public:
    using ColorFn = std::function<QColor(const widgets::Theme&)>;

    ThemedBox(ColorFn fill, double radius, QWidget* parent = nullptr, ColorFn border = {}, double borderWidth = 1);

    // onTap runs after the click's event, so it may rebuild what this box is
    // in; none: the box takes no clicks.
    void setOnTap(std::function<void()> onTap);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ColorFn fill_, border_;
    double radius_, borderWidth_;
    std::function<void()> onTap_;
};

}  // namespace corvanta::commerce
