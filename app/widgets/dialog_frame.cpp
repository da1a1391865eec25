/*
 * Stacks an optional title, the content and an optional row of actions in a column, and paints the
 * rounded surface behind them. The column's own spacing is zero and each gap is added along with
 * its section, so a missing title or an empty action list leaves no blank space.
 */
#include "widgets/dialog_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

DialogFrame::DialogFrame(const l10n::Text& title, QWidget* content, const std::vector<QWidget*>& actions,
                         QWidget* parent, DialogFrameStyle style)
    : QWidget(parent), style_(style), content_(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(style.padding, style.padding, style.padding, style.padding);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        title_ = new TextLabel(title, &TextTheme::headlineSmall, &ColorScheme::onSurface, this);
        column->addWidget(title_);
        column->addSpacing(style.titleGap);
    }
    // The stretch gives spare height to the content. A null content is accepted and simply leaves
    // its place out.
    if (content)
        column->addWidget(content, 1);
    if (!actions.empty()) {
        column->addSpacing(style.actionsGap);
        auto* row = new QHBoxLayout;
        row->setSpacing(style.actionSpacing);
        // The leading stretch pushes the actions to the end of the row.
        row->addStretch(1);
        for (QWidget* action : actions)
            row->addWidget(action);
        column->addLayout(row);
    }
}

void DialogFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = Theme::of(this).colors;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), style_.radius, style_.radius);
    // Only the rounded path is filled, so the corners show what lies behind. Schemes without a
    // valid container colour fall back to the plain surface.
    p.fillPath(path, c.surfaceContainerHigh.isValid() ? c.surfaceContainerHigh : c.surface);
}

}  // namespace corvanta::widgets
