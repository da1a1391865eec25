/*
 * Builds a card from two widgets: the outer AppCard keeps type, style and flags, and an inner
 * surface paints them and turns a left press and release into the tapped signal. The content sits
 * in the surface's own layout, and with the entrance flag a FadeScaleIn wraps the surface. Setters
 * write the card's fields, which the surface reads when it next paints or gets a mouse event. The
 * header places its icon, elided title and actions by hand, so its size hint, resize and paint
 * code must agree on the same widths.
 */
#include "widgets/app_card.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "widgets/button.h"
#include "widgets/fade_scale_in.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/one_line.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

// The painted body of a card: shadow, fill, selection border, state layer.
class AppCardSurface : public QWidget {
public:
    AppCardSurface(AppCard* card) : card_(card)
    {
        setAttribute(Qt::WA_Hover);
        auto* layout = new QVBoxLayout(this);
        // The margin depends on the style's depth and not on the card type, so plain and filled
        // cards of one style line up. With depth 2 and padding 16 the content starts 18 pixels in.
        const int m = AppCard::shadowMargin(card->style_);
        const int p = card->style_.padding;
        layout->setContentsMargins(m + p, m + p, m + p, m + p);
        layout->setSpacing(spacing::s);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Other presses go to the base class, which ignores them, so they can travel on to the
        // parent. An accepted press makes Qt deliver the release here even if the pointer has left
        // the card.
        if (!card_->tappable_ || e->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(e);
        pressed_ = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!pressed_)
            return QWidget::mouseReleaseEvent(e);
        pressed_ = false;
        update();
        // Letting go outside the surface cancels the tap. The signal comes last, so this handler
        // touches no member after the slots have run.
        if (rect().contains(e->position().toPoint()))
            emit card_->tapped();
    }
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& c = Theme::of(this).colors;
        const AppCardStyle& s = card_->style_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int m = AppCard::shadowMargin(s);
        const QRectF box = QRectF(rect()).adjusted(m, m, -m, -m);
        const bool plain = card_->type_ == CommonCardType::plain;
        if (plain && s.depth > 0 && isEnabled())
            paintShadow(p, box, s.radius, s.depth, c.shadow);
        QPainterPath path;
        path.addRoundedRect(box, s.radius, s.radius);
        QColor fill = plain ? c.surfaceContainerLow : c.surfaceContainerHighest;
        if (card_->selected_)
            fill = c.secondaryContainer;
        p.fillPath(path, fill);
        if (card_->selected_) {
            const double w = s.selectedBorder;
            p.setPen(QPen(c.primary, w));
            // A pen is centred on its line, so the outline moves in by half its width: with width
            // 2 and radius 12 it is drawn 1 pixel in at radius 11, and its outer edge meets the
            // edge of the fill.
            p.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), s.radius - w / 2, s.radius - w / 2);
        }
        if (card_->tappable_ && isEnabled())
            paintStateLayer(p, path, c.onSurface, underMouse(), pressed_);
    }

private:
    AppCard* card_;
    bool pressed_ = false;
};

int AppCard::shadowMargin(const AppCardStyle& style)
{
    // Depth 0 needs no room, depth 1 still gets 2 pixels, and from 2 on the margin equals the
    // depth.
    return style.depth > 0 ? std::max(2, style.depth) : 0;
}

// The surface's constructor reads style_, which is declared before surface_ and so is already set;
// keep that member order. The surface starts without a parent and gets one when it is placed.
AppCard::AppCard(CommonCardType type, QWidget* parent, bool entrance, AppCardStyle style)
    : QWidget(parent), type_(type), style_(style), surface_(new AppCardSurface(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (entrance) {
        entrance_ = new FadeScaleIn(surface_, this);
        layout->addWidget(entrance_);
    } else {
        layout->addWidget(surface_);
    }
}

QBoxLayout* AppCard::contentLayout() const
{
    // The cast holds because the surface's constructor installs a QVBoxLayout.
    return static_cast<QBoxLayout*>(surface_->layout());
}

void AppCard::setSelected(bool selected)
{
    selected_ = selected;
    surface_->update();
}

void AppCard::setRadius(double radius)
{
    style_.radius = radius;
    surface_->update();
}

void AppCard::setTappable(bool tappable)
{
    tappable_ = tappable;
    surface_->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

AppCardHeader::AppCardHeader(std::optional<core::IconCode> icon, const l10n::Text& title, QWidget* parent)
    : QWidget(parent), icon_(icon)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTitle(title);
}

void AppCardHeader::setActions(QWidget* actions)
{
    // The previous actions widget is destroyed, and passing null just removes it.
    delete actions_;
    actions_ = actions;
    if (actions_) {
        actions_->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        actions_->show();
    }
    updateGeometry();
    // Called directly because updateGeometry brings a resize event only if the size really
    // changes; the handler does not use its argument.
    resizeEvent(nullptr);
}

void AppCardHeader::setTitle(const l10n::Text& title)
{
    showTitle(title);
    // The callback goes through showTitle and not setTitle, so a later text does not register the
    // header again.
    followText(
        this, "title", title, [this] { return title_; }, [this](const QString& next) { showTitle(next); });
}

void AppCardHeader::showTitle(const QString& title)
{
    title_ = title;
    updateGeometry();
    update();
}

QSize AppCardHeader::sizeHint() const
{
    const Theme& t = Theme::of(this);
    const QFontMetricsF fm(t.text.titleMedium.font());
    // Rounded up, so that a fractional text width is not cut off by elision. The icon's share
    // matches the offset used in paintEvent.
    int w = static_cast<int>(std::ceil(fm.horizontalAdvance(title_))) + (icon_ ? 20 + spacing::s : 0);
    int h = static_cast<int>(std::ceil(t.text.titleMedium.lineHeight));
    if (actions_) {
        w += spacing::s + actions_->sizeHint().width();
        h = std::max(h, actions_->sizeHint().height());
    }
    return {w, std::max(h, 24)};
}

QSize AppCardHeader::minimumSizeHint() const
{
    // Zero width lets a narrow layout squeeze the header; paintEvent then elides the title.
    return {0, sizeHint().height()};
}

void AppCardHeader::resizeEvent(QResizeEvent*)
{
    if (actions_) {
        const QSize s = actions_->sizeHint();
        actions_->setGeometry(width() - s.width(), (height() - s.height()) / 2, s.width(), s.height());
    }
}

void AppCardHeader::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    if (icon_) {
        paintIcon(p, *icon_, QRectF(0, (height() - 20) / 2.0, 20, 20), t.colors.primary);
        x = 20 + spacing::s;
    }
    // The title ends one gap before the actions, at the position resizeEvent gave them.
    const double right = actions_ ? actions_->x() - spacing::s : width();
    p.setFont(t.text.titleMedium.font());
    p.setPen(t.colors.onSurface);
    const QFontMetricsF fm(p.font());
    p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(oneLine(title_), Qt::ElideRight, right - x));
}

}  // namespace corvanta::widgets
