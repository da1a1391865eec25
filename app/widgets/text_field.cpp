/*
 * Paints an outlined box with label, icon, prefix, suffix and error text around a frameless child
 * editor that does the typing. The text setters store their value, then call place(), which sets
 * the editors' font, hint and rectangle, or update(), which leads to paintEvent(), or both. The
 * two share floating(), which depends on focus and text, so the event filter runs them again on
 * each focus change. Height goes from shownLines() through fieldHeight() to the size hints and the
 * painted box. Once setMaxLines() has made the plain text edit, editor() and text() use it and the
 * line edit stays hidden.
 */
#include "widgets/text_field.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QRegularExpressionValidator>

#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

TextField::TextField(QWidget* parent, TextFieldStyle style) : QWidget(parent), style_(style), edit_(new QLineEdit(this))
{
    // With a fixed vertical policy the height comes from sizeHint() alone, so whatever changes it
    // must call updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    setFocusProxy(edit_);
    edit_->setFrame(false);
    // Focus events go to the child editor, yet the outline, label and hint of this widget depend
    // on them.
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        update();
        emit textChanged(t);
    });
    onLocaleChange(this, [this] {
        // |= runs refresh() on each text even after one has changed; a short-circuiting || would
        // skip the later ones.
        bool changed = false;
        for (l10n::Text* text : {&label_, &hint_, &suffix_, &prefix_})
            changed |= text->refresh();
        if (error_)
            changed |= error_->refresh();
        if (!changed)
            return;
        updateGeometry();
        place();
        update();
    });
}

void TextField::setLabel(const l10n::Text& label)
{
    label_ = label.current();
    place();
    update();
}

void TextField::setHint(const l10n::Text& hint)
{
    hint_ = hint.current();
    place();
}

void TextField::setError(const std::optional<l10n::Text>& error)
{
    // The error line adds to the height, hence updateGeometry(). place() is not needed, as the
    // editor is laid out from the top edge.
    error_ = error ? std::optional<l10n::Text>(error->current()) : std::nullopt;
    updateGeometry();
    update();
}

void TextField::setSuffix(const l10n::Text& suffix)
{
    suffix_ = suffix.current();
    place();
    update();
}

void TextField::setPrefix(const l10n::Text& prefix)
{
    prefix_ = prefix.current();
    place();
    update();
}

void TextField::setNumeric(bool numeric)
{
    // The pattern also matches an empty text, so a numeric field can be cleared. The rule sits on
    // the line edit alone.
    edit_->setValidator(numeric ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit_)
                                : nullptr);
    edit_->setInputMethodHints(numeric ? Qt::ImhDigitsOnly : Qt::ImhNone);
}

// The plain text edit is made at most once, by the first call with more than one line. A later
// call keeps that editor and changes only the limit, which shownLines() reads the next time it
// runs.
void TextField::setMaxLines(int lines)
{
    maxLines_ = std::max(1, lines);
    if (maxLines_ == 1 || multi_)
        return;
    multi_ = new QPlainTextEdit(this);
    multi_->setFrameShape(QFrame::NoFrame);
    multi_->setTabChangesFocus(true);
    multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    multi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    multi_->document()->setDocumentMargin(0);
    multi_->viewport()->setAutoFillBackground(false);
    multi_->setAutoFillBackground(false);
    // Having a sheet of its own, this editor is passed over by ThemeScope::adopt() and gets
    // neither the fixed sheet nor its retint.
    multi_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // The text moves over before textChanged is connected, so the switch of editors emits nothing.
    multi_->setPlainText(edit_->text());
    multi_->installEventFilter(this);
    edit_->hide();
    setFocusProxy(multi_);
    connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
        update();
        emit textChanged(multi_->toPlainText());
    });
    // The box grows or shrinks with the lines the text takes, wrapped ones too.
    connect(multi_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                // The document can change size while the shown lines stay the same: from 5 to 6
                // lines with a maximum of 5, both give 5. The count is stored before place(),
                // whose new geometry may wrap the text again and bring the signal back here.
                const int lines = shownLines();
                if (lines == laidOutLines_)
                    return;
                laidOutLines_ = lines;
                updateGeometry();
                place();
                update();
            });
    place();
}

void TextField::setLeadingIcon(std::optional<core::IconCode> icon)
{
    leading_ = icon;
    place();
    update();
}

void TextField::setTrailingWidget(QWidget* widget)
{
    // The widget held so far is deleted first, so pass a different one, or null to leave the end
    // of the field empty. Reparenting hides a widget, hence the show() below.
    delete trailing_;
    trailing_ = widget;
    if (trailing_) {
        trailing_->setParent(this);
        trailing_->show();
    }
    place();
}

void TextField::setText(const QString& text)
{
    // Setting a plain text resets the cursor and the undo history, so the multi-line editor is
    // left alone when the text is already the same.
    if (!multi_)
        edit_->setText(text);
    else if (multi_->toPlainText() != text)
        multi_->setPlainText(text);
}

QString TextField::text() const
{
    return multi_ ? multi_->toPlainText() : edit_->text();
}

QWidget* TextField::editor() const
{
    return multi_ ? static_cast<QWidget*>(multi_) : edit_;
}

bool TextField::floating() const
{
    // Without a label the field counts as floating, so that hint, prefix and suffix show even when
    // it is empty and unfocused.
    return editor()->hasFocus() || !text().isEmpty() || label_.isEmpty();
}

int TextField::shownLines() const
{
    if (!multi_)
        return 1;
    // The plain text layout counts its height in lines, wrapped ones included.
    const int lines = static_cast<int>(std::lround(multi_->document()->size().height()));
    // An empty document still takes one line; with a maximum of 4, a text of 7 lines gives 4 and
    // the rest scrolls.
    return std::clamp(lines, 1, maxLines_);
}

int TextField::fieldHeight() const
{
    // The style's height already holds the first line, so only further ones add to it: three lines
    // at 24 in a 56 high field give 56 + 2 * 24 = 104. Rounding up keeps a scaled, fractional line
    // height from cutting the last line.
    const double lineHeight = Theme::of(this).text.bodyLarge.lineHeight;
    return style_.fieldHeight + static_cast<int>(std::ceil((shownLines() - 1) * lineHeight));
}

int TextField::supportingHeight() const
{
    if (!error_)
        return 0;
    // With the default style and a text scale of 1 this is 4 + 16 = 20, making a single-line field
    // with an error 76 high.
    return style_.supportingGap + static_cast<int>(std::ceil(Theme::of(this).text.bodySmall.lineHeight));
}

QSize TextField::sizeHint() const
{
    return {240, fieldHeight() + supportingHeight()};
}

QSize TextField::minimumSizeHint() const
{
    return {80, fieldHeight() + supportingHeight()};
}

void TextField::place()
{
    const Theme& t = Theme::of(this);
    edit_->setFont(t.text.bodyLarge.font());
    // The hint shows only while the label floats, so the two never overlap.
    edit_->setPlaceholderText(floating() ? hint_ : QString());
    // Prefix and suffix keep their room even while the label rests and they are not painted, so
    // the editor does not shift when they appear.
    const double suffixW = suffix_.isEmpty() ? 0 : QFontMetricsF(t.text.bodyLarge.font()).horizontalAdvance(suffix_) + 8;
    const int h = static_cast<int>(std::ceil(t.text.bodyLarge.lineHeight)) + 4;
    const int prefixW = prefix_.isEmpty()
        ? 0
        : static_cast<int>(std::ceil(QFontMetricsF(t.text.bodyLarge.font()).horizontalAdvance(prefix_))) + 2;
    // The icon's size plus 12 is repeated in paintEvent() for the label and the prefix; change
    // them together.
    const int lead = (leading_ ? style_.iconSize + 12 : 0) + prefixW;
    int trail = 0;
    // A trailing widget hidden by its owner gives its room back.
    if (trailing_ && !trailing_->isHidden()) {
        const QSize hint = trailing_->sizeHint();
        trail = hint.width();
        // Centred on the first line's box, so it stays at the top when the field grows. A 40 by 40
        // button in the default style sits at y = 4 + (52 - 40) / 2 = 10, ending 4 before the
        // right edge.
        trailing_->setGeometry(width() - 4 - hint.width(), 4 + (style_.fieldHeight - 4 - hint.height()) / 2,
                               hint.width(), hint.height());
    }
    // Centred in the outline, which starts 4 below the top for the label.
    const QRect line(style_.horizontalPadding + lead, 4 + (style_.fieldHeight - 4 - h) / 2,
                     width() - 2 * style_.horizontalPadding - lead - trail - static_cast<int>(suffixW), h);
    // In the default style at scale 1, a field 240 wide with a leading icon gives x = 16 + 36 =
    // 52, y = 4 + (52 - 28) / 2 = 16, width 240 - 32 - 36 = 172 and height 28.
    edit_->setGeometry(line);
    if (multi_) {
        multi_->setFont(t.text.bodyLarge.font());
        multi_->setPlaceholderText(floating() ? hint_ : QString());
        // Further lines below the first, each one line height more.
        multi_->setGeometry(line.adjusted(0, 0, 0, fieldHeight() - style_.fieldHeight));
    }
}

void TextField::resizeEvent(QResizeEvent*)
{
    place();
}

void TextField::changeEvent(QEvent* e)
{
    // A theme switch that changes the window's palette arrives here, and place() then takes the
    // new fonts and widths.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange)
        place();
    QWidget::changeEvent(e);
}

void TextField::mousePressEvent(QMouseEvent*)
{
    // Presses on the padding, label, icon or outline land on this widget, not on the editor.
    editor()->setFocus(Qt::MouseFocusReason);
}

bool TextField::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == edit_ || (multi_ && watched == multi_))
        && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // place() is needed besides update(), because the hint is set or emptied there according
        // to floating().
        place();
        update();
    }
    return QWidget::eventFilter(watched, e);
}

void TextField::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    const bool focused = editor()->hasFocus();
    const bool err = error_.has_value();
    // An error outranks focus, and the disabled state below outranks both.
    QColor outline = err ? c.error : focused ? c.primary : c.outline;
    QColor labelColor = err ? c.error : focused ? c.primary : c.onSurfaceVariant;
    if (!isEnabled())
        outline = labelColor = withAlpha(c.onSurface, 0.38);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = focused || err ? 2 : 1;
    // The pen is centred on the path, so half its width is taken off each side to keep the stroke
    // inside the widget. The top edge lies at 4.5 with a pen of 1 and at 5 with a pen of 2.
    const QRectF box = QRectF(0, 0, width(), fieldHeight()).adjusted(w / 2, w / 2 + 4, -w / 2, -w / 2);

    const QFont small = t.text.bodySmall.font(), large = t.text.bodyLarge.font();
    const bool up = floating() && !label_.isEmpty();
    QPainterPath path;
    path.addRoundedRect(box, style_.radius, style_.radius);
    if (style_.fill.isValid())
        p.fillPath(path, style_.fill);
    if (leading_) {
        const double s = style_.iconSize;
        paintIcon(p, *leading_, QRectF(style_.horizontalPadding, box.center().y() - s / 2, s, s),
                  isEnabled() ? (focused ? c.primary : c.onSurfaceVariant) : labelColor);
    }
    // Only the resting label steps past the icon, to 16 + 24 + 12 = 52; the floating one starts at
    // the padding.
    const int labelX = style_.horizontalPadding + (leading_ && !up ? style_.iconSize + 12 : 0);
    if (up) {
        // A gap in the top edge for the floating label.
        const double lw = QFontMetricsF(small).horizontalAdvance(label_);
        // The outline is clipped rather than painted over, so whatever lies behind the field shows
        // through the gap. It is 4 wider than the label on each side and reaches just below the
        // stroke.
        QPainterPath gap;
        gap.addRect(QRectF(style_.horizontalPadding - 4, 0, lw + 8, box.top() + w + 1));
        p.setClipPath(QPainterPath().united([&] {
            QPainterPath all;
            all.addRect(rect());
            return all.subtracted(gap);
        }()));
    }
    if (style_.outlined) {
        p.setPen(QPen(outline, w));
        p.drawPath(path);
    }
    // The label itself stands in the gap, so the clip must go before it is drawn.
    p.setClipping(false);

    if (!label_.isEmpty()) {
        p.setPen(labelColor);
        if (up) {
            p.setFont(small);
            // A strip 16 high, centred on the top edge of the box.
            p.drawText(QRectF(style_.horizontalPadding, box.top() - 8, width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                       label_);
        } else {
            p.setFont(large);
            // The resting label stops short of the trailing widget.
            const int end = trailing_ && !trailing_->isHidden() ? trailing_->x() - 4 : width() - style_.horizontalPadding;
            // In a very narrow field end can fall below labelX; the width for eliding then stays
            // at 0.
            const QString shown = QFontMetrics(large).elidedText(label_, Qt::ElideRight, std::max(0, end - labelX));
            p.drawText(QRectF(labelX, box.top(), end - labelX, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
    }
    if (!prefix_.isEmpty() && floating()) {
        p.setFont(large);
        p.setPen(c.onSurfaceVariant);
        // The same start as in place(), which moves the editor on by the prefix's width.
        const int x = style_.horizontalPadding + (leading_ ? style_.iconSize + 12 : 0);
        p.drawText(QRectF(x, box.top(), width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, prefix_);
    }
    if (!suffix_.isEmpty() && floating()) {
        p.setFont(large);
        p.setPen(c.onSurfaceVariant);
        p.drawText(QRectF(0, box.top(), width() - style_.horizontalPadding, box.height()),
                   Qt::AlignRight | Qt::AlignVCenter, suffix_);
    }
    if (err) {
        p.setFont(small);
        p.setPen(isEnabled() ? c.error : labelColor);
        p.drawText(QRectF(style_.horizontalPadding, fieldHeight() + style_.supportingGap,
                          width() - 2 * style_.horizontalPadding, t.text.bodySmall.lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, *error_);
    }
}

}  // namespace corvanta::widgets
