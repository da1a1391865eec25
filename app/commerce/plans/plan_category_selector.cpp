/*
 * Paints three equal segments over a highlight and turns a left-button release into tapped(). A
 * tap does not move the selection; the owner answers it with setSelected(), which notes where the
 * highlight stands and restarts the slide. Every step of the animation repaints the widget, and
 * the paint derives both the highlight's place and the icon sizes from the same slide value, where
 * 1.0 means at rest.
 */
#include "commerce/plans/plan_category_selector.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "commerce/plans/plan_paint.h"
#include "commerce/plans/plans_state.h"
#include "l10n/localized_messages.h"
#include "widgets/animation_controller.h"
#include "widgets/icons.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using plan_paint::containerOrPrimary;
using plan_paint::raisedSurface;
using plan_paint::styled;
using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

namespace {

// Indexed by category, in the same order as the cases of categoryLabel().
constexpr core::IconCode categoryIcons[planCategoryCount] = {0xF55C, 0xF00F7, 0xF719};

QString categoryLabel(int index)
{
    const l10n::LocalizedMessages m;
    switch (index) {
    case 0:
        return m.all();
    case 1:
        return m.periodic();
    default:
        return m.oneTimePrice();
    }
}

}  // namespace

PlanCategorySelector::PlanCategorySelector(int selected, QWidget* parent)
    : QWidget(parent), selected_(selected), previous_(selected),
      slide_(new widgets::AnimationController(planTabDuration, this, 1.0))
{
    setObjectName(QStringLiteral("planCategorySelector"));
    setFixedHeight(46);  // the 40-high box and its shadow below
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(slide_, &widgets::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void PlanCategorySelector::setSelected(int index, bool animated)
{
    if (index == selected_)
        return;
    // A slide under way goes on from where it stands.
    previous_ = selected_;
    // Must be read before selected_ and the slide change, as highlightLeft() depends on both. At a
    // width of 300, a slide from segment 0 to 2 that is halfway by the curve stands at 100;
    // choosing 0 again then starts from 100, not from 200.
    fromLeft_ = highlightLeft();
    selected_ = index;
    slide_->reset();
    if (animated)
        slide_->forward();
    else
        slide_->setValue(1.0);
    update();
}

void PlanCategorySelector::setNarrow(bool narrow)
{
    // Only the icon and text sizes depend on this, not the widget's height, so a repaint is
    // enough.
    narrow_ = narrow;
    update();
}

int PlanCategorySelector::segmentAt(QPoint pos) const
{
    // Only the 40-high box reacts, not the strip below it that holds the shadow.
    if (pos.y() < 0 || pos.y() >= 40 || pos.x() < 0 || pos.x() >= width() || width() <= 0)
        return -1;
    // Multiplies before dividing to keep the integer precision: at a width of 300, x = 250 gives
    // 750 / 300, segment 2.
    return std::clamp(pos.x() * planCategoryCount / width(), 0, planCategoryCount - 1);
}

double PlanCategorySelector::highlightLeft() const
{
    const double segment = width() / double(planCategoryCount);
    const double target = selected_ * segment;
    // At rest the place comes from the current width alone, so the highlight follows a resize.
    // fromLeft_ is empty until the first change of selection.
    if (!fromLeft_ || slide_->value() >= 1.0)
        return target;
    const double v = planTabCurve(slide_->value());
    return *fromLeft_ + (target - *fromLeft_) * v;
}

void PlanCategorySelector::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it is drawn sharp and
    // stays inside the widget.
    const QRectF box = QRectF(0, 0, width(), 40).adjusted(0.5, 0.5, -0.5, -0.5);
    widgets::paintShadow(p, box.translated(0, 1), 12, 3, withAlpha(c.shadow, 0.5));
    QPainterPath outline;
    outline.addRoundedRect(box, 12, 12);
    p.fillPath(outline, raisedSurface(t));
    p.setPen(QPen(t.dark() ? withAlpha(c.outlineVariant, 0.3) : withAlpha(c.outline, 0.2), 1));
    p.drawPath(outline);

    const double segment = width() / double(planCategoryCount);
    const QRectF highlight(highlightLeft() + 3, 3, segment - 6, 34);
    QPainterPath lit;
    lit.addRoundedRect(highlight, 9, 9);
    p.fillPath(lit, containerOrPrimary(c));
    p.setPen(QPen(withAlpha(c.outlineVariant, 0.3), 1));
    p.drawPath(lit);

    const double progress = planTabCurve(slide_->value());
    const int iconSize = narrow_ ? 16 : 18;
    const double textSize = narrow_ ? 13 : 14;
    for (int i = 0; i < planCategoryCount; ++i) {
        const bool on = i == selected_;
        const QColor ink = on ? c.onPrimaryContainer : withAlpha(c.onSurfaceVariant, 0.7);
        const QFont font = styled(t.text.labelLarge, on ? QFont::DemiBold : QFont::Medium, textSize, t.textScale);
        const QString label = categoryLabel(i);
        const QFontMetricsF fm(font);
        // The chosen icon grows a little; the one left shrinks back.
        double scale = 1.0;
        // The two scales always add up to 2.1: halfway both icons are at 1.05. Before any change
        // previous_ equals selected_, so the first branch wins and no second icon is enlarged.
        if (on)
            scale = 1.0 + 0.1 * progress;
        else if (i == previous_)
            scale = 1.1 - 0.1 * progress;
        const double icon = iconSize * scale;
        const double room = segment - 12;
        // The label gets what the icon and the gap of 6 leave, never less than zero. In a segment
        // of 100 with a 17.6 icon that is at most 88 - 17.6 - 6 = 64.4; icon and label are then
        // centred as one block.
        const double textWidth = std::min(fm.horizontalAdvance(label), std::max(0.0, room - icon - 6));
        const double left = i * segment + (segment - (icon + 6 + textWidth)) / 2;
        const double mid = 20;
        widgets::paintIcon(p, categoryIcons[i], QRectF(left, mid - icon / 2, icon, icon), ink);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(left + icon + 6, 3, textWidth + 1, 34), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(label, Qt::ElideRight, textWidth + 1));
    }
}

void PlanCategorySelector::mouseReleaseEvent(QMouseEvent* event)
{
    // The segment under the release counts, wherever the press began. Other buttons and places
    // outside the box go on to the base class.
    const int index = segmentAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) {
        event->accept();
        emit tapped(index);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace corvanta::commerce
