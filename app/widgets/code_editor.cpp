/*
 * Sets a plain-text editor up for code in the constructor, then brings its font size and palette
 * into line with the theme before each paint. syncLook does this for both.
 */
#include "widgets/code_editor.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include "widgets/theme.h"

namespace corvanta::widgets {

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    setFont(mono);
    setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')) * 2);
    document()->setDocumentMargin(spacing::l);
    syncLook();
}

void CodeEditor::syncLook()
{
    const Theme& theme = Theme::of(this);
    QFont mono = font();
    const double size = theme.text.bodyMedium.size * theme.textScale;
    // Font and palette are set only when they differ. Setting either asks for a repaint, so doing
    // it unconditionally from paintEvent could keep the editor painting without end.
    if (mono.pixelSize() != qRound(size))
        mono.setPixelSize(qRound(size));
    if (mono != font())
        setFont(mono);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, theme.colors.surfaceContainerLow);
    pal.setColor(QPalette::Text, theme.colors.onSurface);
    pal.setColor(QPalette::Highlight, withAlpha(theme.colors.primary, 0.3));
    pal.setColor(QPalette::HighlightedText, theme.colors.onSurface);
    if (pal != palette())
        setPalette(pal);
}

void CodeEditor::paintEvent(QPaintEvent* event)
{
    syncLook();
    QPlainTextEdit::paintEvent(event);
}

}  // namespace corvanta::widgets
