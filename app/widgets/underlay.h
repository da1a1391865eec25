#pragma once
// What lies below a widget, as an opaque pixmap: its ancestors up to the
// nearest one that paints its whole rectangle, the widget itself left out.
// An animated widget paints its frames over it with WA_OpaquePaintEvent on,
// so a frame repaints its own rectangle and not the page below. Rendered
// outside the widget's paint event (a widget cannot render while it paints).
//
//   void paintEvent(QPaintEvent*) override
//   {
//       if (!underlay_.beginPaint())
//           return;   // being left out of its own underlay
//       QPainter p(this);
//       p.drawPixmap(0, 0, underlay_.pixmap());   // empty until rendered
//       ...
//   }
//   void showStep() { underlay_.ownChange(); update(); }   // repaints the owner only
//   void hideEvent(QHideEvent*) override { underlay_.release(); }

#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include "base/scheduler.h"

class QWidget;

namespace corvanta::widgets {

class Underlay {
public:
    explicit Underlay(QWidget* owner) : owner_(owner) {}
    ~Underlay() { renderTimer_.cancel(); }
    Underlay(const Underlay&) = delete;
    Underlay& operator=(const Underlay&) = delete;

    // From the owner's paint event: false while the underlay is rendered
    // (the owner paints nothing). Any paint but one of the owner's own
    // changes may follow a change below, so the underlay is rendered anew
    // just after it (on the next turn of the loop); from then on the owner
    // is opaque and painted again over it.
    bool beginPaint();
    // The next paint shows a change of the owner alone (a step, a new text).
    void ownChange() { ownChange_ = true; }
    // The owner hidden: the pixmap goes, and the owner paints transparent
    // again until the next render.
    void release();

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
    bool ownChange_ = false;
    base::TimerHandle renderTimer_;
};

}  // namespace corvanta::widgets
