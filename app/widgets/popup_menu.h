#pragma once
// The popup menu: a card of items opened under a button, inside the window
// (a modal route without a scrim). A tap on an item closes the menu with the
// item's value; a tap outside closes it with none. An item shows a text, or
// a widget of the page's own (taken over).
//
//   std::vector<PopupMenuItem> items{PopupMenuItem::text("light", msgs.light(), current == light),
//                                    PopupMenuItem::divider()};
//   auto picked = co_await showPopupMenu(button, std::move(items));

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "widgets/modal_route.h"

namespace corvanta::widgets {

struct PopupMenuStyle {
    int offset = 10;  // below the anchor
    double radius = 16;
    int elevation = 4;
    int itemHeight = 48;
    int horizontalPadding = 12;
    int minWidth = 112;
    int maxWidth = 280;

    static PopupMenuStyle standard() { return {}; }
};

struct PopupMenuItem {
    QString value;           // empty for a divider
    QString label;
    bool selected = false;   // bold in the primary colour, with a check mark
    QWidget* widget = nullptr;  // in place of the label; taken over
    bool isDivider = false;

    static PopupMenuItem text(QString value, QString label, bool selected = false)
    {
        return {std::move(value), std::move(label), selected, nullptr, false};
    }
    static PopupMenuItem custom(QString value, QWidget* widget) { return {std::move(value), {}, false, widget, false}; }
    static PopupMenuItem divider() { return {{}, {}, false, nullptr, true}; }
};

// The card of the menu's items.
class PopupMenu : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupMenu)

public:
    PopupMenu(std::vector<PopupMenuItem> items, PopupMenuStyle style = {}, QWidget* parent = nullptr);

    // The item rows (dividers excluded), in order.
    const std::vector<QWidget*>& rows() const { return rows_; }
    QSize sizeHint() const override;

signals:
    void picked(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PopupMenuStyle style_;
    std::vector<QWidget*> rows_;
};

class PopupMenuRoute : public ModalRoute {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupMenuRoute)

public:
    // anchor: the button the menu opens under (its window position now).
    PopupMenuRoute(const QWidget* anchor, std::vector<PopupMenuItem> items, PopupMenuStyle style = {});
    PopupMenu* menu() const { return menu_; }

protected:
    QWidget* buildContent(QWidget* barrier) override;
    QRect contentGeometry(const QRect& area, double t) const override;
    void applyAnimation(double t, bool reversing) override;
    double scrimOpacity() const override { return 0; }

private:
    QRect anchorRect_;
    std::vector<PopupMenuItem> items_;
    PopupMenuStyle style_;
    PopupMenu* menu_ = nullptr;
};

// The chosen item's value; none when dismissed or without a navigator.
QCoro::Task<std::optional<QString>> showPopupMenu(QWidget* anchor, std::vector<PopupMenuItem> items,
                                                  PopupMenuStyle style = {});

}  // namespace corvanta::widgets
