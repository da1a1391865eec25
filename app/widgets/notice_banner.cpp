/*
 * Shows a column of clickable lines, one for each notice, and opens a notice's text in a popup
 * when its line is clicked. A changed list discards all lines and builds them anew; an equal list
 * leaves them alone. Titles and contents are read from JSON with fallbacks, and a fallback title
 * follows the language through followText. Each line paints its icon, title and chevron itself.
 */
#include "widgets/notice_banner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "widgets/icons.h"
#include "widgets/layout_helpers.h"
#include "widgets/locale_texts.h"
#include "widgets/notice_popup_dialog.h"
#include "widgets/one_line.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

constexpr IconCode noticeIcon = 0xE138;
constexpr int lineHeight = 40;
constexpr int iconSize = 20;

// One notice: the icon, the title on one line, a chevron; a tap opens it.
class NoticeLine : public QWidget {
public:
    NoticeLine(const l10n::Text& title, QString content, QWidget* parent)
        : QWidget(parent), content_(std::move(content))
    {
        setFixedHeight(lineHeight);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the line when the pointer enters or leaves, which the underMouse() tint
        // in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        showTitle(title);
        // Compares title_ with the text it was given, so showTitle must keep title_ exactly as
        // shown.
        followText(
            this, "title", title, [this] { return title_; }, [this](const QString& next) { showTitle(next); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& t = Theme::of(this);
        const ColorScheme& c = t.colors;
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), radius::medium, radius::medium);
        p.fillPath(box, withAlpha(c.secondaryContainer, t.dark() ? 0.5 : 0.7));
        if (underMouse())
            p.fillPath(box, withAlpha(c.onSecondaryContainer, stateLayer::hover));
        // With a height of 40, mid is 20 and the 20-pixel icons start at y = 10.
        const double mid = height() / 2.0;
        paintIcon(p, noticeIcon, QRectF(spacing::m, mid - iconSize / 2.0, iconSize, iconSize), c.primary);
        const QRectF chevron(width() - spacing::m - iconSize, mid - iconSize / 2.0, iconSize, iconSize);
        paintIcon(p, 0xE15F, chevron, c.onSurfaceVariant);
        // The title takes the room between the icon and the chevron, with one small gap on each
        // side.
        const QRectF text(spacing::m + iconSize + spacing::s, 0, chevron.left() - spacing::s - spacing::m - iconSize - spacing::s,
                          height());
        p.setFont(t.text.bodyMedium.withWeight(QFont::Medium).font());
        p.setPen(c.onSecondaryContainer);
        // The metrics come from the painter, so the font must be set before the title is cut to
        // the width.
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(oneLine(title_), Qt::ElideRight,
                                                                                       int(text.width())));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the line opens nothing, so a press can be cancelled by dragging away.
        // The popup takes its strings by value and keeps them even if rebuild deletes this line.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            base::detach(showNoticePopup(this, title_, content_), "notice");
    }

private:
    void showTitle(const QString& title)
    {
        title_ = title;
        setToolTip(title_);
        update();
    }

    QString title_;
    QString content_;
};

}  // namespace

l10n::Text noticeTitle(const base::Json& notice, const l10n::Text& fallbackTitle)
{
    if (notice.is_object()) {
        auto it = notice.find("title");
        // A string title is used as it is, even when empty, and becomes a fixed text. A missing
        // title, null or a number gives the fallback.
        if (it != notice.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return fallbackTitle;
}

QString noticeContent(const base::Json& notice)
{
    if (notice.is_object()) {
        auto it = notice.find("content");
        if (it != notice.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

NoticeBanner::NoticeBanner(std::vector<base::Json> notices, QWidget* parent)
    : QWidget(parent), notices_(std::move(notices)), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing::xs);
    // Maximum keeps the banner from growing taller than its lines when the page has height to
    // spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    rebuild();
}

void NoticeBanner::setNotices(std::vector<base::Json> notices)
{
    // Spares the existing lines, and any hover on them, when the same list arrives again.
    if (notices == notices_)
        return;
    notices_ = std::move(notices);
    rebuild();
}

QWidget* NoticeBanner::line(int i) const
{
    return i >= 0 && i < lineCount() ? lines_[static_cast<std::size_t>(i)] : nullptr;
}

void NoticeBanner::rebuild()
{
    // Deleted at once rather than later, so the old lines have left the layout before the new ones
    // are added.
    for (QWidget* w : lines_)
        delete w;
    lines_.clear();
    const l10n::Text fallback = l10n::LocalizedMessages().noticeCenter();
    for (const base::Json& n : notices_) {
        auto* l = new NoticeLine(noticeTitle(n, fallback), noticeContent(n), this);
        column_->addWidget(l);
        lines_.push_back(l);
    }
    // The gap below the lines belongs to the banner: none without notices.
    column_->setContentsMargins(0, 0, 0, lines_.empty() ? 0 : spacing::s);
    updateGeometry();
}

}  // namespace corvanta::widgets
