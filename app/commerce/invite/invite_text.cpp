/*
 * Shows a text in a style and colour role looked up in the current theme at each polish,
 * reparenting and paint, so a theme switch takes effect with the next repaint. full_ keeps the
 * whole text, while the label itself may hold a version cut to its width. Each cut starts from
 * full_, so a widened label gets its words back.
 */
#include "commerce/invite/invite_text.h"

#include <QEvent>
#include <QFontMetrics>

#include "widgets/locale_texts.h"

namespace corvanta::commerce {

InviteText::InviteText(const l10n::Text& text, widgets::TextStyle style, ColorRole color, QWidget* parent)
    : QLabel(text, parent), style_(style), color_(color), full_(text)
{
    setTextFormat(Qt::PlainText);
    // The shown text may be the full one cut: the full one follows.
    widgets::onLocaleChange(this, [this] {
        if (full_.refresh())
            setFullText(full_);
    });
}

void InviteText::setColorRole(ColorRole color)
{
    color_ = color;
    sync();
    update();
}

void InviteText::setTextStyle(widgets::TextStyle style)
{
    style_ = style;
    sync();
}

void InviteText::setElided(bool elided)
{
    elided_ = elided;
    setWordWrap(!elided);
    setSizePolicy(elided ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    applyElision();
}

void InviteText::setFullText(const l10n::Text& text)
{
    full_ = text;
    setText(text);
    applyElision();
}

void InviteText::setMonospace(bool monospace)
{
    monospace_ = monospace;
    sync();
}

void InviteText::sync()
{
    const widgets::Theme& theme = widgets::Theme::of(this);
    QFont f = style_.scaled(theme.textScale).font();
    if (monospace_) {
        f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"), QStringLiteral("monospace")});
        f.setStyleHint(QFont::Monospace);
    }
    // sync() also runs from paintEvent, so equal values are left alone and a paint does not set
    // off further updates. A new font changes the text's width, so the cut is made again.
    if (font() != f) {
        setFont(f);
        applyElision();
    }
    const QColor c = theme.colors.*color_;
    if (palette().color(QPalette::WindowText) != c) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        setPalette(p);
    }
}

QSize InviteText::minimumSizeHint() const
{
    if (!elided_)
        return QLabel::minimumSizeHint();
    // Zero width lets a layout squeeze the label below its text, which is then cut; the height
    // still fits the line.
    return {0, QLabel::minimumSizeHint().height()};
}

bool InviteText::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
        sync();
    return QLabel::event(event);
}

void InviteText::paintEvent(QPaintEvent* event)
{
    sync();
    QLabel::paintEvent(event);
}

void InviteText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    applyElision();
}

void InviteText::applyElision()
{
    if (!elided_)
        return;
    const QString shown = QFontMetrics(font()).elidedText(full_, Qt::ElideRight, width());
    // A new text changes the size hint and can bring another resize, which leads back here;
    // leaving an unchanged text alone ends that round.
    if (shown != text())
        setText(shown);
}

}  // namespace corvanta::commerce
