#pragma once
// The colour wheel: a square hue and saturation picker bound to a colour
// value notifier. Hue runs round the circle, saturation from the centre out;
// a press or drag writes the colour under the pointer (at the notifier's
// current brightness) into the notifier, and every change of the notifier
// redraws the marker.
//
//   ValueNotifier<QColor> color{QColor(0xFF1976D2)};
//   auto* wheel = new ColorWheel(color, this);   // 250 x 250 in the palette dialog

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "widgets/value_notifier.h"

namespace corvanta::widgets {

class ColorWheel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorWheel)

public:
    explicit ColorWheel(ValueNotifier<QColor>& colorNotifier, QWidget* parent = nullptr, int side = 250);

    // The colour of a point of the widget (outside the wheel: its rim).
    QColor colorAt(QPointF pos) const;
    // The marker's place for a colour.
    QPointF positionOf(const QColor& color) const;
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double radius() const;
    void pick(QPointF pos);

    ValueNotifier<QColor>& color_;
    int side_;
    QPixmap wheel_;
};

}  // namespace corvanta::widgets
