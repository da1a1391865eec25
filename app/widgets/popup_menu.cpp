/*
 * Shows a list of choices as a card near a button and hands the chosen value back to a waiting
 * coroutine. showPopupMenu() pushes a PopupMenuRoute on the root navigator and awaits its result.
 * The route builds a PopupMenu inside the barrier, places it from the anchor's rectangle and
 * passes it the animation progress. A mouse release on a row makes the menu emit picked, which the
 * route turns into closeWith(), ending the wait. Widgets are larger than the visible card by
 * shadowMargin on each side, so the size and position sums add or remove that margin.
 */
#include "widgets/popup_menu.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/one_line.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"
#include "widgets/transition_effect.h"

namespace corvanta::widgets {

namespace {
constexpr IconCode menuCheckIcon = 0xE5CA;  // check
// Room around the card for its shadow.
constexpr int shadowMargin = 8;

// One row: the label (or the page's widget) with the hover layer; a press
// picks the value.
class MenuRow : public QWidget {
public:
    MenuRow(const PopupMenuItem& item, const PopupMenuStyle& style, PopupMenu* menu)
        : QWidget(menu), item_(item), style_(style)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(item.label);
        if (item.widget) {
            auto* layout = new QHBoxLayout(this);
            layout->setContentsMargins(style.horizontalPadding, 0, style.horizontalPadding, 0);
            layout->addWidget(item.widget);
            item.widget->setParent(this);
        }
        menu_ = menu;
    }
    // Measures the label in bold even when it is not selected, so the width does not depend on the
    // selection. The extra 32 covers the 28 that painting keeps free for the check mark: a 100 px
    // label with padding 12 asks for 156, which leaves 104 for the text. A custom widget gets at
    // least 8 px of spare height, so one 50 px high makes a 58 px row, while one of 30 keeps
    // itemHeight at 48.
    QSize sizeHint() const override
    {
        const Theme& t = Theme::of(this);
        int w = 2 * style_.horizontalPadding;
        if (item_.widget)
            w += item_.widget->sizeHint().width();
        else
            w += QFontMetrics(t.text.labelLarge.withWeight(QFont::Bold).font()).horizontalAdvance(item_.label) + 32;
        const int h = item_.widget ? std::max(style_.itemHeight, item_.widget->sizeHint().height() + 8) : style_.itemHeight;
        return {w, h};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        if (underMouse())
            p.fillRect(rect(), withAlpha(t.colors.onSurface, stateLayer::hover));
        // The page's widget is a child and paints itself on top of the hover layer.
        if (item_.widget)
            return;
        QFont font = (item_.selected ? t.text.labelLarge.withWeight(QFont::Bold) : t.text.labelLarge).font();
        p.setFont(font);
        p.setPen(item_.selected ? t.colors.primary : t.colors.onSurface);
        // The 28 at the right is the 20 px check mark plus a gap of 8. It stays free on unselected
        // rows too, so labels share the same text area.
        const QRectF text(style_.horizontalPadding, 0, width() - 2 * style_.horizontalPadding - 28, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, oneLine(item_.label));
        if (item_.selected)
            paintIcon(p, menuCheckIcon, QRectF(width() - style_.horizontalPadding - 20, (height() - 20) / 2.0, 20, 20),
                      t.colors.primary);
    }
    // The hover layer depends on underMouse(), so entering and leaving both need a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    // Taken here, so the press never reaches the barrier (which would close
    // the menu with none).
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // Qt sends the release to the widget that took the press, even when the pointer has moved off
    // it. The rect check therefore lets the user back out by dragging away before letting go.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            emit menu_->picked(item_.value);
    }

private:
    PopupMenuItem item_;
    PopupMenuStyle style_;
    PopupMenu* menu_ = nullptr;
};

// A 1 px line with 4 px of space above and below. Its zero width hint means it cannot widen the
// menu; the column stretches it to the card.
class Divider : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {0, 9}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 4, width(), 1), Theme::of(this).colors.outlineVariant);
    }
};
}  // namespace

PopupMenu::PopupMenu(std::vector<PopupMenuItem> items, PopupMenuStyle style, QWidget* parent)
    : QWidget(parent), style_(style)
{
    auto* column = new QVBoxLayout(this);
    // The extra 8 at top and bottom lies inside the card, between its edge and the first and last
    // row.
    column->setContentsMargins(shadowMargin, shadowMargin + 8, shadowMargin, shadowMargin + 8);
    column->setSpacing(0);
    for (const PopupMenuItem& item : items) {
        if (item.isDivider) {
            column->addWidget(new Divider(this));
            continue;
        }
        auto* row = new MenuRow(item, style_, this);
        rows_.push_back(row);
        column->addWidget(row);
    }
}

// The width limits apply to the card, so the shadow room is taken off before clamping and put back
// after: a layout hint of 100 gives a card of 84, raised to 112, and a widget 128 wide.
QSize PopupMenu::sizeHint() const
{
    QSize s = layout()->sizeHint();
    s.setWidth(std::clamp(s.width() - 2 * shadowMargin, style_.minWidth, style_.maxWidth) + 2 * shadowMargin);
    return s;
}

void PopupMenu::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // Painted before the card, whose fill then covers the part of the shadow beneath it.
    paintShadow(p, card, style_.radius, style_.elevation, t.colors.shadow.isValid() ? t.colors.shadow : QColor(Qt::black));
    QPainterPath path;
    path.addRoundedRect(card, style_.radius, style_.radius);
    const QColor fill = t.colors.surfaceContainer.isValid() ? t.colors.surfaceContainer : t.colors.surface;
    p.fillPath(path, fill);
}

PopupMenuRoute::PopupMenuRoute(const QWidget* anchor, std::vector<PopupMenuItem> items, PopupMenuStyle style)
    : ModalRoute(true), items_(std::move(items)), style_(style)
{
    // Kept in window coordinates and read once, so the route does not need the anchor afterwards.
    // With a null anchor the rectangle stays empty at the window's origin.
    if (anchor && anchor->window())
        anchorRect_ = QRect(anchor->mapTo(anchor->window(), QPoint(0, 0)), anchor->size());
}

QWidget* PopupMenuRoute::buildContent(QWidget* barrier)
{
    // The items are moved out, so a second call would build an empty menu. The menu must exist
    // before contentGeometry() and applyAnimation() run, as both use it unchecked.
    menu_ = new PopupMenu(std::move(items_), style_, barrier);
    menu_->setGraphicsEffect(new TransitionEffect(menu_));
    connect(menu_, &PopupMenu::picked, this, [this](const QString& value) { closeWith(value); });
    return menu_;
}

QRect PopupMenuRoute::contentGeometry(const QRect& area, double) const
{
    const QSize size = menu_->sizeHint().boundedTo(area.size());
    // Under the anchor, its right edges aligned when the menu is wider, kept inside.
    const QPoint anchorInArea = menu_->parentWidget()->mapFrom(menu_->window(), anchorRect_.topLeft());
    int x = anchorInArea.x();
    if (x + size.width() > area.right())
        x = anchorInArea.x() + anchorRect_.width() - size.width();
    // right() is left + width - 1, so for a menu as wide as the area the upper bound would fall
    // one below the lower; max prevents that, here and for y below.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - size.width()));
    // Taking off the margin puts the card's edge, not the widget's, at the offset: an anchor at y
    // 40, 30 high, with offset 10 gives 72, and the card starts at 80.
    int y = anchorInArea.y() + anchorRect_.height() + style_.offset - shadowMargin;
    // Done after the clamp, so at the left edge the shadow room may hang outside the area while
    // the card still starts inside it.
    x -= shadowMargin;
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height()));
    return {QPoint(x, y), size};
}

void PopupMenuRoute::applyAnimation(double t, bool)
{
    if (auto* effect = qobject_cast<TransitionEffect*>(menu_->graphicsEffect()))
        effect->set(t, 1.0);
}

QCoro::Task<std::optional<QString>> showPopupMenu(QWidget* anchor, std::vector<PopupMenuItem> items,
                                                  PopupMenuStyle style)
{
    Navigator* nav = Navigator::rootOf(anchor);
    if (!nav)
        co_return std::nullopt;
    // The anchor is read here, while the route is constructed, before the coroutine waits; items
    // and style are the coroutine's own copies.
    auto task = nav->push<QString>(new PopupMenuRoute(anchor, std::move(items), style));
    const std::optional<QString> picked = co_await task;
    co_return picked;
}

}  // namespace corvanta::widgets
