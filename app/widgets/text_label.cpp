/*
 * Keeps a label's font and text colour equal to one style and one colour role of the current
 * theme. Both are stored as member pointers, and sync() looks them up in Theme::of() on polish, on
 * a parent change and before each paint.
 */
#include "widgets/text_label.h"

#include <QEvent>

#include "widgets/locale_texts.h"

namespace corvanta::widgets {

TextLabel::TextLabel(const l10n::Text& text, StyleRole style, ColorRole color, QWidget* parent)
    : QLabel(parent), style_(style), color_(color)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setText(text);
}

void TextLabel::setText(const l10n::Text& text)
{
    widgets::setText(static_cast<QLabel*>(this), text);
}

void TextLabel::sync()
{
    const Theme& theme = Theme::of(this);
    const QFont f = (theme.text.*style_).font();
    // sync() runs inside paintEvent(), so font and palette are set only on a difference; setting
    // them each time would keep asking for new paints.
    if (font() != f)
        setFont(f);
    const QColor c = theme.colors.*color_;
    if (palette().color(QPalette::WindowText) != c) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        setPalette(p);
    }
}

bool TextLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
        sync();
    return QLabel::event(event);
}

void TextLabel::paintEvent(QPaintEvent* event)
{
    sync();
    QLabel::paintEvent(event);
}

}  // namespace corvanta::widgets
