#pragma once
// What a panel text may cost to lay out. Qt's text layout is quadratic in
// an unbroken run, in the nesting of blocks and in the cells of a table
// row, so a hostile text could hold the window for minutes: past these
// bounds the text is cut, flattened or given break opportunities instead.
// An ordinary notice passes unchanged.
//
//   QString html = boundPanelHtml(noticeHtml(boundPanelSource(text)));

#include <QString>

namespace corvanta::commerce {

struct PanelTextBounds {
    // Characters of source text kept; the rest is left out with an ellipsis.
    qsizetype maxLength = 64 * 1024;
    // Elements open at once; deeper ones lose their tags, not their text.
    int maxDepth = 64;
    // Cells of one table row; later ones are left out.
    int maxColumns = 64;
    // Characters without a break opportunity before an invisible one (a
    // zero-width space) is put in.
    int maxUnbrokenRun = 64;
};

inline constexpr PanelTextBounds panelTextBounds{};

// The source (HTML, Markdown or plain text) cut to maxLength; a cut is
// logged with the text's size, never its content.
QString boundPanelSource(const QString& text, const PanelTextBounds& bounds = panelTextBounds);

// HTML as the renderers lay it out, within maxDepth, maxColumns and
// maxUnbrokenRun.
QString boundPanelHtml(const QString& html, const PanelTextBounds& bounds = panelTextBounds);

}  // namespace corvanta::commerce
