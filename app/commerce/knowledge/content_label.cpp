/*
 * Draws the texts and icons of the content pages from theme roles and builds the failure view out
 * of them. ContentLabel copies its font and colour into the widget in sync(), which runs at
 * construction, polish, reparenting and each paint, while ContentIcon keeps no copy and reads the
 * theme as it paints. An elided label is cut only in the painting, so text() still gives the full
 * string.
 */
#include "commerce/knowledge/content_label.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/one_line.h"

namespace corvanta::commerce {

using widgets::Button;
using widgets::ButtonStyle;
using widgets::ColorScheme;
using widgets::TextStyle;
using widgets::TextTheme;
using widgets::Theme;
using widgets::paintIcon;
using widgets::withAlpha;

ContentLabel::ContentLabel(const l10n::Text& text, StyleRole style, QFont::Weight weight, ColorRole color,
                           double opacity, QWidget* parent)
    : QLabel(parent)
    , style_(style)
    , weight_(weight)
    , color_(color)
    , opacity_(opacity)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    sync();
}

void ContentLabel::setText(const l10n::Text& text)
{
    widgets::setText(static_cast<QLabel*>(this), text);
}

void ContentLabel::setPixelSize(double px)
{
    pixelSize_ = px;
    sync();
}

void ContentLabel::setElided(bool elided)
{
    elided_ = elided;
    // The ignored width lets a layout make the label narrower than its text; the cut follows at
    // the next paint.
    if (elided)
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    update();
}

void ContentLabel::sync()
{
    const Theme& theme = Theme::of(this);
    TextStyle style = (theme.text.*style_).withWeight(weight_);
    // Zero, the default, keeps the style's own size. An override is multiplied by the text scale
    // here: 20 at a scale of 1.5 gives 30.
    if (pixelSize_ > 0)
        style.size = pixelSize_ * theme.textScale;
    const QFont f = style.font();
    // Font and palette are set only when they differ, as paintEvent comes through here and a set
    // asks for more updates.
    if (font() != f)
        setFont(f);
    QPalette pal = palette();
    const QColor c = withAlpha(theme.colors.*color_, opacity_);
    if (pal.color(QPalette::WindowText) != c) {
        pal.setColor(QPalette::WindowText, c);
        setPalette(pal);
    }
}

bool ContentLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
        sync();
    return QLabel::event(event);
}

void ContentLabel::paintEvent(QPaintEvent* event)
{
    sync();
    if (!elided_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QRect box = contentsRect();
    // QLabel has no ellipsis of its own, so the text is drawn here, with the label's alignment and
    // inside its contents margins.
    p.drawText(box, int(alignment()) | Qt::TextSingleLine,
               fontMetrics().elidedText(widgets::oneLine(text()), Qt::ElideRight, box.width()));
}

ContentIcon::ContentIcon(char32_t code, int size, ColorRole color, double opacity, QWidget* parent)
    : QWidget(parent)
    , code_(code)
    , size_(size)
    , color_(color)
    , opacity_(opacity)
{
    setFixedSize(size, size);
}

void ContentIcon::setCode(char32_t code)
{
    code_ = code;
    update();
}

void ContentIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintIcon(p, code_, rect(), withAlpha(Theme::of(this).colors.*color_, opacity_));
}

void makeScrollAreaTransparent(QAbstractScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    // The area and its viewport are separate widgets, each with its own palette and fill; clearing
    // just one would leave the other's background in view.
    for (QWidget* w : {static_cast<QWidget*>(area), area->viewport()}) {
        w->setAutoFillBackground(false);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, Qt::transparent);
        pal.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(pal);
    }
}

// The view comes back without a parent, so the caller has to put it into a layout. retry must hold
// a function, since calling an empty std::function throws.
QWidget* newKnowledgeErrorView(const QString& text, std::function<void()> retry)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("knowledgeError"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addStretch(1);
    auto* icon = new ContentIcon(0xE238, 48, &ColorScheme::error);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* label = new ContentLabel(text, &TextTheme::bodyMedium, QFont::Normal, &ColorScheme::error);
    label->setObjectName(QStringLiteral("errorText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addSpacing(16);
    auto* button = new Button(l10n::LocalizedMessages().retry(), ButtonStyle::filled());
    button->setObjectName(QStringLiteral("retry"));
    button->setIconCode(0xE514);
    // With view as the context, the connection and the stored retry end together with the view.
    QObject::connect(button, &Button::clicked, view, [retry = std::move(retry)] { retry(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

}  // namespace corvanta::commerce
