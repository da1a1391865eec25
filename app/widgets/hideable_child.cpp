/*
 * Combines two independent settings, a placeholder size and a visible flag, into the state of the
 * child, the effect and the size limits. Both setters store their value and call apply, which
 * works everything out again, so their order does not matter. The placeholder wins when both are
 * set.
 */
#include "widgets/hideable_child.h"

#include "widgets/transition_effect.h"

namespace corvanta::widgets {

HideableChild::HideableChild(QWidget* child, QWidget* parent)
    : ChildBox(child, parent), effect_(new TransitionEffect(this))
{
    setGraphicsEffect(effect_);
}

void HideableChild::setPlaceholderSize(std::optional<QSize> size)
{
    placeholder_ = size;
    apply();
}

void HideableChild::setIsVisible(bool visible)
{
    visible_ = visible;
    apply();
}

void HideableChild::apply()
{
    QWidget* c = child();
    if (c) {
        c->setVisible(!placeholder_);
        // Not visible: no input and no focus. Disabling does both for the
        // whole subtree; it is undone only when it was done here.
        const bool inert = !visible_ && !placeholder_;
        // The child's own enabled state is saved once, on entering the inert state. Saving it
        // again on a repeated call would record the false set here, and the child would stay
        // disabled.
        if (inert && !childDisabledHere_) {
            childWasEnabled_ = c->isEnabled();
            c->setEnabled(false);
            childDisabledHere_ = true;
        } else if (!inert && childDisabledHere_) {
            c->setEnabled(childWasEnabled_);
            childDisabledHere_ = false;
        }
    }
    // Opacity 0 rather than hiding keeps the child in the layout at its size.
    effect_->set(visible_ || placeholder_ ? 1.0 : 0.0, 1.0);
    if (placeholder_)
        setFixedSize(*placeholder_);
    else {
        // setFixedSize had set both limits, so both must be opened again or the box would keep the
        // placeholder's size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    updateGeometry();
    update();
}

QSize HideableChild::sizeHint() const
{
    return placeholder_ ? *placeholder_ : ChildBox::sizeHint();
}

bool HideableChild::hasHeightForWidth() const
{
    return !placeholder_ && ChildBox::hasHeightForWidth();
}

int HideableChild::heightForWidth(int width) const
{
    return placeholder_ ? placeholder_->height() : ChildBox::heightForWidth(width);
}

}  // namespace corvanta::widgets
