/*
 * Builds a dialog's panel, centres it within the window's limits and turns animation progress into
 * opacity and scale. buildContent attaches the effect that applyAnimation later looks up on the
 * content, so the two must agree on its type.
 */
#include "widgets/dialog_route.h"

#include <algorithm>

#include <QWidget>

#include "widgets/curves.h"
#include "widgets/transition_effect.h"

namespace corvanta::widgets {

namespace {
// The material dialog: 280 to 560 wide, 40 from the sides and 24 from the
// top and bottom of the window at least.
constexpr int minWidth = 280, maxWidth = 560, sideInset = 40, edgeInset = 24;
}  // namespace

DialogRoute::DialogRoute(Builder builder, bool barrierDismissible)
    : ModalRoute(barrierDismissible), builder_(std::move(builder))
{
}

std::chrono::milliseconds DialogRoute::forwardDuration() const
{
    return std::chrono::milliseconds(150);
}

std::chrono::milliseconds DialogRoute::reverseDuration() const
{
    return std::chrono::milliseconds(75);
}

QWidget* DialogRoute::buildContent(QWidget* barrier)
{
    QWidget* content = builder_();
    content->setParent(barrier);
    content->setGraphicsEffect(new TransitionEffect(content));
    return content;
}

// The progress argument is ignored: the panel keeps its final rectangle throughout, and the
// scaling is left to the effect, so the animation does not change the layout size.
QRect DialogRoute::contentGeometry(const QRect& area, double) const
{
    QWidget* c = content();
    const int room = std::max(0, area.width() - 2 * sideInset);
    const QSize hint = c->sizeHint().expandedTo(c->minimumSizeHint());
    // The available room wins over the minimum: a hint of 200 becomes 280 in an area 1000 wide,
    // but 220 in one 300 wide. The width is settled first because the height may depend on it.
    const int width = std::min({std::max(minWidth, std::max(hint.width(), c->minimumWidth())), maxWidth, room});
    int height = c->hasHeightForWidth() ? c->heightForWidth(width) : hint.height();
    height = std::min(height, std::max(0, area.height() - 2 * edgeInset));
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

void DialogRoute::applyAnimation(double t, bool reversing)
{
    // Content whose effect was replaced or removed is shown without animation.
    auto* effect = qobject_cast<TransitionEffect*>(content()->graphicsEffect());
    if (!effect)
        return;
    // Forward: fade in over the first 30 % while scaling up from 0.8; reverse:
    // a plain fade.
    if (reversing) {
        effect->set(t, 1.0);
        return;
    }
    // At t = 0.15 the opacity is 0.5, and from 0.3 on it is full while the scale still grows
    // towards 1.
    effect->set(std::clamp(t / 0.3, 0.0, 1.0), 0.8 + 0.2 * curves::decelerate(t));
}

}  // namespace corvanta::widgets
