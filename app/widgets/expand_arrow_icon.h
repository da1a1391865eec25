#pragma once
// An arrow that turns by half a turn, animated, while its expanded flag is
// true.

#include <QColor>
#include <QWidget>

namespace corvanta::widgets {

class AnimationController;

class ExpandArrowIcon : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpandArrowIcon)

public:
    explicit ExpandArrowIcon(bool expanded = false, QWidget* parent = nullptr, int size = 24);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    void setColor(const QColor& color);
    // Degrees, 0 collapsed, 180 expanded.
    double angle() const;
    AnimationController* controller() const { return turn_; }
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool expanded_;
    int size_;
    QColor color_;
    AnimationController* turn_;
};

}  // namespace corvanta::widgets
