/*
 * Makes a frameless area that scrolls vertically and lets the surface behind it show through, and
 * wraps such an area in the kit's scroll bar.
 */
#include "views/home/home_scroll.h"

#include <QScrollArea>

#include "widgets/app_scrollbar.h"


namespace corvanta::views {

QScrollArea* newHomeScrollArea(QWidget* inner, const char* name)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QString id = QString::fromLatin1(name);
    area->setObjectName(id);
    inner->setObjectName(id + QStringLiteral("Inner"));
    // Selecting by object name limits the transparent background to the area and its inner widget;
    // cards inside keep theirs.
    area->setStyleSheet(QStringLiteral("#%1, #%1Inner { background: transparent; }").arg(id));
    inner->setAutoFillBackground(false);
    area->setWidget(inner);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QWidget* withKitScrollBar(QScrollArea* area)
{
    return new widgets::AppScrollbar(area);
}

}  // namespace corvanta::views
