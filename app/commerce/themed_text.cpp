/*
 * Keeps label fonts and colours in step with the theme by resolving them when needed: sync() runs
 * on polish, on a change of parent and before each paint, and writes only what differs. Colour
 * functions are called with the theme found at that moment. Eliding changes only what is painted;
 * text() keeps the whole string.
 */
#include "commerce/themed_text.h"

#include <QEvent>
#include <QPainter>

#include "widgets/locale_texts.h"

namespace corvanta::commerce {

using widgets::TextStyle;
using widgets::Theme;

ThemedText::ThemedText(const l10n::Text& text, TextStyle widgets::TextTheme::*style, ColorFn color, bool bold,
                       QWidget* parent)
    : QLabel(parent), style_(style), color_(std::move(color)), bold_(bold)
{
    setTextFormat(Qt::PlainText);
    widgets::setText(this, text);
}

ThemedText* ThemedText::struck()
{
    strike_ = true;
    return this;
}

ThemedText* ThemedText::wrapped()
{
    setWordWrap(true);
    return this;
}

ThemedText* ThemedText::elided()
{
    elide_ = true;
    // An ignored horizontal policy makes the layout disregard the text's width; with the zero
    // minimum from minimumSizeHint() the label can shrink below its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return this;
}

QSize ThemedText::minimumSizeHint() const
{
    return elide_ ? QSize(0, QLabel::minimumSizeHint().height()) : QLabel::minimumSizeHint();
}

bool ThemedText::event(QEvent* e)
{
    if (e->type() == QEvent::Polish || e->type() == QEvent::ParentChange)
        sync();
    return QLabel::event(e);
}

void ThemedText::paintEvent(QPaintEvent* e)
{
    sync();
    if (!elide_) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QRect r = contentsRect();
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

void ThemedText::sync()
{
    const Theme& theme = Theme::of(this);
    TextStyle style = theme.text.*style_;
    if (bold_)
        style = style.withWeight(QFont::Bold);
    QFont f = style.font();
    f.setStrikeOut(strike_);
    // setFont() and setPalette() ask for a repaint and sync() itself runs in paintEvent(), so
    // without these comparisons one paint would cause the next.
    if (font() != f)
        setFont(f);
    const QColor c = color_(theme);
    if (palette().color(QPalette::WindowText) != c) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        setPalette(p);
    }
}

ThemedText::ColorFn roleColor(QColor widgets::ColorScheme::*role, double opacity)
{
    // Holds the member pointer, not a colour, so the same function serves whichever theme it is
    // given.
    return [role, opacity](const Theme& t) { return widgets::withAlpha(t.colors.*role, opacity); };
}

ThemedText::ColorFn roleColor(QColor widgets::ColorScheme::*role, double dark, double light)
{
    return [role, dark, light](const Theme& t) { return widgets::withAlpha(t.colors.*role, t.dark() ? dark : light); };
}

ThemedIcon::ThemedIcon(widgets::IconCode code, int size, ThemedText::ColorFn color, QWidget* parent)
    : MaterialIcon(code, size, parent), color_(std::move(color))
{
}

void ThemedIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    widgets::paintIcon(p, code(), rect(), color_(widgets::Theme::of(this)));
}

}  // namespace corvanta::commerce
