/*
 * Shows the knowledge list and single articles, each as a page whose state object does the loading
 * and whose body is built anew at every change signal. The list flattens its categories into rows:
 * the delegate's sizeHint reserves the space and its paint draws the row's slice of a card, so
 * both have to agree on padding and gaps. A page starts its load in its constructor and, when
 * first shown outside a page frame, adds a title bar of its own. The openers at the end put the
 * pages into adaptive sheets, with a refresh action handed to the sheet.
 */
#include "commerce/knowledge/knowledge_pages.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/page_look.h"
#include "commerce/rich_text/rich_text_view.h"
#include "l10n/localized_messages.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/one_line.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/sheet_props.h"

namespace corvanta::commerce {

using widgets::AppBar;
using widgets::AppBarOptions;
using widgets::CircularProgress;
using widgets::ColorScheme;
using widgets::IconButton;
using widgets::IconButtonStyle;
using widgets::RefreshIndicator;
using widgets::SheetProps;
using widgets::SheetType;
using widgets::TextStyle;
using widgets::TextTheme;
using widgets::Theme;
using widgets::findPageScaffoldState;
using widgets::openAdaptivePage;
using widgets::paintIcon;
using widgets::withAlpha;
using account::KnowledgeListItem;

namespace {

// The list's padding.
constexpr int knowledgeListPadding = 12;
// 48 in all: the height of the tinted band, and the least height of a header row before list
// padding and card gap are added.
constexpr int headerHeight = 12 + 24 + 12;

QWidget* newLoadingView()
{
    auto* view = centred(new CircularProgress);
    view->setObjectName(QStringLiteral("loading"));
    return view;
}

IconButton* newRefreshAction(QWidget* parent = nullptr)
{
    auto* button = new IconButton(refreshIcon, IconButtonStyle::standard(), parent);
    button->setObjectName(QStringLiteral("refresh"));
    widgets::setToolTip(button, l10n::LocalizedMessages().refresh());
    return button;
}

// An always scrollable area: a pull at the top works on a short page too.
void makeAlwaysScrollable(QAbstractScrollArea* area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeScrollAreaTransparent(area);
}

// Whether a page puts up a title bar of its own: decided once, at its first
// show, and only outside a page frame.
bool takesOwnAppBar(QWidget* page, bool& decided)
{
    // A page hidden and shown again must not get a second bar, so only the first call can return
    // true.
    if (decided)
        return false;
    // Set inside a frame as well: a page first shown there does not add a bar later.
    decided = true;
    return !findPageScaffoldState(page);
}

// The page's own title bar, title and action, at the top of its column.
AppBar* insertOwnAppBar(QWidget* page, QVBoxLayout* column, const l10n::Text& title, IconButton* action)
{
    AppBarOptions o;
    o.title = title;
    o.actions = {action};
    auto* bar = new AppBar(std::move(o), page);
    // Index 0 keeps the bar above the body, which may already be in the column when the page is
    // first shown.
    column->insertWidget(0, bar);
    return bar;
}

// area under a pull that runs page's load, reached through a guard.
template <class Page>
RefreshIndicator* pullToRefresh(QAbstractScrollArea* area, Page* page, QCoro::Task<> (Page::*load)())
{
    // The captures of a lambda coroutine live in the closure and not in the coroutine's own frame,
    // so self and load are read only before the co_await. The closure or the page may be gone by
    // the time the load ends.
    return new RefreshIndicator(area, [self = QPointer<Page>(page), load]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = (self.data()->*load)();
        co_await task;
    });
}

// The article's category: a rounded primary-container box behind the text.
class CategoryChip : public ContentLabel {
public:
    explicit CategoryChip(const QString& text)
        : ContentLabel(text, &TextTheme::bodySmall, QFont::Medium, &ColorScheme::onPrimaryContainer)
    {
        // The margins pad the text only. The box is filled over the whole rect(), so it stands out
        // 8 px at the sides and 4 px above and below the text's area.
        setContentsMargins(8, 4, 8, 4);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner scope ends this painter before the base class opens its own: Qt allows one
            // active painter on a widget at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(path, withAlpha(Theme::of(this).colors.primaryContainer, 0.5));
        }
        ContentLabel::paintEvent(event);
    }
};

using KnowledgeRow = KnowledgeListModel::Row;

// The card's slice: the card's own rectangle reaches past the row where
// the card goes on, so only its first and last rows round their corners.
QRectF cardSlice(const KnowledgeRow& r, const QRect& row)
{
    // A row in the middle of a card gets a rectangle 40 px too long at both ends. With the row at
    // y 100 and 44 high, top is 60 and bottom is 143 + 41 = 184, and the row's clip later leaves
    // just straight sides between 100 and 144. The overshoot has to be larger than the corner
    // radius, or the rounding would show inside the row. At a true end of the card the gap and
    // list padding that sizeHint added are taken off again.
    const int top = r.firstOfCard ? row.top() + (r.firstRow ? knowledgeListPadding : 0) : row.top() - 40;
    const int bottom
        = r.lastOfCard ? row.bottom() + 1 - cardGap - (r.lastRow ? knowledgeListPadding : 0) : row.bottom() + 41;
    // The half pixel inset puts the 1 px outline on pixel centres, so it stays sharp. A row 400
    // wide at x 0 gives a card from 12.5 to 387.5.
    return QRectF(row.left() + knowledgeListPadding + 0.5, top + 0.5, row.width() - 2 * knowledgeListPadding - 1.0,
                  bottom - top - 1.0);
}

// The card's soft shadow and its surface.
void paintCardSurface(QPainter& p, const Theme& theme, const QRectF& card, const QPainterPath& path)
{
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    const QColor shadow = c.shadow.isValid() ? c.shadow : QColor(Qt::black);
    // Three outlines, each 1 px larger than the last and all moved down by 2, overlap to a soft
    // edge: the largest reaches 1 px above the card and 5 px below it. Each has half the opacity
    // named here, 0.05 in a dark theme and 0.025 in a light one.
    for (int i = 1; i <= 3; ++i) {
        QPainterPath s;
        s.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), cardRadius + i, cardRadius + i);
        p.fillPath(s, withAlpha(shadow, (dark ? 0.10 : 0.05) / 2.0));
    }
    // Filled after the shadows, which also cover the card's inside and would otherwise tint it.
    p.fillPath(path, dark ? c.surfaceContainer : c.surface);
}

// A category's header: its tinted band, the icon, the name and the count badge.
void paintHeaderRow(QPainter& p, const Theme& theme, const KnowledgeRow& r, const QRect& row, const QRectF& card,
                    const QPainterPath& path)
{
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    const double x = card.left();
    const double w = card.width();
    // Measured from the card's top and not the row's, so the list padding above the first row
    // stays out of the band and its centre.
    const QRectF band(x, card.top(), w, headerHeight);
    p.save();
    // The path is the outline of the card's slice, so filling it through the band's clip rounds
    // the tint at the top corners and cuts it straight below. The intersection keeps the row's own
    // clip, and restore() brings that back for the rest.
    p.setClipRect(band.intersected(QRectF(row)), Qt::IntersectClip);
    p.fillPath(path, withAlpha(c.primaryContainer, dark ? 0.3 : 0.5));
    p.restore();
    const double mid = band.center().y();
    paintIcon(p, 0xF091, QRectF(x + 12, mid - 10, 20, 20), c.primary);
    // The count badge at the end.
    const QFont badgeFont = theme.text.bodySmall.withWeight(QFont::DemiBold).font();
    const QString count = QString::number(r.count);
    const QFontMetricsF bm(badgeFont);
    // Laid out from the right end: 12 px of margin, then the digits with 8 px at each side. In a
    // card from 12.5 to 387.5, a count 14 px wide gives a badge 30 px wide starting at 345.5.
    const QRectF badge(x + w - 12 - (bm.horizontalAdvance(count) + 16), mid - (bm.height() + 8) / 2,
                       bm.horizontalAdvance(count) + 16, bm.height() + 8);
    QPainterPath bp;
    bp.addRoundedRect(badge, 12, 12);
    p.fillPath(bp, withAlpha(c.primary, 0.2));
    p.setFont(badgeFont);
    p.setPen(c.primary);
    p.drawText(badge, Qt::AlignCenter, count);
    const QFont nameFont = theme.text.titleMedium.withWeight(QFont::DemiBold).font();
    p.setFont(nameFont);
    p.setPen(c.onPrimaryContainer);
    // The name takes what the icon and badge leave: with that badge it runs from 52.5 to 337.5, 8
    // px short of it. The badge is measured first for this reason, and a long name is cut rather
    // than drawn over it.
    const QRectF name(x + 12 + 20 + 8, band.top(), badge.left() - 8 - (x + 40), headerHeight);
    p.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(nameFont).elidedText(r.category, Qt::ElideRight, name.width()));
}

// An article's row: the hover, the divider above, the icon in its box, the
// title with the time of its last change, and the chevron.
void paintArticleRow(QPainter& p, const Theme& theme, const KnowledgeRow& r, const QRect& row, const QRectF& card,
                     const QPainterPath& path, bool hovered)
{
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    const double x = card.left();
    const double w = card.width();
    // No list padding is taken off at the top: the model puts a header before its articles, so an
    // article is never the first row.
    const double rowTop = row.top();
    // The last row of a card also holds the card gap, and maybe the list padding. Ending at the
    // card's bottom keeps hover and centring out of that empty space.
    const double rowBottom = r.lastOfCard ? card.bottom() : row.bottom() + 1;
    if (hovered) {
        p.save();
        p.setClipRect(QRectF(x, rowTop, w, rowBottom - rowTop), Qt::IntersectClip);
        // Filling the card's path instead of a plain rectangle makes the hover follow the rounded
        // bottom corners in the last row.
        p.fillPath(path, withAlpha(c.onSurface, widgets::stateLayer::hover));
        p.restore();
    }
    p.setPen(QPen(withAlpha(c.outlineVariant, 0.1), 1));
    p.drawLine(QPointF(x, rowTop + 0.5), QPointF(x + w, rowTop + 0.5));
    const double mid = (rowTop + rowBottom) / 2;
    const QRectF iconBox(x + 16, mid - 15, 30, 30);
    QPainterPath ib;
    ib.addRoundedRect(iconBox, 6, 6);
    p.fillPath(ib, withAlpha(c.secondaryContainer, dark ? 0.3 : 0.5));
    paintIcon(p, 0xE0A2, iconBox.adjusted(6, 6, -6, -6), c.onSecondaryContainer);
    paintIcon(p, 0xE15F, QRectF(x + w - 16 - 20, mid - 10, 20, 20), c.onSurfaceVariant);
    const double textLeft = iconBox.right() + 12;
    // From the right: the margin of 16, the chevron of 20 and a space of 8. With textLeft 58 px
    // into the card, a card 375 wide leaves 273 px for the title.
    const double textWidth = x + w - 16 - 20 - 8 - textLeft;
    const QFont titleFont = theme.text.bodyLarge.withWeight(QFont::Medium).font();
    const double titleHeight = std::ceil(theme.text.bodyLarge.lineHeight);
    // The time line adds 4 px of space and 16 px of height, the same 20 that sizeHint adds. With a
    // title 24 high the block is 44 and the row 64, which leaves 10 px above and below.
    const double block = titleHeight + (r.item.updatedAt ? 4 + 16 : 0);
    const double textTop = mid - block / 2;
    p.setFont(titleFont);
    p.setPen(c.onSurface);
    p.drawText(QRectF(textLeft, textTop, textWidth, titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(titleFont).elidedText(widgets::oneLine(r.item.title), Qt::ElideRight, textWidth));
    if (r.item.updatedAt) {
        const double y = textTop + titleHeight + 4;
        paintIcon(p, 0xE03A, QRectF(textLeft, y + 2, 12, 12), c.onSurfaceVariant);
        TextStyle small = theme.text.bodySmall;
        // The size is set by hand here, so the text scale has to be applied by hand too.
        small.size = 11 * theme.textScale;
        p.setFont(small.font());
        p.setPen(c.onSurfaceVariant);
        // The wording is worked out at each paint and not stored, so it is as current as the row's
        // last repaint.
        p.drawText(QRectF(textLeft + 16, y, textWidth - 16, 16), Qt::AlignVCenter | Qt::AlignLeft,
                   formatRelativeTime(*r.item.updatedAt));
    }
}

}  // namespace

// ---- model ----

KnowledgeListModel::KnowledgeListModel(QObject* parent) : QAbstractListModel(parent) {}

void KnowledgeListModel::setCategories(const KnowledgeCategories& categories)
{
    // Views may hold indexes into the old rows, so the whole change of rows_ stays between begin
    // and end of the reset.
    beginResetModel();
    rows_.clear();
    for (const auto& [name, items] : categories) {
        Row header;
        header.header = true;
        header.category = name;
        header.count = int(items.size());
        header.firstOfCard = true;
        // A category without articles is a card of its header alone, so that header is both first
        // and last. Two articles followed by an empty category give four rows: header, article,
        // closing article, and a header that closes its own card.
        header.lastOfCard = items.empty();
        rows_.push_back(std::move(header));
        for (std::size_t i = 0; i < items.size(); ++i) {
            Row r;
            r.category = name;
            r.item = items[i];
            // Comparing i + 1 needs no size() - 1, which would wrap around for an unsigned zero.
            r.lastOfCard = i + 1 == items.size();
            rows_.push_back(std::move(r));
        }
    }
    // front() and back() need at least one row. With a single row, both flags land on it and it
    // gets the list padding at both ends.
    if (!rows_.empty()) {
        rows_.front().firstRow = true;
        rows_.back().lastRow = true;
    }
    endResetModel();
}

int KnowledgeListModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant KnowledgeListModel::data(const QModelIndex& index, int role) const
{
    // The delegate does not come through here: it reads whole rows from the model by number. This
    // gives other users of the model a plain text for each row.
    if (!index.isValid() || index.row() >= int(rows_.size()) || role != Qt::DisplayRole)
        return {};
    const Row& r = rows_[std::size_t(index.row())];
    return r.header ? r.category : r.item.title;
}

// ---- delegate ----

KnowledgeRowDelegate::KnowledgeRowDelegate(const KnowledgeListModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{
}

QSize KnowledgeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& r = model_->row(index.row());
    const Theme& theme = Theme::of(option.widget);
    int h = 0;
    if (r.header) {
        // The icon is 20 px high, so the line counts only where it is taller than that.
        h = 12 + std::max(20, int(std::ceil(theme.text.titleMedium.lineHeight))) + 12;
    } else {
        h = 10 + int(std::ceil(theme.text.bodyLarge.lineHeight)) + 10;
        if (r.item.updatedAt)
            h += 4 + 16;
    }
    // The minimum is applied before padding and gap, so these come on top and are not swallowed by
    // it. A header with a line of 20 makes 44 and is raised to 48; as the first row it then gets
    // 60.
    h = std::max(h, r.header ? headerHeight : 44);
    if (r.firstRow)
        h += knowledgeListPadding;
    // The gap belongs to the card's last row, as the list itself puts no space between cards.
    // cardSlice subtracts the same amounts, so a change here needs the same change there.
    if (r.lastOfCard)
        h += cardGap;
    if (r.lastRow)
        h += knowledgeListPadding;
    // The list view stretches each row across its viewport.
    return {1, h};
}

void KnowledgeRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& r = model_->row(index.row());
    const Theme& theme = Theme::of(option.widget);
    const ColorScheme& c = theme.colors;
    const bool dark = theme.dark();
    const QRect row = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Slices and shadows reach past the row on purpose; the clip keeps them off the neighbours and
    // makes the pieces meet as one card.
    p->setClipRect(row);

    const QRectF card = cardSlice(r, row);
    QPainterPath path;
    path.addRoundedRect(card, cardRadius, cardRadius);
    paintCardSurface(*p, theme, card, path);
    if (r.header)
        paintHeaderRow(*p, theme, r, row, card, path);
    else
        paintArticleRow(*p, theme, r, row, card, path, option.state & QStyle::State_MouseOver);
    p->setClipping(false);
    // The outline comes last, so that neither the header's tint nor the hover covers it. In a row
    // inside the card, the clip leaves only its two sides.
    p->setPen(QPen(withAlpha(c.outlineVariant, dark ? 0.3 : 0.2), 1));
    p->setClipRect(row);
    p->drawPath(path);
    p->restore();
}

// ---- list page ----

KnowledgeCenterPage::KnowledgeCenterPage(KnowledgeServices services, QWidget* parent)
    : QWidget(parent)
    , state_(new KnowledgeCenterState(std::move(services), this))
    , column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("knowledgeCenter"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    connect(state_, &KnowledgeCenterState::changed, this, &KnowledgeCenterPage::rebuild);
    rebuild();
    // The load starts after the signal is connected and a first body is in place, so a change made
    // at its very start is already followed. Nobody awaits it here: its outcome reaches the page
    // through the state's signal.
    base::detach(state_->loadKnowledgeList(), "knowledge list");
}

QCoro::Task<> KnowledgeCenterPage::loadKnowledgeList()
{
    return state_->loadKnowledgeList();
}

void KnowledgeCenterPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!takesOwnAppBar(this, frameDecided_))
        return;
    refreshAction_ = newRefreshAction();
    connect(refreshAction_, &IconButton::clicked, this, [this] { base::detach(loadKnowledgeList()); });
    // The rebuilds before the first show had no action to set, so it takes over the state of a
    // load already under way.
    refreshAction_->setEnabled(!state_->isLoading());
    bar_ = insertOwnAppBar(this, column_, l10n::LocalizedMessages().knowledgeCenter(), refreshAction_);
}

void KnowledgeCenterPage::rebuild()
{
    // There is no action before the first show, and none at all inside a page frame.
    if (refreshAction_)
        refreshAction_->setEnabled(!state_->isLoading());
    if (body_) {
        // deleteLater() keeps the old body until control is back in the event loop, because a
        // click on its Retry button may be what led here. Hiding it at once takes it out of the
        // layout's space, so it does not share the page with the new body.
        body_->hide();
        body_->deleteLater();
    }
    // These three belong to the body being dropped. They stay null unless the new body is a list,
    // so other methods have to check them.
    list_ = nullptr;
    model_ = nullptr;
    refresh_ = nullptr;
    body_ = buildKnowledgeListBody();
    column_->addWidget(body_, 1);
}

QWidget* KnowledgeCenterPage::buildKnowledgeListBody()
{
    const l10n::LocalizedMessages m;
    // The order decides what wins: loading hides an older error or list, and an error hides
    // categories that may still be there.
    if (state_->isLoading())
        return newLoadingView();
    if (state_->errorMessage())
        return newKnowledgeErrorView(*state_->errorMessage(), [this] { base::detach(loadKnowledgeList()); });
    if (!state_->categories() || state_->categories()->empty()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("noKnowledge"));
        auto* column = new QVBoxLayout(box);
        column->addStretch(1);
        column->addWidget(new ContentIcon(0xEE93, 64, &ColorScheme::onSurfaceVariant), 0, Qt::AlignHCenter);
        column->addSpacing(16);
        auto* text = new ContentLabel(m.noKnowledge(), &TextTheme::bodyLarge, QFont::Normal,
                                      &ColorScheme::onSurfaceVariant);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        return box;
    }
    // Only this branch fills list_, model_ and refresh_. What is returned is the refresh indicator
    // around the list, not the list itself.
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("knowledgeList"));
    makeAlwaysScrollable(list_);
    // The hover state that the delegate paints follows the mouse without a pressed button only
    // with tracking on.
    list_->setMouseTracking(true);
    // Row heights differ with headers, times and card ends; uniform sizes would give each row the
    // height of the first.
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // Owned by the list, so model and delegate go away together with the body.
    model_ = new KnowledgeListModel(list_);
    model_->setCategories(*state_->categories());
    list_->setModel(model_);
    list_->setItemDelegate(new KnowledgeRowDelegate(model_, list_));
    connect(list_, &QListView::clicked, this, &KnowledgeCenterPage::openRow);
    refresh_ = pullToRefresh(list_, this, &KnowledgeCenterPage::loadKnowledgeList);
    return refresh_;
}

void KnowledgeCenterPage::openRow(const QModelIndex& index)
{
    // A rebuild may have replaced the list by another view, which leaves model_ null.
    if (!model_ || !index.isValid())
        return;
    const auto& r = model_->row(index.row());
    if (r.header)
        return;
    emit articleOpened(r.item.id);
    // The article is handed over by value, so the opener's coroutine has its own copy even if the
    // list is rebuilt while the article is open.
    base::detach(openKnowledgeArticle(this, r.item, state_->services()), "knowledge article");
}

// ---- article page ----

KnowledgeArticlePage::KnowledgeArticlePage(std::int64_t id, KnowledgeServices services, QWidget* parent)
    : QWidget(parent)
    , state_(new KnowledgeArticleState(id, std::move(services), this))
    , column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("knowledgeArticle"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    connect(state_, &KnowledgeArticleState::changed, this, &KnowledgeArticlePage::rebuild);
    rebuild();
    // Runs after the first rebuild for the same reason as in the list page: the signal is
    // connected and a body stands when the first change comes.
    base::detach(state_->loadKnowledgeArticle(), "knowledge article");
}

l10n::Text KnowledgeArticlePage::barTitle() const
{
    // Until the article is there, and after a failure that leaves none, the bar shows a general
    // title from the catalogue.
    if (state_->article())
        return state_->article()->title;
    return l10n::LocalizedMessages().knowledgeDetail();
}

QCoro::Task<> KnowledgeArticlePage::loadKnowledgeArticle()
{
    return state_->loadKnowledgeArticle();
}

void KnowledgeArticlePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!takesOwnAppBar(this, frameDecided_))
        return;
    refreshAction_ = newRefreshAction();
    connect(refreshAction_, &IconButton::clicked, this, [this] { base::detach(loadKnowledgeArticle()); });
    bar_ = insertOwnAppBar(this, column_, barTitle(), refreshAction_);
    // Brings the new bar and action in line with the state: earlier rebuilds found both null and
    // skipped them.
    rebuild();
}

void KnowledgeArticlePage::rebuild()
{
    if (bar_) {
        // The bar's title follows the article.
        const l10n::Text title = barTitle();
        // The title widget is only known as a widget, so one that is no label is left alone. An
        // equal title is not set again.
        if (auto* label = qobject_cast<QLabel*>(bar_->titleWidget()); label && label->text() != title)
            widgets::setText(label, title);
    }
    if (refreshAction_)
        refreshAction_->setEnabled(!state_->isLoading());
    // Same handover as in the list page: hidden now, deleted once no signal from inside it can
    // still be running.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    refresh_ = nullptr;
    body_ = buildKnowledgeArticleBody();
    column_->addWidget(body_, 1);
}

QWidget* KnowledgeArticlePage::buildKnowledgeArticleBody()
{
    const l10n::LocalizedMessages m;
    // Checked in the same order as for the list, so a reload shows the spinner even when an older
    // article is still held.
    if (state_->isLoading())
        return newLoadingView();
    if (state_->errorMessage())
        return newKnowledgeErrorView(*state_->errorMessage(), [this] { base::detach(loadKnowledgeArticle()); });
    if (!state_->article()) {
        auto* text = new ContentLabel(m.noKnowledge(), &TextTheme::bodyLarge, QFont::Normal,
                                      &ColorScheme::onSurfaceVariant);
        text->setObjectName(QStringLiteral("noKnowledge"));
        text->setAlignment(Qt::AlignCenter);
        return text;
    }
    const account::KnowledgeArticle& a = *state_->article();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("articleContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* title = new ContentLabel(a.title, &TextTheme::headlineSmall, QFont::Bold, &ColorScheme::onSurface);
    title->setObjectName(QStringLiteral("articleTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(8);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(0);
    auto* chip = new CategoryChip(a.category);
    chip->setObjectName(QStringLiteral("categoryChip"));
    meta->addWidget(chip);
    // Without a time of change, the icon and its spacing are left out too, and the chip stands
    // alone in the line.
    if (a.updatedAt) {
        meta->addSpacing(12);
        meta->addWidget(new ContentIcon(0xE03A, 14, &ColorScheme::onSurfaceVariant));
        meta->addSpacing(4);
        auto* time = new ContentLabel(formatArticleTime(*a.updatedAt), &TextTheme::bodySmall, QFont::Normal,
                                      &ColorScheme::onSurfaceVariant);
        time->setObjectName(QStringLiteral("articleTime"));
        meta->addWidget(time);
    }
    meta->addStretch(1);
    column->addLayout(meta);
    column->addSpacing(24);
    column->addWidget(buildArticleRichText(a.body));
    // Takes the spare height of a short article, so its parts stay together at the top.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("articleScroll"));
    makeAlwaysScrollable(scroll);
    // The content follows the viewport's width, so the title wraps instead of running out to the
    // side, where no scroll bar is offered.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // setWidget turns the fill on.
    content->setAutoFillBackground(false);
    // The indicator wraps the scroll area, so it is what goes into the page's column as the body.
    refresh_ = pullToRefresh(scroll, this, &KnowledgeArticlePage::loadKnowledgeArticle);
    return refresh_;
}

// ---- openers ----

QCoro::Task<> refreshKnowledgeArticle(QPointer<IconButton> action, QPointer<KnowledgeArticlePage> page)
{
    if (action) {
        // Busy and disabled until the load ends, so that a second click cannot start another one
        // through this button.
        action->setBusy(true);
        action->setEnabled(false);
    }
    if (page) {
        // With the page already gone there is nothing to load, and the button is simply released
        // again below.
        auto task = page->loadKnowledgeArticle();
        co_await task;
    }
    // Checked a second time, since the sheet may have been closed and the button deleted during
    // the wait.
    if (action) {
        action->setBusy(false);
        action->setEnabled(true);
    }
}

QCoro::Task<> openKnowledgeArticle(QWidget* context, KnowledgeListItem item, KnowledgeServices services)
{
    auto task = openAdaptivePage(
        context,
        [item, services](SheetType type) -> QWidget* {
            auto* page = new KnowledgeArticlePage(item.id, services);
            auto* action = newRefreshAction();
            // The button is its own context, so the connection ends with it. The pointers go on
            // into the coroutine, which can outlast both widgets.
            QObject::connect(action, &IconButton::clicked, action,
                             [a = QPointer<IconButton>(action), p = QPointer<KnowledgeArticlePage>(page)] {
                                 base::detach(refreshKnowledgeArticle(a, p), "knowledge refresh");
                             });
            // The title is the one from the list, so the sheet has a proper heading before the
            // article has loaded.
            return new SheetProps(type, page, item.title, {action});
        },
        600);
    co_await task;
}

QCoro::Task<> openKnowledgeCenter(QWidget* context, KnowledgeServices services)
{
    auto task = openAdaptivePage(
        context,
        [services](SheetType type) -> QWidget* {
            auto* page = new KnowledgeCenterPage(services);
            auto* action = newRefreshAction();
            // The page's constructor has already started a load, and changes made before the
            // connection below went unheard, so the first state is read directly.
            action->setEnabled(!page->state()->isLoading());
            // The plain pointers hold: state is the sender and action the context, so the
            // connection ends as soon as either is deleted. Here the action follows the page's
            // state, while the article's refresh switches its button itself.
            QObject::connect(page->state(), &KnowledgeCenterState::changed, action,
                             [action, state = page->state()] { action->setEnabled(!state->isLoading()); });
            QObject::connect(action, &IconButton::clicked, action, [p = QPointer<KnowledgeCenterPage>(page)] {
                // The page can be deleted before its button, so the click checks the guard first.
                if (p)
                    base::detach(p->loadKnowledgeList(), "knowledge refresh");
            });
            return new SheetProps(type, page, l10n::LocalizedMessages().knowledgeCenter(), {action});
        },
        600);
    // The opener ends only when the task of the opened page does.
    co_await task;
}

}  // namespace corvanta::commerce
