#pragma once
// Paints a widget (and everything in it) at an opacity, scaled about its
// centre and moved by an offset: the snapshot the transitions draw while they
// run. At rest (opaque, unscaled, unmoved) it turns itself off, so the widget
// paints directly.

#include <QGraphicsEffect>
#include <QPointF>

namespace corvanta::widgets {

class TransitionEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransitionEffect)

public:
    explicit TransitionEffect(QObject* parent = nullptr);

    // offset in pixels.
    void set(double opacity, double scale, QPointF offset = {});
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;

private:
    double opacity_ = 1, scale_ = 1;
    QPointF offset_;
};

}  // namespace corvanta::widgets
