#pragma once
// The default style sheets of the three panel-text renderers, made from the
// current theme (colour roles and text styles, already scaled). Qt's rich
// text knows a subset of CSS; what it lacks the renderer paints itself (the
// blockquote bar, the rule colour) or comes as close as the subset allows.
//
//   document.setDefaultStyleSheet(noticeStyleSheet(Theme::of(this)));

#include <QColor>
#include <QString>

#include "widgets/theme.h"

namespace corvanta::commerce {

enum class RichTextKind { notice, article, compact };

QString noticeStyleSheet(const widgets::Theme& theme);
QString articleStyleSheet(const widgets::Theme& theme);
// compact: 13-pixel body text instead of 14.
QString compactStyleSheet(const widgets::Theme& theme, bool compact);

// The monospace family of code: "JetBrains Mono" when installed, else the
// system's fixed font.
QString monospaceFamily();

// Painted by the renderer: the bar left of a quote and the rule of an hr.
struct RichTextDecorations {
    QColor quoteBar;
    double quoteBarWidth = 4;
    double quoteBarLeft = 12;  // from the quote's outer left edge
    QColor rule;
};
RichTextDecorations decorationsFor(const widgets::Theme& theme);

// Body text size of each renderer.
double bodyTextSize(RichTextKind kind, bool compact = false);

}  // namespace corvanta::commerce
