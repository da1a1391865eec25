/*
 * Builds and paints one plan's card: a header strip with name and headline price, the traffic and
 * device row, the optional plan content and a buy button. Layouts place the child widgets, while
 * PlanCard paints the shadow, the surface and the header's colour behind them, so the margins in
 * its constructor and the insets in its paintEvent() have to match. Colours are read from Theme at
 * paint time, and stored catalogue texts are refreshed on a language change. A click on buy goes
 * out as buyPressed, which buildPlanCard() ties to the view state's openPlanDetail().
 */
#include "commerce/plans/plan_card.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/plans/plan_feature_list.h"
#include "commerce/plans/plan_paint.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using plan_paint::containerOrPrimary;
using plan_paint::fillRoundedBox;
using plan_paint::raisedSurface;
using plan_paint::StaticLine;
using plan_paint::strokeRoundedBox;
using plan_paint::styled;
using widgets::Theme;
using widgets::withAlpha;

namespace {

constexpr core::IconCode trafficIcon = 0xE1B5, devicesIcon = 0xE1CB;

// The header strip of a card: the name, and the headline price with its period.
class PlanCardHeader : public QWidget {
public:
    PlanCardHeader(QString name, std::optional<PlanCardPrice> price, QWidget* parent)
        : QWidget(parent), nameText_(std::move(name)), price_(std::move(price))
    {
        setFixedHeight(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The name is plan data and not a catalogue text, so only the period label is refreshed,
        // and a repaint follows only if refresh() reports true.
        widgets::onLocaleChange(this, [this] {
            if (price_ && price_->periodLabel.refresh())
                update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor ink = t.colors.onPrimaryContainer;
        QRectF box = QRectF(rect()).adjusted(20, 16, -20, -16);
        // The price is laid out from the right edge and the name gets what is left. In a header
        // 320 px wide the box runs from 20 to 300; a 40 px label starts at 260, an 80 px price at
        // 176, and the name may reach to 164, which gives it 144 px.
        double right = box.right();
        if (price_) {
            const QFont big = styled(t.text.titleLarge, QFont::Bold);
            const QFont small = t.text.bodySmall.font();
            const QFontMetricsF bm(big), sm(small);
            const double labelWidth = sm.horizontalAdvance(price_->periodLabel);
            // Centres the price on the box: with centre 30, ascent 16 and descent 4 the baseline
            // is 36 and the text spans 20 to 40. drawAt() is given the top of the text, hence each
            // font's own ascent is taken off again.
            const double priceWidth = bm.horizontalAdvance(price_->priceText);
            // Baseline-aligned: both texts sit on the price's baseline.
            const double baseline = box.center().y() + (bm.ascent() - bm.descent()) / 2;
            label_.drawAt(p, QPointF(box.right() - labelWidth, baseline - sm.ascent()), small, withAlpha(ink, 0.8),
                          price_->periodLabel);
            const double priceLeft = box.right() - labelWidth - 4 - priceWidth;
            priceLine_.drawAt(p, QPointF(priceLeft, baseline - bm.ascent()), big, ink, price_->priceText);
            right = priceLeft - 12;
        }
        name_.draw(p, QRectF(box.left(), box.top(), std::max(0.0, right - box.left()), box.height()),
                   styled(t.text.titleMedium, QFont::Bold), ink, nameText_);
    }

private:
    QString nameText_;
    std::optional<PlanCardPrice> price_;
    StaticLine name_, priceLine_, label_;
};

// The traffic and device allowances, side by side.
class PlanInfoRow : public QWidget {
public:
    PlanInfoRow(l10n::Text traffic, l10n::Text devices, QWidget* parent)
        : QWidget(parent), traffic_(std::move(traffic)), devices_(std::move(devices))
    {
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // "Unlimited" and "None" are catalogue texts.
        widgets::onLocaleChange(this, [this] {
            // Both texts must refresh. The first result is stored because joining the two calls
            // with || would skip the second whenever the first is true.
            const bool traffic = traffic_.refresh();
            if (devices_.refresh() || traffic)
                update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        const l10n::LocalizedMessages m;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double half = (width() - 10) / 2.0;
        item(p, t, QRectF(0, 0, half, height()), trafficIcon, m.trafficLimit(), traffic_, lines_[0], lines_[1]);
        item(p, t, QRectF(half + 10, 0, half, height()), devicesIcon, m.deviceLimit(), devices_, lines_[2], lines_[3]);
    }

private:
    void item(QPainter& p, const Theme& t, const QRectF& r, core::IconCode icon, const QString& label,
              const QString& value, StaticLine& labelLine, StaticLine& valueLine)
    {
        const QRectF box(r.left(), r.center().y() - 18, 36, 36);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        p.fillPath(path, withAlpha(t.colors.primary, 0.1));
        widgets::paintIcon(p, icon, box.adjusted(8, 8, -8, -8), t.colors.primary);
        const double x = box.right() + 10, w = std::max(0.0, r.right() - x);
        const QFont labelFont = t.text.bodySmall.font(), valueFont = styled(t.text.titleMedium, QFont::Bold);
        const double lh = QFontMetricsF(labelFont).height(), vh = QFontMetricsF(valueFont).height();
        // Label and value are centred as one block: in the 44 px row, line heights of 16 and 20
        // make a block 38 px tall, so the label starts at 3 and the value at 21.
        const double top = r.center().y() - (lh + 2 + vh) / 2;
        labelLine.draw(p, QRectF(x, top, w, lh), labelFont, withAlpha(t.colors.onSurface, 0.7), label);
        valueLine.draw(p, QRectF(x, top + lh + 2, w, vh), valueFont, t.colors.onSurface, value);
    }

    l10n::Text traffic_, devices_;
    StaticLine lines_[4];
};

// The "Plan content" box around the content.
class PlanContentBox : public QWidget {
public:
    // Shared by the layout and paintEvent(): the content starts at 12 + 18 + 6 = 36, and the title
    // is painted from 12 to 30. As the title is no widget, only the margin keeps the content off
    // it.
    static constexpr int titleHeight = 18;

    explicit PlanContentBox(QWidget* content, QWidget* parent) : QWidget(parent)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(12, 12 + titleHeight + 6, 12, 12);
        l->setSpacing(0);
        l->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        fillRoundedBox(p, rect(), 12, withAlpha(t.colors.surfaceContainerHighest, 0.6));
        strokeRoundedBox(p, rect(), 12, withAlpha(t.colors.outline, 0.1));
        title_.draw(p, QRectF(12, 12, width() - 24, titleHeight), styled(t.text.bodySmall, QFont::Bold, 13, t.textScale),
                    t.colors.onSurfaceVariant, l10n::LocalizedMessages().planContent());
    }

private:
    StaticLine title_;
};

// A card's soft shadow at any size from one pixmap, cut in nine: the kit
// caches its shadows by size, and every card of a catalogue has its own.
void paintCardShadow(QPainter& p, const QRectF& box, double radius, int depth, const QColor& color)
{
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // For radius 16 and depth 4 the margin is 8, the drop 2 and the inner box 40, so the pixmap is
    // 56 by 58. The drop is added at the bottom only.
    const int margin = depth * 2, drop = (depth + 1) / 2, inner = int(std::ceil(radius)) * 2 + 8;
    static QHash<QString, QPixmap> cache;
    // The key covers what shapes the pixmap, so a new theme colour or screen scale gets its own
    // entry; rgba() includes the alpha. The box size is left out because the pieces stretch to it.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(color.rgba()).arg(dpr).arg(radius).arg(depth);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap pm(QSize(inner + 2 * margin, inner + 2 * margin + drop) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter sp(&pm);
        widgets::paintShadow(sp, QRectF(margin, margin, inner, inner), radius, depth, color);
        sp.end();
        // Bounds the cache: a miss with 17 entries empties it first. Clearing invalidates QHash
        // iterators, so it has to come before the insert whose result is used below.
        if (cache.size() > 16)
            cache.clear();
        it = cache.insert(key, pm);
    }
    const QPixmap& pm = *it;
    // Corner pieces keep their size and only the strips between them stretch. For radius 16 and
    // depth 4 a corner is 26 px, which leaves a strip 4 px wide across and 6 px tall down the
    // pixmap.
    const double corner = margin + std::ceil(radius) + 2;
    const double sw = pm.width() / dpr, sh = pm.height() / dpr;
    const QRectF target = box.adjusted(-margin, -margin, margin, margin + drop);
    // Below two corners the pieces would overlap. For radius 16 and depth 4 a box under 36 px wide
    // or 34 px tall gets no shadow.
    if (target.width() < 2 * corner || target.height() < 2 * corner)
        return;
    const double xs[] = {0, corner, sw - corner, sw}, ys[] = {0, corner, sh - corner, sh};
    const double xt[] = {target.left(), target.left() + corner, target.right() - corner, target.right()};
    const double yt[] = {target.top(), target.top() + corner, target.bottom() - corner, target.bottom()};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1)
                continue;  // under the card
            // drawPixmap() takes its source rectangle in the pixmap's device pixels but its target
            // in logical units, hence dpr on this one only.
            const QRectF from(xs[c] * dpr, ys[r] * dpr, (xs[c + 1] - xs[c]) * dpr, (ys[r + 1] - ys[r]) * dpr);
            const QRectF to(xt[c], yt[r], xt[c + 1] - xt[c], yt[r + 1] - yt[r]);
            p.drawPixmap(to, pm, from);
        }
    }
}

}  // namespace

PlanCard::PlanCard(account::PlanRef plan, bool buying, bool narrow, QWidget* parent)
    : QWidget(parent), plan_(std::move(plan)), price_(headlinePrice(*plan_))
{
    setObjectName(QStringLiteral("planCard"));
    widgets::onLocaleChange(this, [this] {
        if (price_)
            price_->periodLabel.refresh();
    });
    const l10n::LocalizedMessages m;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 1, 3, 5);  // room for the shadow
    column->setSpacing(0);
    header_ = new PlanCardHeader(plan_->name, price_, this);
    column->addWidget(header_);

    body_ = new QWidget(this);
    auto* b = new QVBoxLayout(body_);
    b->setContentsMargins(16, 16, 16, 16);
    b->setSpacing(0);
    b->addWidget(new PlanInfoRow(formatPlanTraffic(plan_->transferEnable), formatPlanDeviceLimit(plan_->deviceLimit),
                                 body_));
    b->addSpacing(10);
    if (plan_->content && !plan_->content->isEmpty()) {
        content_ = buildPlanContent(*plan_->content, narrow);
        b->addWidget(new PlanContentBox(content_, body_));
        b->addSpacing(16);
    } else {
        b->addSpacing(60);
    }
    widgets::ButtonStyle style = widgets::ButtonStyle::filled();
    style.height = 44;
    style.radius = 10;
    style.label = widgets::TextStyle{16, 24, QFont::Bold};
    buy_ = new widgets::Button(m.buy(), style, body_);
    buy_->setObjectName(QStringLiteral("buy"));
    buy_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->addWidget(buy_);
    column->addWidget(body_);
    connect(buy_, &QAbstractButton::clicked, this, [this] {
        if (!buying_)
            emit buyPressed(plan_->id);
    });
    // Has to come after buy_ is created, since setBuying() uses it.
    setBuying(buying);
}

void PlanCard::setBuying(bool buying)
{
    buying_ = buying;
    buy_->setBusy(buying);
    buy_->setEnabled(!buying);
}

void PlanCard::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 1, -3, -5);
    paintCardShadow(p, box, 16, 4, t.colors.shadow);
    const QRect card = rect().adjusted(3, 1, -3, -5);
    fillRoundedBox(p, card, 16, raisedSurface(t));
    // Drawn after the card's surface so that the strip lies on top. QRect::bottom() is the last
    // pixel row, so 1 is added: a header at y 1 and 60 px tall has bottom 60, and the strip gets
    // 60 + 1 - 1 = 60 px.
    fillRoundedBox(p, QRect(card.left(), card.top(), card.width(), header_->geometry().bottom() + 1 - card.top()), 16,
                   containerOrPrimary(t.colors), true);
}

PlanCard* buildPlanCard(PlansViewState& state, const account::PlanRef& plan, bool buying, bool narrow, QWidget* parent)
{
    auto* card = new PlanCard(plan, buying, narrow, parent);
    // The card may outlive the state; a press after that does nothing. With the card as context
    // the connection ends together with it.
    QPointer<PlansViewState> s(&state);
    QObject::connect(card, &PlanCard::buyPressed, card, [s](std::int64_t id) {
        if (s)
            base::detach(s->openPlanDetail(id), "plan detail");
    });
    return card;
}

}  // namespace corvanta::commerce
