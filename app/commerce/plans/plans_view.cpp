#include "commerce/plans/plans_view.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QHash>
#include <QPixmap>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStaticText>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/coro.h"
#include "commerce/page_look.h"
#include "commerce/plans/plans_page.h"
#include "commerce/rich_text/rich_text_view.h"
#include "l10n/localized_messages.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/one_line.h"
#include "widgets/page_scaffold.h"
#include "widgets/page_view.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/shadow.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

namespace {

constexpr core::IconCode categoryIcons[planCategoryCount] = {0xF55C, 0xF00F7, 0xF719};
constexpr core::IconCode noPlansIcon = 0xF013C, trafficIcon = 0xE1B5, devicesIcon = 0xE1CB, supportedIcon = 0xE159,
                         unsupportedIcon = 0xEF28;

QString categoryLabel(int index)
{
    const l10n::LocalizedMessages m;
    switch (index) {
    case 0:
        return m.all();
    case 1:
        return m.periodic();
    default:
        return m.oneTimePrice();
    }
}

QFont styled(const widgets::TextStyle& style, QFont::Weight weight, std::optional<double> size = std::nullopt,
             double textScale = 1)
{
    widgets::TextStyle s = style;
    if (size)
        s.size = *size * textScale;
    s.weight = weight;
    return s.font();
}

// The surface of the card body and of the selector.
QColor raisedSurface(const Theme& t)
{
    return t.dark() ? t.colors.surfaceContainerHighest : t.colors.surfaceContainerLow;
}

QColor containerOrPrimary(const ColorScheme& c)
{
    return c.primaryContainer.isValid() ? c.primaryContainer : c.primary;
}

// One line, elided to width, laid out once: a card repaints its texts on
// every scroll step, and shaping them anew each time is most of its cost.
struct StaticLine {
    QStaticText text;
    QString source;
    QFont font;
    double width = -1;

    const QStaticText& prepared(const QFont& f, const QString& s, double w)
    {
        if (s != source || w != width || f != font) {
            source = s;
            font = f;
            width = w;
            text.setTextFormat(Qt::PlainText);
            text.setText(QFontMetricsF(f).elidedText(widgets::oneLine(s), Qt::ElideRight, w));
            text.prepare(QTransform(), f);
        }
        return text;
    }
    void draw(QPainter& p, const QRectF& box, const QFont& f, const QColor& color, const QString& s,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
    {
        const QSizeF size = prepared(f, s, box.width()).size();
        const double x = align & Qt::AlignHCenter ? box.center().x() - size.width() / 2 : box.left();
        drawAt(p, QPointF(x, box.center().y() - size.height() / 2), f, color, s, box.width());
    }
    void drawAt(QPainter& p, QPointF topLeft, const QFont& f, const QColor& color, const QString& s, double w = 1e6)
    {
        p.setFont(f);
        p.setPen(color);
        p.drawStaticText(topLeft, prepared(f, s, w));
    }
};

// A rounded box filled as rectangles and four small corner pieces: the
// raster engine fills a large antialiased path on worker threads, and the
// hand-over costs more than the fill. The pieces never overlap, so a
// translucent colour stays even. top: only the top corners are round.
void fillRoundedBox(QPainter& p, const QRect& r, int radius, const QColor& color, bool topOnly = false)
{
    if (r.isEmpty())
        return;
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    const int bottom = topOnly ? 0 : radius;
    p.fillRect(QRect(r.left() + radius, r.top(), r.width() - 2 * radius, r.height()), color);
    p.fillRect(QRect(r.left(), r.top() + radius, radius, r.height() - radius - bottom), color);
    p.fillRect(QRect(r.right() + 1 - radius, r.top() + radius, radius, r.height() - radius - bottom), color);
    const QPointF corners[] = {QPointF(r.left() + radius, r.top() + radius), QPointF(r.right() + 1 - radius, r.top() + radius),
                               QPointF(r.right() + 1 - radius, r.bottom() + 1 - radius),
                               QPointF(r.left() + radius, r.bottom() + 1 - radius)};
    const int starts[] = {90, 0, 270, 180};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < (topOnly ? 2 : 4); ++i) {
        QPainterPath pie(corners[i]);
        pie.arcTo(QRectF(corners[i].x() - radius, corners[i].y() - radius, 2.0 * radius, 2.0 * radius), starts[i], 90);
        pie.closeSubpath();
        p.fillPath(pie, color);
    }
}

// The 1-pixel outline of fillRoundedBox's box: straight edges and four arcs.
void strokeRoundedBox(QPainter& p, const QRect& r, int radius, const QColor& color)
{
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    // The straight edges as 1-pixel rectangles: an antialiased line goes to the workers too.
    p.fillRect(QRect(r.left() + radius, r.top(), r.width() - 2 * radius, 1), color);
    p.fillRect(QRect(r.left() + radius, r.bottom(), r.width() - 2 * radius, 1), color);
    p.fillRect(QRect(r.left(), r.top() + radius, 1, r.height() - 2 * radius), color);
    p.fillRect(QRect(r.right(), r.top() + radius, 1, r.height() - 2 * radius), color);
    const QRectF f = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    const double d = 2.0 * radius;
    p.drawArc(QRectF(f.left(), f.top(), d, d), 90 * 16, 90 * 16);
    p.drawArc(QRectF(f.right() - d, f.top(), d, d), 0, 90 * 16);
    p.drawArc(QRectF(f.right() - d, f.bottom() - d, d, d), 270 * 16, 90 * 16);
    p.drawArc(QRectF(f.left(), f.bottom() - d, d, d), 180 * 16, 90 * 16);
}

// The header strip of a card: the name, and the headline price with its period.
class PlanCardHeader : public QWidget {
public:
    PlanCardHeader(QString name, std::optional<PlanCardPrice> price, QWidget* parent)
        : QWidget(parent), nameText_(std::move(name)), price_(std::move(price))
    {
        setFixedHeight(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor ink = t.colors.onPrimaryContainer;
        QRectF box = QRectF(rect()).adjusted(20, 16, -20, -16);
        double right = box.right();
        if (price_) {
            const QFont big = styled(t.text.titleLarge, QFont::Bold);
            const QFont small = t.text.bodySmall.font();
            const QFontMetricsF bm(big), sm(small);
            const double labelWidth = sm.horizontalAdvance(price_->periodLabel);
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
    PlanInfoRow(QString traffic, QString devices, QWidget* parent)
        : QWidget(parent), traffic_(std::move(traffic)), devices_(std::move(devices))
    {
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
        const double top = r.center().y() - (lh + 2 + vh) / 2;
        labelLine.draw(p, QRectF(x, top, w, lh), labelFont, withAlpha(t.colors.onSurface, 0.7), label);
        valueLine.draw(p, QRectF(x, top + lh + 2, w, vh), valueFont, t.colors.onSurface, value);
    }

    QString traffic_, devices_;
    StaticLine lines_[4];
};

// The "Plan content" box around the content.
class PlanContentBox : public QWidget {
public:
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

// A category without plans: the icon in its box, the text and the hint.
class PlanEmptyState : public QWidget {
public:
    explicit PlanEmptyState(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("planCategoryEmpty"));
        setMinimumHeight(200);
    }
    QSize sizeHint() const override { return {320, 200}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        const l10n::LocalizedMessages m;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont title = styled(t.text.titleMedium, QFont::DemiBold), hint = t.text.bodyMedium.font();
        const double th = QFontMetricsF(title).height(), hh = QFontMetricsF(hint).height();
        const double total = 88 + 20 + th + 8 + hh;
        double y = (height() - total) / 2;
        const QRectF box(width() / 2.0 - 44, y, 88, 88);
        QPainterPath path;
        path.addRoundedRect(box, 20, 20);
        p.fillPath(path, withAlpha(t.colors.surfaceContainer, 0.3));
        widgets::paintIcon(p, noPlansIcon, box.adjusted(20, 20, -20, -20), withAlpha(t.colors.onSurfaceVariant, 0.6));
        y += 88 + 20;
        title_.draw(p, QRectF(8, y, width() - 16, th), title, t.colors.onSurfaceVariant, m.noPlanUse(), Qt::AlignCenter);
        y += th + 8;
        hint_.draw(p, QRectF(8, y, width() - 16, hh), hint, withAlpha(t.colors.onSurfaceVariant, 0.7), m.switchCategory(),
                   Qt::AlignCenter);
    }

private:
    StaticLine title_, hint_;
};

// A card's soft shadow at any size from one pixmap, cut in nine: the kit
// caches its shadows by size, and every card of a catalogue has its own.
void paintCardShadow(QPainter& p, const QRectF& box, double radius, int depth, const QColor& color)
{
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int margin = depth * 2, drop = (depth + 1) / 2, inner = int(std::ceil(radius)) * 2 + 8;
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(color.rgba()).arg(dpr).arg(radius).arg(depth);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap pm(QSize(inner + 2 * margin, inner + 2 * margin + drop) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter sp(&pm);
        widgets::paintShadow(sp, QRectF(margin, margin, inner, inner), radius, depth, color);
        sp.end();
        if (cache.size() > 16)
            cache.clear();
        it = cache.insert(key, pm);
    }
    const QPixmap& pm = *it;
    const double corner = margin + std::ceil(radius) + 2;
    const double sw = pm.width() / dpr, sh = pm.height() / dpr;
    const QRectF target = box.adjusted(-margin, -margin, margin, margin + drop);
    if (target.width() < 2 * corner || target.height() < 2 * corner)
        return;
    const double xs[] = {0, corner, sw - corner, sw}, ys[] = {0, corner, sh - corner, sh};
    const double xt[] = {target.left(), target.left() + corner, target.right() - corner, target.right()};
    const double yt[] = {target.top(), target.top() + corner, target.bottom() - corner, target.bottom()};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1)
                continue;  // under the card
            const QRectF from(xs[c] * dpr, ys[r] * dpr, (xs[c + 1] - xs[c]) * dpr, (ys[r + 1] - ys[r]) * dpr);
            const QRectF to(xt[c], yt[r], xt[c + 1] - xt[c], yt[r + 1] - yt[r]);
            p.drawPixmap(to, pm, from);
        }
    }
}

}  // namespace

// ---- Selector ----

PlanCategorySelector::PlanCategorySelector(int selected, QWidget* parent)
    : QWidget(parent), selected_(selected), previous_(selected),
      slide_(new widgets::AnimationController(planTabDuration, this, 1.0))
{
    setObjectName(QStringLiteral("planCategorySelector"));
    setFixedHeight(46);  // the 40-high box and its shadow below
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(slide_, &widgets::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void PlanCategorySelector::setSelected(int index, bool animated)
{
    if (index == selected_)
        return;
    // A slide under way goes on from where it stands.
    previous_ = selected_;
    fromLeft_ = highlightLeft();
    selected_ = index;
    slide_->reset();
    if (animated)
        slide_->forward();
    else
        slide_->setValue(1.0);
    update();
}

void PlanCategorySelector::setNarrow(bool narrow)
{
    narrow_ = narrow;
    update();
}

int PlanCategorySelector::segmentAt(QPoint pos) const
{
    if (pos.y() < 0 || pos.y() >= 40 || pos.x() < 0 || pos.x() >= width() || width() <= 0)
        return -1;
    return std::clamp(pos.x() * planCategoryCount / width(), 0, planCategoryCount - 1);
}

double PlanCategorySelector::highlightLeft() const
{
    const double segment = width() / double(planCategoryCount);
    const double target = selected_ * segment;
    if (!fromLeft_ || slide_->value() >= 1.0)
        return target;
    const double v = planTabCurve(slide_->value());
    return *fromLeft_ + (target - *fromLeft_) * v;
}

void PlanCategorySelector::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(0, 0, width(), 40).adjusted(0.5, 0.5, -0.5, -0.5);
    widgets::paintShadow(p, box.translated(0, 1), 12, 3, withAlpha(c.shadow, 0.5));
    QPainterPath outline;
    outline.addRoundedRect(box, 12, 12);
    p.fillPath(outline, raisedSurface(t));
    p.setPen(QPen(t.dark() ? withAlpha(c.outlineVariant, 0.3) : withAlpha(c.outline, 0.2), 1));
    p.drawPath(outline);

    const double segment = width() / double(planCategoryCount);
    const QRectF highlight(highlightLeft() + 3, 3, segment - 6, 34);
    QPainterPath lit;
    lit.addRoundedRect(highlight, 9, 9);
    p.fillPath(lit, containerOrPrimary(c));
    p.setPen(QPen(withAlpha(c.outlineVariant, 0.3), 1));
    p.drawPath(lit);

    const double progress = planTabCurve(slide_->value());
    const int iconSize = narrow_ ? 16 : 18;
    const double textSize = narrow_ ? 13 : 14;
    for (int i = 0; i < planCategoryCount; ++i) {
        const bool on = i == selected_;
        const QColor ink = on ? c.onPrimaryContainer : withAlpha(c.onSurfaceVariant, 0.7);
        const QFont font = styled(t.text.labelLarge, on ? QFont::DemiBold : QFont::Medium, textSize, t.textScale);
        const QString label = categoryLabel(i);
        const QFontMetricsF fm(font);
        // The chosen icon grows a little; the one left shrinks back.
        double scale = 1.0;
        if (on)
            scale = 1.0 + 0.1 * progress;
        else if (i == previous_)
            scale = 1.1 - 0.1 * progress;
        const double icon = iconSize * scale;
        const double room = segment - 12;
        const double textWidth = std::min(fm.horizontalAdvance(label), std::max(0.0, room - icon - 6));
        const double left = i * segment + (segment - (icon + 6 + textWidth)) / 2;
        const double mid = 20;
        widgets::paintIcon(p, categoryIcons[i], QRectF(left, mid - icon / 2, icon, icon), ink);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(left + icon + 6, 3, textWidth + 1, 34), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(label, Qt::ElideRight, textWidth + 1));
    }
}

void PlanCategorySelector::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = segmentAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) {
        event->accept();
        emit tapped(index);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- Feature list ----

PlanFeatureList::PlanFeatureList(std::vector<PlanFeatureItem> items, bool narrow, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), narrow_(narrow)
{
    setObjectName(QStringLiteral("planFeatureList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont PlanFeatureList::textFont() const
{
    const Theme& t = Theme::of(this);
    return styled(t.text.bodySmall, QFont::Normal, narrow_ ? 13 : 14, t.textScale);
}

double PlanFeatureList::lineHeight() const
{
    return std::ceil(textFont().pixelSize() > 0 ? textFont().pixelSize() * 1.2 : QFontMetricsF(textFont()).height());
}

const PlanFeatureList::Laid& PlanFeatureList::layoutFor(int width) const
{
    if (laid_.width == width)
        return laid_;
    laid_ = Laid{};
    laid_.width = width;
    const QFont font = textFont();
    const QFontMetricsF fm(font);
    const double textWidth = std::max(1, width - 20);
    const double lh = lineHeight();
    for (const PlanFeatureItem& item : items_) {
        QStringList lines;
        QTextLayout layout(item.feature, font);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textWidth);
            if (lines.size() == 2) {
                // The third line takes the rest, cut with an ellipsis.
                const QString rest = item.feature.mid(line.textStart()).simplified();
                lines << fm.elidedText(rest, Qt::ElideRight, textWidth);
                break;
            }
            lines << item.feature.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (lines.isEmpty())
            lines << QString();
        laid_.height += int(std::ceil(lines.size() * lh)) + 2;
        std::vector<QStaticText> prepared;
        for (const QString& line : lines) {
            QStaticText st(line);
            st.setTextFormat(Qt::PlainText);
            st.prepare(QTransform(), font);
            prepared.push_back(std::move(st));
        }
        laid_.statics.push_back(std::move(prepared));
        laid_.rows.push_back(std::move(lines));
    }
    return laid_;
}

QStringList PlanFeatureList::linesOf(int row, int width) const
{
    const Laid& laid = layoutFor(width);
    return row >= 0 && std::size_t(row) < laid.rows.size() ? laid.rows[std::size_t(row)] : QStringList();
}

int PlanFeatureList::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

QSize PlanFeatureList::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void PlanFeatureList::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const Laid& laid = layoutFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(textFont());
    const double lh = lineHeight();
    const QFontMetricsF fm(textFont());
    double y = 0;
    for (std::size_t i = 0; i < laid.rows.size(); ++i) {
        const bool supported = items_[i].support;
        widgets::paintIcon(p, supported ? supportedIcon : unsupportedIcon, QRectF(0, y + 1 + (lh - 14) / 2, 14, 14),
                           supported ? t.colors.primary : t.colors.error);
        p.setPen(t.colors.onSurfaceVariant);
        double ly = y;
        for (const QStaticText& line : laid.statics[i]) {
            p.drawStaticText(QPointF(20, ly + (lh - fm.height()) / 2), line);
            ly += lh;
        }
        y += std::ceil(laid.rows[i].size() * lh) + 2;
    }
}

QWidget* buildPlanContent(const QString& content, bool narrow, QWidget* parent)
{
    if (auto items = planFeatureItems(content))
        return new PlanFeatureList(std::move(*items), narrow, parent);
    return buildCompactRichText(content, narrow, parent);
}

// ---- Card ----

PlanCard::PlanCard(account::PlanRef plan, bool buying, bool narrow, QWidget* parent)
    : QWidget(parent), plan_(std::move(plan)), price_(headlinePrice(*plan_))
{
    setObjectName(QStringLiteral("planCard"));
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
    fillRoundedBox(p, QRect(card.left(), card.top(), card.width(), header_->geometry().bottom() + 1 - card.top()), 16,
                   containerOrPrimary(t.colors), true);
}

PlanCard* buildPlanCard(PlansViewState& state, const account::PlanRef& plan, bool buying, bool narrow, QWidget* parent)
{
    auto* card = new PlanCard(plan, buying, narrow, parent);
    QPointer<PlansViewState> s(&state);
    QObject::connect(card, &PlanCard::buyPressed, card, [s](std::int64_t id) {
        if (s)
            base::detach(s->openPlanDetail(id), "plan detail");
    });
    return card;
}

// ---- Category page ----

PlanCategoryPage::PlanCategoryPage(PlansViewState& state, int index, QWidget* parent)
    : QWidget(parent), state_(state), index_(index)
{
    setObjectName(QStringLiteral("planCategoryPage%1").arg(index));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(8, 0, 8, 0);
    l->setSpacing(0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);
    QPointer<PlansViewState> s(&state_);
    refresh_ = new widgets::RefreshIndicator(
        scroll_,
        [s]() -> QCoro::Task<> {
            if (!s)
                co_return;
            auto task = s->loadPlans();
            co_await task;
        },
        this);
    l->addWidget(refresh_);
    connect(&state_, &PlansViewState::loadingPlanChanged, this, &PlanCategoryPage::loadingPlanChanged);
}

PlanCategoryPage::~PlanCategoryPage()
{
    batch_.cancel();
}

void PlanCategoryPage::setPlans(std::vector<account::PlanRef> plans)
{
    plans_ = std::move(plans);
    built_ = false;
    batch_.cancel();
    if (isVisible())
        build();
}

void PlanCategoryPage::setNarrow(bool narrow)
{
    if (narrow == narrow_)
        return;
    narrow_ = narrow;
    layout()->setContentsMargins(narrow ? 8 : 16, 0, narrow ? 8 : 16, 0);
    built_ = false;
    batch_.cancel();
    if (isVisible())
        build();
}

void PlanCategoryPage::ensureBuilt()
{
    if (!built_)
        build();
}

void PlanCategoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensureBuilt();
}

void PlanCategoryPage::build()
{
    batch_.cancel();
    built_ = true;
    cards_.clear();
    empty_ = nullptr;
    grid_ = nullptr;
    delete scroll_->takeWidget();
    contentHost_ = new QWidget;
    contentHost_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(contentHost_);
    column_->setContentsMargins(8, 0, 8, 8 + (narrow_ ? 6 : 0));
    column_->setSpacing(narrow_ ? 6 : 0);
    if (plans_.empty()) {
        empty_ = new PlanEmptyState(contentHost_);
        column_->addWidget(empty_, 1);
        scroll_->setWidget(contentHost_);
        contentHost_->setAutoFillBackground(false);  // setWidget turned it on
        emit completed();
        return;
    }
    if (!narrow_) {
        auto* gridHost = new QWidget(contentHost_);
        grid_ = new QGridLayout(gridHost);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(8);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
        column_->addWidget(gridHost);
    }
    column_->addStretch(1);
    scroll_->setWidget(contentHost_);
    contentHost_->setAutoFillBackground(false);  // setWidget turned it on

    // What fills the view now comes at once; the rest on the next turns.
    const int viewWidth = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : width();
    const int viewHeight = scroll_->viewport()->height() > 0 ? scroll_->viewport()->height() : height();
    const int cardWidth = narrow_ ? viewWidth - 16 : (viewWidth - 16 - 8) / 2;
    int filled = 0;
    while (cards_.size() < plans_.size() && (filled < viewHeight || cards_.empty()) && cards_.size() < std::size_t(batchSize)) {
        addCards(1);
        PlanCard* card = cards_.back();
        const int h = card->hasHeightForWidth() && cardWidth > 0 ? card->heightForWidth(cardWidth)
                                                                  : card->sizeHint().height();
        // Two cards share a row in the wide layout.
        if (narrow_ || cards_.size() % 2 == 1)
            filled += h + (narrow_ ? 6 : 8);
    }
    if (cards_.size() < plans_.size())
        scheduleRest();
    else
        emit completed();
}

void PlanCategoryPage::addCards(std::size_t count)
{
    for (std::size_t i = 0; i < count && cards_.size() < plans_.size(); ++i) {
        const account::PlanRef& plan = plans_[cards_.size()];
        PlanCard* card = buildPlanCard(state_, plan, state_.isLoadingPlan(plan->id), narrow_, contentHost_);
        placeCard(card, cards_.size());
        cards_.push_back(card);
    }
}

void PlanCategoryPage::placeCard(PlanCard* card, std::size_t at)
{
    if (grid_) {
        grid_->addWidget(card, int(at / 2), int(at % 2), Qt::AlignTop);
    } else {
        column_->insertWidget(column_->count() - 1, card);  // before the stretch
    }
}

void PlanCategoryPage::scheduleRest()
{
    QPointer<PlanCategoryPage> self(this);
    batch_ = base::scheduler().singleShot(std::chrono::milliseconds(0), [self] {
        if (!self || !self->built_)
            return;
        self->addCards(batchSize);
        if (self->cards_.size() < self->plans_.size())
            self->scheduleRest();
        else
            emit self->completed();
    });
}

void PlanCategoryPage::loadingPlanChanged(std::int64_t planId)
{
    for (PlanCard* card : cards_) {
        if (card->planId() == planId)
            card->setBuying(state_.isLoadingPlan(planId));
    }
}

// ---- The page ----

PlansView::PlansView(QWidget* parent) : PlansView(PlansServices::standard(), parent) {}

PlansView::PlansView(PlansServices services, QWidget* parent)
    : QWidget(parent), state_(new PlansViewState(std::move(services), this))
{
    setObjectName(QStringLiteral("plansView"));
    const l10n::LocalizedMessages m;
    refresh_ = new RefreshAction;
    connect(refresh_, &RefreshAction::triggered, this, [this] { base::detach(state_->refreshPlans(), "plans refresh"); });
    connect(state_, &PlansViewState::refreshingChanged, refresh_, &RefreshAction::setRefreshing);

    stack_ = new QStackedWidget;
    loading_ = centred(new widgets::CircularProgress);
    stack_->addWidget(loading_);

    error_ = new QWidget;
    {
        auto* l = new QVBoxLayout(error_);
        l->addStretch(1);
        errorText_ = new widgets::TextLabel(QString(), &widgets::TextTheme::bodyMedium, &ColorScheme::error, error_);
        errorText_->setObjectName(QStringLiteral("plansError"));
        errorText_->setAlignment(Qt::AlignCenter);
        errorText_->setWordWrap(true);
        l->addWidget(errorText_);
        l->addSpacing(16);
        retry_ = new widgets::Button(m.retry(), widgets::ButtonStyle::elevated(), error_);
        retry_->setObjectName(QStringLiteral("retry"));
        connect(retry_, &QAbstractButton::clicked, this, [this] { base::detach(state_->loadPlans(), "plans retry"); });
        l->addWidget(retry_, 0, Qt::AlignHCenter);
        l->addStretch(1);
    }
    stack_->addWidget(error_);

    auto* none = new widgets::TextLabel(m.noPlanUse(), &widgets::TextTheme::bodyMedium, &ColorScheme::onSurface);
    none->setObjectName(QStringLiteral("noPlanUse"));
    empty_ = centred(none);
    stack_->addWidget(empty_);

    content_ = new QWidget;
    {
        auto* l = new QVBoxLayout(content_);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);  // with the selector's shadow strip: 8
        // The selector is placed by hand: the full width less the padding,
        // at most 400 and centred in the wide layout.
        selectorRow_ = new QWidget(content_);
        selectorRow_->setFixedHeight(46);
        selector_ = new PlanCategorySelector(0, selectorRow_);
        selectorRow_->installEventFilter(this);
        l->addWidget(selectorRow_);
        pager_ = new widgets::PageView(content_);
        pager_->setObjectName(QStringLiteral("planPager"));
        for (int i = 0; i < planCategoryCount; ++i) {
            pages_.push_back(new PlanCategoryPage(*state_, i));
            pager_->addPage(pages_.back());
            // Swipes are read where the wheel and the presses land first.
            pages_.back()->scrollArea()->viewport()->installEventFilter(this);
        }
        l->addWidget(pager_, 1);
    }
    stack_->addWidget(content_);
    connect(selector_, &PlanCategorySelector::tapped, this, &PlansView::selectTab);
    connect(state_, &PlansViewState::selectedTabChanged, this, &PlansView::showTab);

    widgets::PageScaffoldOptions options;
    options.title = m.plans();
    options.actions.push_back([action = refresh_](QWidget* parent) -> QWidget* {
        action->setParent(parent);
        return action;
    });
    options.body = stack_;
    scaffold_ = new widgets::PageScaffold(std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    connect(state_, &PlansViewState::changed, this, &PlansView::rebuild);
    narrow_ = !narrowNow();  // applyLayout sets everything once
    applyLayout();
    rebuild();
    base::detach(state_->loadPlans(), "plans load");
}

PlansView::~PlansView() = default;

bool PlansView::narrowNow() const
{
    const QWidget* w = window();
    return (w && w != this ? w->width() : width()) <= planNarrowLayoutWidth;
}

void PlansView::applyLayout()
{
    const bool narrow = narrowNow();
    if (narrow == narrow_)
        return;
    narrow_ = narrow;
    selector_->setNarrow(narrow);
    placeSelector();
    for (PlanCategoryPage* page : pages_)
        page->setNarrow(narrow);
}

void PlansView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void PlansView::rebuild()
{
    if (state_->isLoading()) {
        body_ = Body::loading;
    } else if (state_->errorMessage()) {
        body_ = Body::error;
        errorText_->setText(*state_->errorMessage());
    } else if (state_->plans().empty()) {
        body_ = Body::empty;
    } else {
        body_ = Body::plans;
    }
    if (body_ == Body::plans) {
        // Each page is built again for a new list, when it is next shown.
        if (shownPlans_ != state_->plans()) {
            shownPlans_ = state_->plans();
            for (int i = 0; i < planCategoryCount; ++i)
                pages_[std::size_t(i)]->setPlans(plansOfCategory(shownPlans_, i));
        }
        selector_->setSelected(state_->selectedTabIndex(), false);
        if (pager_->currentIndex() != state_->selectedTabIndex())
            pager_->jumpToPage(state_->selectedTabIndex());
    }
    stack_->setCurrentIndex(int(body_));
}

void PlansView::selectTab(int index)
{
    state_->onPlanTabChanged(index);
}

void PlansView::showTab(int index)
{
    selector_->setSelected(index);
    if (pager_->currentIndex() != index)
        pager_->animateToPage(index, planTabDuration, planTabCurve);
}

void PlansView::swipe(int direction)
{
    const int target = pager_->currentIndex() + direction;
    if (target < 0 || target >= planCategoryCount)
        return;
    pager_->animateToPage(target, planTabDuration, planTabCurve);
    state_->onPlanTabChanged(target);
}

void PlansView::placeSelector()
{
    const int pad = narrow_ ? 12 : 8;
    const int room = std::max(0, selectorRow_->width() - 2 * pad);
    const int width = narrow_ ? room : std::min(room, planSelectorMaxWidth);
    selector_->setGeometry((selectorRow_->width() - width) / 2, 0, width, selectorRow_->height());
}

bool PlansView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == selectorRow_) {
        if (event->type() == QEvent::Resize)
            placeSelector();
        return QWidget::eventFilter(watched, event);
    }
    const bool onPage = std::any_of(pages_.begin(), pages_.end(),
                                    [watched](PlanCategoryPage* p) { return p->scrollArea()->viewport() == watched; });
    if (!onPage)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta(), angle = wheel->angleDelta();
        const double dx = !pixels.isNull() ? pixels.x() : angle.x() / 2.0;
        const double dy = !pixels.isNull() ? pixels.y() : angle.y() / 2.0;
        if (std::abs(dx) <= std::abs(dy))
            break;
        // One gesture moves one page; a notch of a wheel is a gesture of its own.
        if (wheel->phase() == Qt::ScrollBegin || wheel->phase() == Qt::NoScrollPhase) {
            if (wheel->phase() == Qt::ScrollBegin)
                wheelSum_ = 0;
            wheelSwiped_ = false;
        }
        if (!wheelSwiped_ && !pager_->isAnimating() && wheel->phase() != Qt::ScrollMomentum) {
            wheelSum_ += dx;
            if (std::abs(wheelSum_) >= 60) {
                const int direction = wheelSum_ > 0 ? -1 : 1;
                wheelSum_ = 0;
                wheelSwiped_ = true;
                swipe(direction);
            }
        }
        if (wheel->phase() == Qt::ScrollEnd)
            wheelSwiped_ = false;
        wheel->accept();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            dragFrom_ = mouse->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragFrom_ && mouse->button() == Qt::LeftButton) {
            const QPoint moved = mouse->globalPosition().toPoint() - *dragFrom_;
            dragFrom_.reset();
            const int needed = std::max(48, pager_->width() / 6);
            if (std::abs(moved.x()) >= needed && std::abs(moved.x()) > 2 * std::abs(moved.y()))
                swipe(moved.x() < 0 ? 1 : -1);
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvanta::commerce
