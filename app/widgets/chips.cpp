/*
 * Draws the chips in one base class, which subclasses steer by answering three virtual questions:
 * leading icon, trailing icon and selected look. Both sizeHint and paintEvent depend on the icon
 * answers, so a chip whose answer changes must call updateGeometry as well as update. Clicks come
 * from QAbstractButton and do not change the selection, which moves only through setSelected.
 */
#include "widgets/chips.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {
constexpr core::IconCode chipCheckIcon = 0xE156;
constexpr core::IconCode chipDeleteIcon = 0xE16A;
}  // namespace

ChipBase::ChipBase(const l10n::Text& label, QWidget* parent, ChipStyle style) : QAbstractButton(parent), style_(style)
{
    widgets::setText(static_cast<QAbstractButton*>(this), label);
    // Makes Qt send the HoverEnter and HoverLeave events on which event() repaints.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipBase::sizeHint() const
{
    const QFontMetricsF fm(Theme::of(this).text.labelLarge.font());
    double w = fm.horizontalAdvance(text());
    // At the defaults a side with an icon takes 8 + 18 + 8 = 34 and a bare side 16, so a label of
    // 50 gives 82 without icons and 100 with one.
    w += leadingIcon() ? style_.iconPadding + style_.iconSize + 8 : style_.padding;
    w += trailingIcon() ? 8 + style_.iconSize + style_.iconPadding : style_.padding;
    return {static_cast<int>(std::ceil(w)), style_.height};
}

bool ChipBase::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

void ChipBase::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    const bool sel = selectedLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, style_.radius, style_.radius);
    // Disabled comes before selected, so a disabled chip has a grey foreground either way.
    const QColor fg = !isEnabled() ? withAlpha(c.onSurface, 0.38) : sel ? c.onSecondaryContainer : c.onSurfaceVariant;
    if (sel)
        p.fillPath(path, c.secondaryContainer);
    else
        p.setPen(QPen(isEnabled() ? c.outlineVariant : withAlpha(c.onSurface, 0.12), 1)), p.drawPath(path);
    if (isEnabled())
        paintStateLayer(p, path, fg, underMouse(), isDown());
    double x = style_.padding;
    const double s = style_.iconSize, top = (height() - s) / 2;
    if (auto icon = leadingIcon()) {
        x = style_.iconPadding;
        paintIcon(p, *icon, QRectF(x, top, s, s), sel ? c.onSecondaryContainer : isEnabled() ? c.primary : fg);
        x += s + 8;
    }
    p.setFont(t.text.labelLarge.font());
    p.setPen(isEnabled() ? (sel ? c.onSecondaryContainer : c.onSurface) : fg);
    // Mirrors the trailing part of sizeHint: in a chip 100 wide with a trailing icon the text ends
    // at 100 - 8 - 18 - 8 = 66.
    const double textRight = trailingIcon() ? width() - style_.iconPadding - s - 8 : width() - style_.padding;
    p.drawText(QRectF(x, 0, textRight - x + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (auto icon = trailingIcon())
        paintIcon(p, *icon, QRectF(width() - style_.iconPadding - s, top, s, s), fg);
}

CommonChip::CommonChip(const l10n::Text& label, std::optional<core::IconCode> icon, ChipType type, QWidget* parent,
                       ChipStyle style)
    : ChipBase(label, parent, style), icon_(icon), type_(type)
{
}

std::optional<core::IconCode> CommonChip::trailingIcon() const
{
    // The type alone decides this. The mark is only painted and has no hit area of its own, so a
    // click on it is the chip's ordinary click.
    return type_ == ChipType::delete_ ? std::optional<core::IconCode>(chipDeleteIcon) : std::nullopt;
}

SelectableChip::SelectableChip(const l10n::Text& text, bool selected, QWidget* parent, ChipStyle style)
    : ChipBase(text, parent, style), selected_(selected)
{
}

void SelectableChip::setSelected(bool selected)
{
    selected_ = selected;
    // The check appears or goes with the selection, which changes the width: at the defaults the
    // leading side goes from 16 to 34.
    updateGeometry();
    update();
}

std::optional<core::IconCode> SelectableChip::leadingIcon() const
{
    return selected_ ? std::optional<core::IconCode>(chipCheckIcon) : std::nullopt;
}

}  // namespace corvanta::widgets
