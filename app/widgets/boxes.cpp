/*
 * Wrappers that change how a child widget takes input or is drawn, without the child knowing.
 * LongPressBox and DisabledBox work through event filters on the child and its descendants,
 * GreyscaleBox through a graphics effect on itself. DisabledBox also lays a blocker over the
 * child, and its filter handles the keys that a covering widget cannot stop.
 */
#include "widgets/boxes.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/input_blocker.h"

namespace corvanta::widgets {

// While the base constructor runs, virtual calls do not reach this class's childEvent(), so the
// child is watched here.
LongPressBox::LongPressBox(QWidget* child, QWidget* parent) : ChildBox(child, parent)
{
    if (child)
        watch(child);
}

LongPressBox::~LongPressBox()
{
    timer_.cancel();
}

void LongPressBox::childEvent(QChildEvent* e)
{
    if (e->added() && e->child()->isWidgetType())
        watch(e->child());
    ChildBox::childEvent(e);
}

// Qt sends a press to the innermost widget first, so descendants need the filter too. Installing
// it again on the same object does not double it.
void LongPressBox::watch(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* o : object->findChildren<QObject*>())
        if (o->isWidgetType())
            o->installEventFilter(this);
}

bool LongPressBox::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton)
            break;
        fired_ = false;
        pressAt_ = me->globalPosition().toPoint();
        // A press that a widget ignores goes on to its parent and can arrive here again;
        // cancelling first leaves one timer running.
        timer_.cancel();
        timer_ = base::scheduler().singleShot(holdTime, [this] {
            fired_ = true;
            emit longPressed();
        });
        break;
    }
    case QEvent::MouseMove:
        // Distance is summed over both axes: 7 and 5 still hold, 8 and 5 cancel.
        if ((static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - pressAt_).manhattanLength() > 12)
            timer_.cancel();
        break;
    case QEvent::MouseButtonRelease:
        timer_.cancel();
        if (fired_) {
            // The long press was the gesture: the release is no tap.
            fired_ = false;
            // The button never sees the swallowed release and would stay pressed; setDown(false)
            // lifts it without a click.
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                button->setDown(false);
            return true;
        }
        break;
    default:
        break;
    }
    return ChildBox::eventFilter(watched, e);
}

namespace {
// Draws the source in grey tones by luminance.
class GreyscaleEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap pm = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        // This format is not premultiplied, so qGray works on the true colours and alpha is kept.
        // Pure red becomes grey 87.
        QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int g = qGray(px[x]);
                px[x] = qRgba(g, g, g, qAlpha(px[x]));
            }
        }
        painter->save();
        // The pixmap and offset are already in device coordinates; the painter's transform would
        // be applied to them twice.
        painter->setWorldTransform(QTransform());
        painter->drawImage(offset, image);
        painter->restore();
    }
};
}  // namespace

GreyscaleBox::GreyscaleBox(QWidget* child, bool greyscale, QWidget* parent) : ChildBox(child, parent)
{
    // The widget owns the effect, whose enabled flag is the one record of the greyscale state.
    setGraphicsEffect(new GreyscaleEffect(this));
    setGreyscale(greyscale);
}

void GreyscaleBox::setGreyscale(bool greyscale)
{
    graphicsEffect()->setEnabled(greyscale);
}

bool GreyscaleBox::isGreyscale() const
{
    return graphicsEffect()->isEnabled();
}

DisabledBox::DisabledBox(QWidget* child, bool enabled, QWidget* parent)
    : ChildBox(child, parent), blocker_(new InputBlocker(this)), enabled_(true)
{
    if (child) {
        child->installEventFilter(this);
        for (QWidget* w : child->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    setInputEnabled(enabled);
}

void DisabledBox::setInputEnabled(bool enabled)
{
    enabled_ = enabled;
    blocker_->setVisible(!enabled);
    // Keeps the blocker above the child, where it meets the mouse first.
    blocker_->raise();
    if (!enabled && child() && (child()->hasFocus() || child()->isAncestorOf(focusWidget())))
        child()->clearFocus();
    placeChild();
}

bool DisabledBox::eventFilter(QObject* watched, QEvent* e)
{
    // Keys and shortcuts reach the child past the blocker; drop them too.
    if (!enabled_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
                      e->type() == QEvent::Shortcut || e->type() == QEvent::ShortcutOverride))
        return true;
    return ChildBox::eventFilter(watched, e);
}

// The blocker is in no layout, so it is resized here to go on covering the whole box.
void DisabledBox::placeChild()
{
    ChildBox::placeChild();
    if (blocker_)
        blocker_->setGeometry(rect());
}

}  // namespace corvanta::widgets
