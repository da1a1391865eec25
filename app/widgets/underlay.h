#pragma once
// What lies below a widget, as an opaque pixmap: its ancestors up to the
// nearest one that paints its whole rectangle, the widget itself left out.
// An animated widget paints its frames over it with WA_OpaquePaintEvent on,
// so a frame repaints its own rectangle and not the page below. Rendered
// outside the widget's paint event (a widget cannot render while it paints).
//
//   underlay_.render();                          // after anything below changed
//   setAttribute(Qt::WA_OpaquePaintEvent, true);
//   ...
//   void paintEvent(QPaintEvent*) override
//   {
//       if (underlay_.isRendering())
//           return;   // being left out of its own underlay
//       QPainter p(this);
//       p.drawPixmap(0, 0, underlay_.pixmap());
//   }

#include <QPixmap>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace corvanta::widgets {

class Underlay {
public:
    explicit Underlay(QWidget* owner) : owner_(owner) {}

    void render();
    const QPixmap& pixmap() const { return pixmap_; }
    // Rendered for the owner's present size, place and pixel ratio.
    bool isCurrent() const;
    void clear() { pixmap_ = QPixmap(); }
    bool isRendering() const { return rendering_; }
    // The ancestor the underlay is rendered from.
    QWidget* base() const;

private:
    QWidget* owner_;
    QPixmap pixmap_;
    QPointer<QWidget> base_;
    QPoint place_;
    bool rendering_ = false;
};

}  // namespace corvanta::widgets
