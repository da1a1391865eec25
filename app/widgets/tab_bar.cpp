/*
 * Two hand-painted choosers, a row of equally wide tabs and a dropdown field, each hold a list of
 * texts and a current index. Tab clicks, arrow keys and menu picks all go through
 * setCurrentIndex(), which ignores an index that is out of range or already current, and otherwise
 * stores it, repaints and emits currentChanged. The callers can therefore pass an index unchecked.
 * The tab bar keeps its texts twice, as sources that can be refreshed for a new locale and as the
 * plain strings it measures and paints.
 */
#include "widgets/tab_bar.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/one_line.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

constexpr int textTabHeight = 48, iconTabHeight = 72;
constexpr double tabIconSize = 24, tabIconGap = 10;

}  // namespace

// ---- TabBar

TabBar::TabBar(std::initializer_list<l10n::Text> tabs, QWidget* parent)
    : QWidget(parent), sources_(tabs), tabs_(sources_.begin(), sources_.end())
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(textTabHeight);
    onLocaleChange(this, [this] {
        bool changed = false;
        // The |= evaluates refresh() for each tab, where a short-circuiting || would stop
        // refreshing after the first change.
        for (l10n::Text& tab : sources_)
            changed |= tab.refresh();
        if (!changed)
            return;
        tabs_ = QStringList(sources_.begin(), sources_.end());
        updateGeometry();
        update();
    });
}

TabBar::TabBar(const QStringList& tabs, QWidget* parent) : TabBar({}, parent)
{
    // The sources are filled too, because the locale handler rebuilds tabs_ from them and would
    // otherwise empty the bar.
    sources_ = QList<l10n::Text>(tabs.begin(), tabs.end());
    tabs_ = tabs;
}

void TabBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= tabs_.size() || index == current_)
        return;
    current_ = index;
    update();
    // Emitted last, so a slot that reads the current index gets the new one.
    emit currentChanged(index);
}

// The list may be shorter than the tabs, and a code of 0 means no icon. A single icon is enough to
// make the whole bar the taller height.
void TabBar::setIcons(std::vector<core::IconCode> icons)
{
    icons_ = std::move(icons);
    setFixedHeight(barHeight());
    updateGeometry();
    update();
}

int TabBar::barHeight() const
{
    const bool anyIcon = std::any_of(icons_.begin(), icons_.end(), [](core::IconCode c) { return c != 0; });
    return anyIcon ? iconTabHeight : textTabHeight;
}

// The width is divided in whole pixels: 362 for three tabs gives 120 each and leaves 2 at the
// right outside them. The early return keeps an empty bar from dividing by zero.
QRect TabBar::tabRect(int index) const
{
    if (tabs_.isEmpty())
        return {};
    const int w = width() / static_cast<int>(tabs_.size());
    return {index * w, 0, w, height()};
}

// Since the tabs share one width, the widest text sets it for all: a text of 60 plus 32 padding
// makes 92, or 276 for three tabs.
QSize TabBar::sizeHint() const
{
    const QFontMetrics fm(Theme::of(this).text.titleSmall.font());
    int w = 0;
    for (const QString& t : tabs_)
        w = std::max(w, fm.horizontalAdvance(oneLine(t)) + 32);
    return {w * static_cast<int>(std::max<qsizetype>(1, tabs_.size())), barHeight()};
}

void TabBar::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.surfaceVariant);
    p.setFont(t.text.titleSmall.scaled(t.textScale).font());
    const double lineHeight = p.fontMetrics().height();
    for (int i = 0; i < tabs_.size(); ++i) {
        const QRect r = tabRect(i);
        const QColor color = i == current_ ? c.primary : c.onSurfaceVariant;
        p.setPen(color);
        const QString shown = oneLine(tabs_[i]);
        const core::IconCode icon = std::size_t(i) < icons_.size() ? icons_[std::size_t(i)] : 0;
        // In a tab 72 high with a text line of 20, the icon starts at y = 9 and the text at y =
        // 43.
        if (icon != 0) {
            // The icon and the line below it, centred together.
            const double top = (r.height() - tabIconSize - tabIconGap - lineHeight) / 2;
            paintIcon(p, icon, QRectF(r.center().x() + 0.5 - tabIconSize / 2, top, tabIconSize, tabIconSize), color);
            p.drawText(QRectF(r.left(), top + tabIconSize + tabIconGap, r.width(), lineHeight), Qt::AlignCenter, shown);
        } else {
            p.drawText(r, Qt::AlignCenter, shown);
        }
        if (i == current_) {
            // The marker is 8 wider than the text but never wider than the tab.
            const int tw = std::min(r.width(), p.fontMetrics().horizontalAdvance(shown) + 8);
            QPainterPath bar;
            bar.addRoundedRect(QRectF(r.center().x() - tw / 2.0, height() - 3, tw, 3), 1.5, 1.5);
            p.fillPath(bar, c.primary);
        }
    }
}

void TabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The tab rectangles don't overlap, so at most one matches, and a release outside them changes
    // nothing.
    for (int i = 0; i < tabs_.size(); ++i)
        if (tabRect(i).contains(event->position().toPoint()))
            setCurrentIndex(i);
}

// The arrows stop at the ends instead of wrapping, as setCurrentIndex() refuses -1 and the tab
// count.
void TabBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Right)
        setCurrentIndex(current_ + 1);
    else if (event->key() == Qt::Key_Left)
        setCurrentIndex(current_ - 1);
    else
        QWidget::keyPressEvent(event);
}

// ---- DropdownField

DropdownField::DropdownField(QString label, QStringList options, int current, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      options_(std::move(options)),
      current_(current >= 0 && current < options_.size() ? current : -1)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(60);
}

void DropdownField::setCurrentIndex(int index)
{
    if (index < 0 || index >= options_.size() || index == current_)
        return;
    current_ = index;
    update();
    emit currentChanged(index);
}

void DropdownField::setOptions(QStringList options, int current)
{
    // The new list goes in first because the check of current reads its size. An index outside it
    // becomes -1, no choice, and currentChanged is not emitted for either outcome.
    options_ = std::move(options);
    current_ = current >= 0 && current < options_.size() ? current : -1;
    updateGeometry();
    update();
}

// The menu is built anew on each opening, so its entries and check mark match the present options
// and choice.
void DropdownField::openMenu()
{
    delete menu_;
    menu_ = new QMenu(this);
    for (int i = 0; i < options_.size(); ++i) {
        // Plain text: an "&" is no shortcut mark.
        QAction* a = menu_->addAction(QString(options_[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setCheckable(true);
        a->setChecked(i == current_);
        // If the options are replaced by a shorter list while the menu is open, setCurrentIndex()
        // refuses an i past the new end.
        connect(a, &QAction::triggered, this, [this, i] { setCurrentIndex(i); });
    }
    menu_->setMinimumWidth(width());
    // Not modal: the choice arrives through the action.
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void DropdownField::setBorderless(bool borderless, const l10n::Text& placeholder)
{
    borderless_ = borderless;
    placeholder_ = placeholder;
    setSizePolicy(borderless ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(borderless ? 40 : 60);
    updateGeometry();
    update();
    // A new placeholder needs updateGeometry() as well as a repaint, since the borderless
    // sizeHint() measures it.
    followText(this, "placeholder", placeholder, [this] { return placeholder_; }, [this](const QString& next) {
        placeholder_ = next;
        updateGeometry();
        update();
    });
}

QSize DropdownField::sizeHint() const
{
    if (!borderless_)
        return {240, 60};
    const QFontMetrics fm(Theme::of(this).text.bodyLarge.font());
    int widest = fm.horizontalAdvance(placeholder_);
    for (const QString& option : options_)
        widest = std::max(widest, fm.horizontalAdvance(option));
    // Left margin, text, gap, icon and right margin, matching paintEvent(): a widest text of 100
    // gives 144, which puts the icon at 144 - 28 = 116, 4 past the end of the text.
    return {12 + widest + 4 + 24 + 4, 40};
}

void DropdownField::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (borderless_) {
        if (hasFocus()) {
            QPainterPath focus;
            focus.addRoundedRect(QRectF(rect()), 12, 12);
            p.fillPath(focus, withAlpha(c.primary, 0.08));
        }
        p.setFont(t.text.bodyLarge.font());
        p.setPen(current_ >= 0 ? c.onSurface : c.onSurfaceVariant);
        p.drawText(QRectF(12, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   current_ >= 0 ? oneLine(options_[current_]) : placeholder_);
        paintIcon(p, 0xE246, QRectF(width() - 28, (height() - 24) / 2.0, 24, 24), c.onSurfaceVariant);
        return;
    }
    const bool focused = hasFocus();
    const double w = focused ? 2 : 1;
    // The top 4 pixels are left free for the raised label, and half the pen width is taken off
    // each side so the border isn't cut. Unfocused, the box runs from y = 4.5 to 55.5; focused,
    // with the thicker pen, from 5 to 55.
    const QRectF box = QRectF(0, 0, width(), 56).adjusted(w / 2, w / 2 + 4, -w / 2, -w / 2);
    const QFont small = t.text.bodySmall.font(), large = t.text.bodyLarge.font();
    const bool up = current_ >= 0 && !label_.isEmpty();
    // The border is broken where the raised label sits: the clip leaves out a strip from x = 12
    // that is 8 wider than the label, which makes 4 free on either side of text starting at 16.
    if (up) {
        const double lw = QFontMetricsF(small).horizontalAdvance(label_);
        QPainterPath all;
        all.addRect(rect());
        QPainterPath gap;
        gap.addRect(QRectF(12, 0, lw + 8, box.top() + w + 1));
        p.setClipPath(all.subtracted(gap));
    }
    p.setPen(QPen(focused ? c.primary : c.outline, w));
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    p.drawPath(path);
    // The clip has to end before the label is drawn, as the label lies in the strip left out.
    p.setClipping(false);
    const QColor labelColor = focused ? c.primary : c.onSurfaceVariant;
    if (up) {
        p.setFont(small);
        p.setPen(labelColor);
        // A box 16 high that starts 8 above the border's top line centres the label on that line.
        p.drawText(QRectF(16, box.top() - 8, width(), 16), Qt::AlignLeft | Qt::AlignVCenter, label_);
        p.setFont(large);
        p.setPen(c.onSurface);
        p.drawText(QRectF(16, box.top(), width() - 56, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   oneLine(options_[current_]));
    } else {
        p.setFont(large);
        p.setPen(labelColor);
        p.drawText(QRectF(16, box.top(), width() - 56, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }
    paintIcon(p, 0xE246, QRectF(width() - 40, box.center().y() - 12, 24, 24), c.onSurfaceVariant);
}

void DropdownField::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still be over the field, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openMenu();
}

void DropdownField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        openMenu();
    else if (event->key() == Qt::Key_Down)
        setCurrentIndex(current_ + 1);
    else if (event->key() == Qt::Key_Up)
        setCurrentIndex(current_ - 1);
    else
        QWidget::keyPressEvent(event);
}

}  // namespace corvanta::widgets
