/*
 * Measures a text as a single unwrapped line and makes the fixed-size empty widgets used as gaps.
 * Three widgets at spacing 4 become six entries: the widgets, two gaps of 4 between them and a
 * last gap of 8.
 */
#include "widgets/layout_helpers.h"

#include <QTextLayout>
#include <QWidget>

namespace corvanta::widgets {

namespace {
QWidget* gap(int width)
{
    auto* box = new QWidget;
    box->setFixedSize(width, 0);
    return box;
}
}  // namespace

QWidget* verticalGap(int height)
{
    auto* box = new QWidget;
    box->setFixedHeight(height);
    return box;
}

QSizeF measureTextSize(const QString& text, const TextStyle& style, double textScale)
{
    const TextStyle scaled = style.scaled(textScale);
    QTextLayout layout(text, scaled.font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // No line width is set, so the width is read only after endLayout has finished the line. An
    // empty text measures 0 wide but still has the line height.
    layout.endLayout();
    const double width = line.isValid() ? line.naturalTextWidth() : 0.0;
    return {width, scaled.lineHeight};
}

std::vector<QWidget*> spaceWidgets(const std::vector<QWidget*>& widgets, int spacing)
{
    std::vector<QWidget*> out;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (i > 0)
            out.push_back(gap(spacing));
        out.push_back(widgets[i]);
    }
    out.push_back(gap(8));
    return out;
}

}  // namespace corvanta::widgets
