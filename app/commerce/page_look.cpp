/*
 * Small layout and shape helpers for dialogs and pages: framing, refitting, centring and a
 * top-rounded outline.
 */
#include "commerce/page_look.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QVBoxLayout>

#include "widgets/dialog_frame.h"
#include "widgets/modal_route.h"
#include "widgets/route.h"

namespace corvanta::commerce {

void frameDialog(QWidget* dialog, const l10n::Text& title, QWidget* content, std::vector<QWidget*> actions)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new widgets::DialogFrame(title, content, actions, dialog));
}

void fitRoute(QWidget* dialog)
{
    // Delivers the pending layout requests of all widgets now, so relayout measures current sizes;
    // a dialog outside a ModalRoute is then left alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (auto* route = qobject_cast<widgets::ModalRoute*>(widgets::Route::of(dialog)))
        route->relayout();
}

QWidget* centred(QWidget* child)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QPainterPath topRounded(const QRectF& r, double radius)
{
    QPainterPath p;
    // Extended by the radius so the clip cuts the lower arcs off: at height 40 and radius 12 they
    // lie between 40 and 52.
    p.addRoundedRect(r.adjusted(0, 0, 0, radius), radius, radius);
    QPainterPath clip;
    clip.addRect(r);
    return p.intersected(clip);
}

}  // namespace corvanta::commerce
