#pragma once
// A scroll view with the kit's thin scroll bar: the view's own vertical bar
// is replaced by one that draws a slim rounded thumb, wider under the
// pointer, and nothing when there is nothing to scroll.
//
//   auto* list = new QListView;
//   new AppScrollbar(list, this);

#include <QScrollBar>

#include "widgets/child_box.h"

class QAbstractScrollArea;
class QColor;

namespace corvanta::storage {
struct ColorScheme;
}

namespace corvanta::widgets {

class KitScrollBar : public QScrollBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitScrollBar)

public:
    explicit KitScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Paints the given colour of the theme under the thumb: where the bar
    // stands on that colour anyway, a move of the thumb then repaints only
    // the bar and not the widgets beneath it.
    void setBackdrop(QColor storage::ColorScheme::*role);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QColor storage::ColorScheme::*backdrop_ = nullptr;
};

class AppScrollbar : public ChildBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppScrollbar)

public:
    explicit AppScrollbar(QAbstractScrollArea* view, QWidget* parent = nullptr);
    QAbstractScrollArea* view() const { return view_; }

private:
    QAbstractScrollArea* view_;
};

}  // namespace corvanta::widgets
