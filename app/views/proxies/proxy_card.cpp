/*
 * Turns a group into a scrolling grid of painted cards and handles taps on them. The model joins
 * the group's proxies with delays and selection read from the providers, and gathers the changes
 * of one turn into one flush, whose signals repaint cards and start or stop the spinner timer. The
 * grid uses QListView for its viewport and events but does its own geometry: cardRect() is the one
 * source for painting, hit testing and scrolling, and relayout() must follow a change of width or
 * text scale. A tap ends either in a delay test or in a stored selection.
 */
#include "views/proxies/proxy_card.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "base/coro.h"
#include "base/enum_traits.h"
#include "core/compute_groups.h"
#include "l10n/localized_messages.h"
#include "l10n/message_lookup.h"
#include "storage/config_providers.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "views/proxies/delay_badge.h"
#include "views/proxies/latency_test.h"
#include "views/resources/geo_item.h"
#include "widgets/icons.h"
#include "widgets/one_line.h"
#include "widgets/theme.h"
#include "widgets/view_measures.h"
#include "window/controller_lookups.h"
#include "window/message_host.h"
#include "window/text_scale_wrapper.h"

namespace corvanta::views {

namespace {

// An exact, case-sensitive match against the names of GroupType. A match alone does not prove that
// the proxy is a group, so computeRows() also looks its name up among the groups.
bool isGroupTypeName(const QString& type)
{
    for (const auto& entry : base::EnumTraits<core::GroupType>::entries) {
        if (type == QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size())))
            return true;
    }
    return false;
}

std::shared_ptr<widgets::TextMeasurer> measurer()
{
    // Card heights and painted text lines both come from this measurer. Taking either from another
    // source would let the text run out of its card at some text scales.
    if (auto held = window::currentTextMeasurer())
        return held;
    // Before the root's wrapper made one (tests of a lone view).
    static auto fallback = std::make_shared<widgets::TextMeasurer>(widgets::Theme{}, 1.0);
    return fallback;
}

// The ring turns once in 1000 ms, so a tick of 50 ms gives 20 steps of 18 degrees.
constexpr auto spinnerTick = std::chrono::milliseconds(50);

}  // namespace

// Heights from the line heights of the body medium, body small and label small texts. With 20, 16
// and 11 the base is 40 + 10 + 16 + 4 + 1 = 71, used as it is for shrink; expand adds 11 + 3 for
// 85, and min takes one name line off for 51.
double proxyCardHeight(core::ProxyCardType type, double m, double s, double l)
{
    const double base = 2 * m + 10 + s + 4 + 1;
    switch (type) {
    case core::ProxyCardType::expand:
        return base + l + 3;
    case core::ProxyCardType::min:
        return base - m;
    case core::ProxyCardType::shrink:
        break;
    }
    return base;
}

double getProxyCardHeight(core::ProxyCardType type)
{
    auto m = measurer();
    return proxyCardHeight(type, m->bodyMediumHeight(), m->bodySmallHeight(), m->labelSmallHeight());
}

// Works out what a tap should store, without storing it. A Selector always takes the tapped proxy.
// For URLTest and Fallback a second tap on the stored proxy gives an empty name, so the tap is a
// toggle. No value at all means that the group type takes no choice, which is not the same as an
// empty name.
std::optional<QString> proxyTapSelection(core::GroupType groupType, const std::optional<QString>& stored,
                                         const QString& proxyName)
{
    switch (groupType) {
    case core::GroupType::Selector:
        return proxyName;
    case core::GroupType::URLTest:
    case core::GroupType::Fallback:
        return stored && *stored == proxyName ? QString() : proxyName;
    case core::GroupType::LoadBalance:
    case core::GroupType::Relay:
        break;
    }
    return std::nullopt;
}

void tapProxyCard(rx::Container& container, QWidget* context, const core::Group& group, const QString& proxyName)
{
    const auto stored = container.read(storage::getProxyNameProvider(group.name));
    const std::optional<QString> next = proxyTapSelection(group.type, stored, proxyName);
    // LoadBalance and Relay end here: the user gets a message and nothing is stored.
    if (!next) {
        window::showCommonMessage(context, l10n::LocalizedMessages().notSelectedTip());
        return;
    }
    // The selection is stored first and then passed on, and both steps get the same name, also
    // when it is empty. The second step is skipped when the provider holds no callable.
    storage::updateCurrentProfileSelection(container, group.name, *next);
    if (const storage::ChangeProxy change = container.read(storage::debouncedChangeProxyProvider))
        change(group.name, *next);
}

std::vector<core::Proxy> shownProxies(const core::Group& group, core::Mode mode)
{
    // Only the global group in global mode is filtered. Everywhere else the full list is shown,
    // with its order unchanged in both cases.
    if (mode != core::Mode::global || group.name != window::globalGroupName)
        return group.all;
    std::vector<core::Proxy> out;
    std::copy_if(group.all.begin(), group.all.end(), std::back_inserter(out), storage::isNotDirectOrReject);
    return out;
}

// ---- ProxyGroupModel

ProxyGroupModel::ProxyGroupModel(rx::Container& container, core::Group group, QObject* parent)
    : QAbstractListModel(parent), container_(container), group_(std::move(group))
{
    // The rows have to exist before the bindings below, because flush() compares new rows with the
    // ones held here.
    rebuild();
    // The new values are ignored: the providers have different types, and computeRows() reads all
    // of them again anyway.
    auto dirty = [this](const auto&) { markDirty(); };
    container_.bind(this, storage::delayDataSourceProvider, dirty, false);
    container_.bind(this, storage::selectedMapProvider, dirty, false);
    container_.bind(this, storage::groupsProvider, dirty, false);
    container_.bindSelect(this, storage::appSettingProvider, [](const core::AppSettingProps& a) { return a.testUrl; },
                          [this](const QString&) { markDirty(); });
    // The mode decides which proxies are shown, so the number of rows can change. That needs a
    // model reset, where the other bindings only need changed data.
    container_.bindSelect(this, storage::patchClashConfigProvider, [](const core::ClashConfig& c) { return c.mode; },
                          [this](const core::Mode&) {
                              beginResetModel();
                              rebuild();
                              endResetModel();
                          });
}

// Works in two steps: first bare rows that fix which proxies are shown and in what order, then
// computeRows() fills in delay, description and selection.
void ProxyGroupModel::rebuild()
{
    rows_.clear();
    const core::Mode mode = container_.read(storage::patchClashConfigProvider).mode;
    // shownProxies() returns its own vector, so the proxies can be moved out of it without
    // touching group_.
    for (core::Proxy& p : shownProxies(group_, mode))
        rows_.push_back(Row{std::move(p), {}, std::nullopt, false});
    rows_ = computeRows();
    bool testing = false;
    for (const Row& r : rows_)
        testing = testing || (r.delay && *r.delay == 0);
    // Set without a signal; the grid asks testingRows() for the starting state in its constructor.
    anyTesting_ = testing;
}

std::vector<ProxyGroupModel::Row> ProxyGroupModel::computeRows() const
{
    const std::vector<core::Group>& groups = container_.read(storage::groupsProvider);
    const core::SelectedMap selected = container_.read(storage::selectedMapProvider);
    const core::DelayMap& delays = container_.read(storage::delayDataSourceProvider);
    const QString appTestUrl = container_.read(storage::appSettingProvider).testUrl;
    // The stored choice, else what the core reports (the node card's rule),
    // so the node in use is marked before the user has chosen one.
    const std::optional<QString> current = container_.read(storage::getSelectedProxyNameProvider(group_.name));
    // Starts from a copy, so the proxies and their order stay fixed and rows_ is untouched.
    // flush() relies on both when it compares row by row.
    std::vector<Row> out = rows_;
    for (Row& r : out) {
        // No value means not tested, 0 a test under way, a negative number a timeout, and a
        // positive one the delay in milliseconds. Painting, tapping and the spinner all rely on
        // these four cases.
        r.delay = storage::lookupDelay(r.proxy.name, group_.testUrl, groups, selected, delays, appTestUrl);
        // An empty current name marks no row.
        r.selected = current && !current->isEmpty() && *current == r.proxy.name;
        if (isGroupTypeName(r.proxy.type) && core::findGroupByName(groups, r.proxy.name)) {
            QString target = core::resolveSelectedProxy(r.proxy.name, groups, selected).proxyName;
            // A nested group shows what it resolves to, as in "Selector(Node A)", or "Selector(*)"
            // when that is empty. The two-argument arg() fills both places in one pass, so a "%2"
            // inside a type name is not replaced.
            r.desc = QStringLiteral("%1(%2)").arg(r.proxy.type, target.isEmpty() ? QStringLiteral("*") : target);
        } else {
            r.desc = r.proxy.type;
        }
    }
    return out;
}

void ProxyGroupModel::markDirty()
{
    // The first change of a turn starts the timer and later ones only find the flag set. A delay
    // test that updates fifty proxies in one turn thus costs one pass over the rows.
    if (dirty_)
        return;
    dirty_ = true;
    // Every change of this turn in one pass.
    QPointer<ProxyGroupModel> self(this);
    flushTimer_ = base::scheduler().singleShot(std::chrono::milliseconds(0), [self] {
        if (self)
            self->flush();
    });
}

void ProxyGroupModel::flush()
{
    // Cleared before the work, so a change set off by a listener of the signals below schedules
    // another flush instead of being lost.
    dirty_ = false;
    std::vector<Row> next = computeRows();
    int first = -1, last = -1;
    bool testing = false;
    for (std::size_t i = 0; i < next.size(); ++i) {
        testing = testing || (next[i].delay && *next[i].delay == 0);
        // Both vectors have the same length, since computeRows() starts from a copy of rows_.
        if (next[i] == rows_[i])
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        last = static_cast<int>(i);
    }
    // Replaced before the signals go out, because listeners read the model straight away. The one
    // range sent may cover unchanged rows: changes in rows 3 and 9 are reported as 3 to 9.
    rows_ = std::move(next);
    if (first >= 0) {
        ++changeSignals_;
        emit dataChanged(index(first), index(last));
    }
    // Sent only when the first test starts or the last one ends, so the spinner's timer is not
    // restarted by each result.
    if (testing != anyTesting_) {
        anyTesting_ = testing;
        emit testingChanged(testing);
    }
}

// The first match wins when a name occurs twice, and -1 means that the proxy is not shown, for
// example because the global filter left it out.
int ProxyGroupModel::rowOf(const QString& proxyName) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].proxy.name == proxyName)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> ProxyGroupModel::testingRows() const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].delay && *rows_[i].delay == 0)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

int ProxyGroupModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent gets 0, as Qt expects of a flat model.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProxyGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& r = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.proxy.name;
    case descRole:
        return r.desc;
    case selectedRole:
        return r.selected;
    case delayRole:
        // An invalid variant keeps "not tested" apart from 0, which paint() shows as a running
        // test.
        return r.delay ? QVariant(*r.delay) : QVariant();
    default:
        return {};
    }
}

// ---- ProxyCardDelegate

ProxyCardDelegate::ProxyCardDelegate(core::ProxyCardType type, QObject* parent, ProxyCardStyle style)
    : QStyledItemDelegate(parent), type_(type), style_(style)
{
}

// The same size for every index, in line with setUniformItemSizes(). relayout() has to set it
// again whenever the cards change size.
QSize ProxyCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cell_; }

// Shared by painting, the spinner's repaints and the tap test. The height is the larger of button
// and text line, centred on the text line: with a button of 24 and a line of 20, a min card
// starting at 0 gets its area from 3 to 27, around the line from 5 to 25. The right edge reaches 6
// pixels into the inner padding.
QRect ProxyCardDelegate::delayRect(const QRect& card) const
{
    auto m = measurer();
    const int rowH = static_cast<int>(std::ceil(m->bodyMediumHeight()));
    const int size = std::max(style_.delayButtonSize, rowH);
    const int w = 72;
    // The delay sits at the bottom right (on the name's line for min cards).
    const int top = type_ == core::ProxyCardType::min ? card.top() + 5 - (size - rowH) / 2
                                                       : card.bottom() - 6 - rowH - (size - rowH) / 2;
    return {card.right() - style_.innerPadding - w + 1 + 6, top, w, size};
}

void ProxyCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* w = option.widget;
    const widgets::Theme& t = widgets::Theme::of(w);
    const auto& c = t.colors;
    const QRect card = option.rect;
    const bool selected = index.data(ProxyGroupModel::selectedRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
    p->fillPath(shape, selected ? c.secondaryContainer : c.surfaceContainer);
    // Hover lays the text colour over the card at 20 of 255, about 8 percent, so it works on both
    // the plain and the selected background.
    if (option.state & QStyle::State_MouseOver)
        p->fillPath(shape, QColor(c.onSurface.red(), c.onSurface.green(), c.onSurface.blue(), 20));

    auto m = measurer();
    const double scale = m->textScale();
    const int mh = static_cast<int>(std::ceil(m->bodyMediumHeight()));
    const int sh = static_cast<int>(std::ceil(m->bodySmallHeight()));
    const int left = card.left() + style_.innerPadding;
    // Room for the selection dot: 8 pixels of dot and the 8 beside it.
    const int dot = selected ? 16 : 0;
    QRect delay = delayRect(card);
    // On a min card the delay shares the top line with the selection dot.
    if (selected && type_ == core::ProxyCardType::min)
        delay.translate(-14, 0);
    const int textRight = card.right() - style_.innerPadding - dot;
    int y = card.top() + 5;

    // Name.
    const QColor onCard = selected ? c.onSecondaryContainer : c.onSurface;
    p->setFont(t.text.bodyMedium.scaled(scale).font());
    p->setPen(onCard);
    // The delay takes space from whichever line it shares: from the name on a min card, from the
    // description on the others. The text ends 4 pixels before it.
    const int nameRight = type_ == core::ProxyCardType::min ? delay.left() - 4 : textRight;
    const QString name = widgets::oneLine(index.data(Qt::DisplayRole).toString());
    p->drawText(QRect(left, y, nameRight - left, mh), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(name, Qt::ElideRight, nameRight - left));
    y += mh + 4;

    // Description, softened.
    p->setFont(t.text.bodySmall.scaled(scale).font());
    p->setPen(*withSoftColor(onCard));
    const int descRight = type_ == core::ProxyCardType::min ? card.right() - style_.innerPadding : delay.left() - 4;
    const QString desc = widgets::oneLine(index.data(ProxyGroupModel::descRole).toString());
    p->drawText(QRect(left, y, descRight - left, sh), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(desc, Qt::ElideRight, descRight - left));
    // Delay label.
    const QVariant d = index.data(ProxyGroupModel::delayRole);
    if (!d.isValid()) {
        // The rect is wider than the icon, so the icon gets a square of its own at the right end,
        // where the ring and the number end too.
        const QRect button(delay.right() - style_.delayButtonSize + 1, delay.top() + (delay.height() - style_.delayButtonSize) / 2,
                           style_.delayButtonSize, style_.delayButtonSize);
        widgets::paintIcon(*p, 0xE0EE, QRectF(button).adjusted(3, 3, -3, -3), c.primary);
    } else if (d.toInt() == 0) {
        const int size = 16;
        const QRectF ring(delay.right() - size - 3, delay.center().y() - size / 2.0, size, size);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(base::scheduler().now().time_since_epoch()).count();
        // The angle comes from the clock and not from a counter, so all rings turn in step and a
        // missed tick causes no drift. At 250 ms into a second the start is 90 degrees.
        const int start = static_cast<int>((ms % 1000) * 360 / 1000);
        p->setPen(QPen(c.primary, 2, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts in sixteenths of a degree, counterclockwise. The minus sign makes the
        // ring turn clockwise, and the arc covers three quarters of it.
        p->drawArc(ring.adjusted(1, 1, -1, -1), -start * 16, 270 * 16);
    } else {
        const int v = d.toInt();
        const QString text = v < 0 ? l10n::LocalizedMessages().timeout() : QStringLiteral("%1 ms").arg(v);
        p->setFont(t.text.labelSmall.scaled(scale).withWeight(QFont::DemiBold).font());
        p->setPen(v < 0 ? c.error : delayColor(v));
        p->drawText(delay.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }

    // Selection dot.
    if (selected) {
        // The pen still has the colour of the delay label, which would draw an outline around the
        // dot.
        p->setPen(Qt::NoPen);
        p->setBrush(t.colors.secondary);
        // QRect::right() is one less than the true edge; the added 1 makes the gap on the right 8
        // pixels, the same as at the top.
        p->drawEllipse(QRectF(card.right() - 8 - 8 + 1, card.top() + 8, 8, 8));
    }
    p->restore();
}

// ---- ProxyGroupGrid

int& proxiesScrollOffset(const QString& key)
{
    // Lives as long as the process, so an offset outlasts the grid that wrote it. A key not seen
    // before is added with 0, the top of the list.
    static std::map<QString, int> offsets;
    return offsets[key];
}

// At least one column is enforced, because cardRect(), contentHeight() and indexAt() depend on the
// count and the first two divide by it.
ProxyGroupGrid::ProxyGroupGrid(rx::Container& container, core::Group group, int columns, core::ProxyCardType cardType,
                               QWidget* parent, ProxyCardStyle style)
    : QListView(parent),
      container_(container),
      model_(new ProxyGroupModel(container, group, this)),
      delegate_(new ProxyCardDelegate(cardType, this, style)),
      columns_(std::max(1, columns)),
      cardType_(cardType),
      style_(style)
{
    const auto profile = readCurrentProfile(container);
    // Profile 7 and a group named Auto give "7_proxiesTabList_Auto". A grid made anew for the same
    // pair finds its old offset, while the same group in another profile has its own.
    storageKey_ = (profile ? QString::number(profile->id) : QStringLiteral("null")) + QStringLiteral("_proxiesTabList_") +
                  group.name;
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    // cardRect() subtracts the scroll bar's value as pixels, so scrolling by item would put the
    // cards in the wrong place.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(delegate_);
    setModel(model_);
    connect(model_, &ProxyGroupModel::testingChanged, this, &ProxyGroupGrid::updateSpinner);
    // restored_ is false until the first show, so range changes during setup cannot overwrite the
    // saved offset with 0.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // Not the clamping of a page being taken down.
        if (restored_ && isVisible())
            proxiesScrollOffset(storageKey_) = v;
    });
    // The model worked out its state before the connection above was made, so a test already
    // running has to start the spinner from here.
    updateSpinner(!model_->testingRows().empty());
}

ProxyGroupGrid::~ProxyGroupGrid() { spinner_.cancel(); }

QRect ProxyGroupGrid::cardRect(int row) const
{
    const int h = static_cast<int>(std::round(getProxyCardHeight(cardType_)));
    const int inner = viewport()->width() - style_.paddingLeft - style_.paddingRight;
    const int w = std::max(1, (inner - style_.spacing * (columns_ - 1)) / columns_);
    const int r = row / columns_, col = row % columns_;
    return {style_.paddingLeft + col * (w + style_.spacing),
            style_.paddingTop + r * (h + style_.spacing) - verticalScrollBar()->value(), w, h};
}

int ProxyGroupGrid::cardHeight() const { return static_cast<int>(std::round(getProxyCardHeight(cardType_))); }

int ProxyGroupGrid::contentHeight() const
{
    const int n = model_->rowCount();
    // Rounds up, so a partly filled line counts: 7 cards in three columns take 3 lines with 2
    // gaps.
    const int rows = (n + columns_ - 1) / columns_;
    // With no lines the formula below would subtract one spacing.
    if (rows == 0)
        return style_.paddingTop + style_.paddingBottom;
    return style_.paddingTop + rows * cardHeight() + (rows - 1) * style_.spacing + style_.paddingBottom;
}

// cardRect(0) is used only for its size and needs no row to exist, so an empty group passes
// through here too. The scroll range is set after the size, since both follow from the card
// height.
void ProxyGroupGrid::relayout()
{
    const QRect first = cardRect(0);
    delegate_->setCellSize(first.size());
    updateGeometries();
    viewport()->update();
}

void ProxyGroupGrid::updateGeometries()
{
    // Skips QListView's own version, which would set the range from its item layout. That layout
    // is not the one painted here.
    QAbstractItemView::updateGeometries();
    const int page = viewport()->height();
    // Content shorter than the viewport gives a range of 0. When the range shrinks, the bar pulls
    // its value back and valueChanged fires.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(std::max(1, cardHeight() / 2));
    horizontalScrollBar()->setRange(0, 0);
}

QRect ProxyGroupGrid::visualRect(const QModelIndex& index) const
{
    return index.isValid() ? cardRect(index.row()) : QRect();
}

QModelIndex ProxyGroupGrid::indexAt(const QPoint& point) const
{
    const int h = cardHeight();
    const int y = point.y() + verticalScrollBar()->value() - style_.paddingTop;
    if (y < 0)
        return {};
    const int r = y / (h + style_.spacing);
    for (int col = 0; col < columns_; ++col) {
        const int row = r * columns_ + col;
        if (row >= model_->rowCount())
            break;
        if (cardRect(row).contains(point))
            return model_->index(row);
    }
    return {};
}

// Moves only when the card sticks out, and then just far enough to show it with one spacing to
// spare. The hint is ignored, and the bar limits the value at both ends.
void ProxyGroupGrid::scrollTo(const QModelIndex& index, ScrollHint)
{
    if (!index.isValid())
        return;
    const QRect r = cardRect(index.row());
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < 0)
        bar->setValue(bar->value() + r.top() - style_.spacing);
    else if (r.bottom() > viewport()->height())
        bar->setValue(bar->value() + r.bottom() - viewport()->height() + style_.spacing);
}

void ProxyGroupGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int h = cardHeight();
    const int offset = verticalScrollBar()->value();
    // Only the lines that touch the damaged area are visited, so the cost follows what is visible
    // and not the size of the group.
    const int firstRow = std::max(0, (area.top() + offset - style_.paddingTop) / (h + style_.spacing));
    const int lastRow = (area.bottom() + offset - style_.paddingTop) / (h + style_.spacing);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QPoint mouse = viewport()->mapFromGlobal(QCursor::pos());
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int col = 0; col < columns_; ++col) {
            const int row = r * columns_ + col;
            // Indexes only grow from here, so the first one past the end finishes the whole paint,
            // not just this line.
            if (row >= model_->rowCount())
                return;
            option.rect = cardRect(row);
            if (!option.rect.intersects(area))
                continue;
            // The state is built afresh for each card, so the hover flag of one does not carry
            // over to the next. Selection is not part of it: the delegate reads that from the
            // model.
            option.state = QStyle::State_Enabled;
            if (underMouse() && option.rect.contains(mouse))
                option.state |= QStyle::State_MouseOver;
            delegate_->paint(&painter, option, model_->index(row));
        }
    }
}

void ProxyGroupGrid::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    relayout();
}

void ProxyGroupGrid::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (!restored_) {
        // The range has to be right before the offset is set, or the bar would cut it down to the
        // old range. restored_ is set last, so this first setValue() is not saved as a scroll by
        // the user. Later shows leave the bar alone.
        relayout();
        verticalScrollBar()->setValue(proxiesScrollOffset(storageKey_));
        restored_ = true;
    }
}

void ProxyGroupGrid::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = event->position().toPoint();
    QListView::mousePressEvent(event);
}

void ProxyGroupGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // Less than 8 pixels in x and y together counts as a tap: a move of 4 and 3 does, one of 5 and
    // 3 does not. A release without a press on this grid never does.
    const bool tap = pressAt_ && (at - *pressAt_).manhattanLength() < 8;
    // Cleared before the early returns, so an old press cannot pair with a later release.
    pressAt_.reset();
    if (!tap || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return;
    const QRect card = visualRect(index);
    const ProxyGroupModel::Row& row = model_->rowAt(index.row());
    // The delay area starts a test only while there is no delay. Once it shows a ring, a number or
    // a timeout, a tap there selects the proxy like the rest of the card.
    if (delegate_->delayRect(card).contains(at) && !row.delay) {
        base::detach(testProxyDelay(container_, row.proxy.name, model_->group().testUrl), "test proxy delay");
        return;
    }
    tapProxyCard(container_, this, model_->group(), row.proxy.name);
}

void ProxyGroupGrid::updateSpinner(bool anyTesting)
{
    // Cancelling first means that at most one timer runs, however often this is called, and it is
    // all that is needed when the last test ends.
    spinner_.cancel();
    if (!anyTesting)
        return;
    QPointer<ProxyGroupGrid> self(this);
    // A tick only asks for repaints, as paint() takes the angle from the clock. Skipping ticks on
    // a hidden page therefore loses nothing: the ring is at the right angle when the page is shown
    // again.
    spinner_ = base::scheduler().periodic(spinnerTick, [self] {
        if (!self || !self->isVisible())
            return;
        // Only the rows under test turn.
        const QRect area = self->viewport()->rect();
        for (int row : self->model_->testingRows()) {
            const QRect r = self->visualRect(self->model_->index(row));
            if (r.intersects(area))
                self->viewport()->update(self->delegate_->delayRect(r));
        }
    });
}

}  // namespace corvanta::views
