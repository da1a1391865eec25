/*
 * Shows a plan's features as rows of an icon and up to three lines of text, and chooses between
 * that list and rich text for a given content. layoutFor() does the measuring and keeps the result
 * for one width; the size queries, linesOf() and the paint all read it, so the reported height and
 * the drawn rows agree. buildPlanContent() is the entry point, and what it returns belongs to the
 * given parent.
 */
#include "commerce/plans/plan_feature_list.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "commerce/plans/plan_paint.h"
#include "commerce/rich_text/rich_text_view.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using plan_paint::styled;
using widgets::Theme;

namespace {

constexpr core::IconCode supportedIcon = 0xE159, unsupportedIcon = 0xEF28;

}  // namespace

PlanFeatureList::PlanFeatureList(std::vector<PlanFeatureItem> items, bool narrow, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), narrow_(narrow)
{
    setObjectName(QStringLiteral("planFeatureList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and wrapped rows could be cut
    // off.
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
    // pixelSize() is -1 for a font set in points, hence the fallback to the metrics. A 14-pixel
    // font gives 16.8, rounded up to 17.
    return std::ceil(textFont().pixelSize() > 0 ? textFont().pixelSize() * 1.2 : QFontMetricsF(textFont()).height());
}

// The reference points at the single cached layout, so a call with another width overwrites what
// it refers to.
const PlanFeatureList::Laid& PlanFeatureList::layoutFor(int width) const
{
    if (laid_.width == width)
        return laid_;
    laid_ = Laid{};
    laid_.width = width;
    const QFont font = textFont();
    const QFontMetricsF fm(font);
    // Leaves 20 for the 14-wide icon and a gap of 6; the floor of 1 keeps the line width positive
    // in a very narrow widget.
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
            // A text that would wrap to five lines keeps its first two as wrapped; lines three to
            // five are joined, with line breaks turned into spaces, and elided to one width.
            if (lines.size() == 2) {
                // The third line takes the rest, cut with an ellipsis.
                const QString rest = item.feature.mid(line.textStart()).simplified();
                lines << fm.elidedText(rest, Qt::ElideRight, textWidth);
                break;
            }
            lines << item.feature.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // A row without any line still gets a blank one, so its icon has height to stand in.
        if (lines.isEmpty())
            lines << QString();
        // Three lines of 17 take 51 plus a gap of 2. paintEvent() must advance by the same sum, or
        // rows drift from the reported height.
        laid_.height += int(std::ceil(lines.size() * lh)) + 2;
        std::vector<QStaticText> prepared;
        for (const QString& line : lines) {
            QStaticText st(line);
            // Plain text keeps markup characters in a feature visible as typed.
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
    // Before the widget has a width, 300 stands in to give a plausible height.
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
        // Centred on the row's first line and one pixel lower, however many lines follow.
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
    // Content that does not parse into feature items falls through to the rich text.
    if (auto items = planFeatureItems(content))
        return new PlanFeatureList(std::move(*items), narrow, parent);
    return buildCompactRichText(content, narrow, parent);
}

}  // namespace corvanta::commerce
