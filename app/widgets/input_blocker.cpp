/*
 * Mouse button, mouse move, wheel and context-menu events end here, because event() accepts them
 * and returns true; other types, such as paint or key events, get QWidget's own handling.
 */
#include "widgets/input_blocker.h"

#include <QEvent>

namespace corvanta::widgets {

InputBlocker::InputBlocker(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

bool InputBlocker::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        e->accept();
        return true;
    default:
        return QWidget::event(e);
    }
}

}  // namespace corvanta::widgets
