/*
 * Holds a button's busy state and swallows the input that would press it meanwhile. setBusy flips
 * the flag and shows or hides the spinner, which resizeEvent keeps centred. The mouse and key
 * handlers look at the flag before they let QAbstractButton see an event.
 */
#include "widgets/busy_button.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "widgets/progress.h"

namespace corvanta::widgets {

BusyButton::BusyButton(QWidget* parent)
    : QAbstractButton(parent), spinner_(new CircularProgress(CircularProgressStyle::small(), this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    spinner_->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    // A press begun before the busy state would otherwise stay drawn as held, since its release is
    // swallowed while busy.
    setDown(false);
    spinner_->setVisible(busy);
    spinner_->setValue(std::nullopt);
    update();
}

void BusyButton::mousePressEvent(QMouseEvent* e)
{
    if (busy_)
        return e->accept();
    QAbstractButton::mousePressEvent(e);
}

void BusyButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (busy_)
        return e->accept();
    QAbstractButton::mouseReleaseEvent(e);
}

void BusyButton::keyPressEvent(QKeyEvent* e)
{
    // Other keys still pass to the base class, so the arrow keys can move the focus away.
    if (busy_ && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        return e->accept();
    QAbstractButton::keyPressEvent(e);
}

void BusyButton::resizeEvent(QResizeEvent*)
{
    const QSize s = spinner_->sizeHint();
    spinner_->move((width() - s.width()) / 2, (height() - s.height()) / 2);
}

bool BusyButton::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

}  // namespace corvanta::widgets
