#include "widgets/text_label.h"

#include <QEvent>

namespace corvanta::widgets {

TextLabel::TextLabel(const QString& text, StyleRole style, ColorRole color, QWidget* parent)
    : QLabel(text, parent), style_(style), color_(color)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

void TextLabel::sync()
{
    const Theme& theme = Theme::of(this);
    const QFont f = (theme.text.*style_).font();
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
