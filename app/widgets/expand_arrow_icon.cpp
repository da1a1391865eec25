/*
 * Draws one icon and rotates it by a value that an animation controller moves between 0 and 1.
 * setExpanded starts the controller in one direction, its valueChanged signal asks for a repaint,
 * and paintEvent reads the angle afresh.
 */
#include "widgets/expand_arrow_icon.h"

#include <QPainter>

#include "widgets/animation_controller.h"
#include "widgets/curves.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {
constexpr core::IconCode expandMore = 0xE246;
}

// The controller starts at the end that matches the flag, so an arrow created expanded appears
// already turned.
ExpandArrowIcon::ExpandArrowIcon(bool expanded, QWidget* parent, int size)
    : QWidget(parent), expanded_(expanded), size_(size),
      turn_(new AnimationController(durations::short4, this, expanded ? 1.0 : 0.0))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(turn_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void ExpandArrowIcon::setExpanded(bool expanded)
{
    // Repeating the current state must not start the animation again.
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    if (expanded)
        turn_->forward();
    else
        turn_->reverse();
}

void ExpandArrowIcon::setColor(const QColor& color)
{
    color_ = color;
    update();
}

double ExpandArrowIcon::angle() const
{
    return 180.0 * curves::easeInOut(turn_->value());
}

void ExpandArrowIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre, turns, and moves it back: a 24 px arrow pivots about (12,
    // 12) rather than its top left corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle());
    p.translate(-width() / 2.0, -height() / 2.0);
    paintIcon(p, expandMore, rect(), color_.isValid() ? color_ : Theme::of(this).colors.onSurfaceVariant);
}

}  // namespace corvanta::widgets
