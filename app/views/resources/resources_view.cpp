/*
 * Builds the resources page: one row per geo-data item, each showing its file's size and age, its
 * download address and chips to edit or sync it. A row listens to its GeoDataItemState and to the
 * stored configuration; a changed address or a rebuild request replaces the row's whole body,
 * while a change of the syncing flag swaps only the sync control. The file information arrives
 * later from a coroutine, and a generation number keeps late results out of a newer body. The
 * address dialog closes its route with the chosen text.
 */
#include "views/resources/resources_view.h"

#include <QPainter>
#include <QPointer>
#include <QTextOption>
#include <QVBoxLayout>

#include "base/coro.h"
#include "core/core_controller.h"
#include "core/traffic_show.h"
#include "l10n/localized_messages.h"
#include "shell/file_operations.h"
#include "storage/config_providers.h"
#include "widgets/button.h"
#include "widgets/chips.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/flow_layout.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/route.h"
#include "widgets/setting_tile.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::views {

using namespace widgets;

// ---- GeoUrlDialog ----

GeoUrlDialog::GeoUrlDialog(const QString& title, const QString& value, const std::optional<QString>& defaultValue,
                           QWidget* parent)
    : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    field_ = new TextField;
    field_->setText(value);
    field_->setMinimumWidth(280);
    std::vector<QWidget*> actions;
    // Reset is offered only when a default exists and differs from the value the dialog opened
    // with. It closes the dialog with the default at once, whatever has been typed.
    if (defaultValue && *defaultValue != value) {
        reset_ = new Button(msgs.reset(), ButtonStyle::text());
        const QString fallback = *defaultValue;
        connect(reset_, &QAbstractButton::clicked, this, [this, fallback] {
            if (Route* route = Route::of(this))
                route->closeWith<QString>(fallback);
        });
        actions.push_back(reset_);
    }
    submit_ = new Button(msgs.submit(), ButtonStyle::text());
    connect(submit_, &QAbstractButton::clicked, this, [this] { submit(); });
    actions.push_back(submit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DialogFrame(title, field_, actions));
}

void GeoUrlDialog::submit()
{
    const QString text = field_->text();
    // Empty text leaves the dialog open instead of returning an empty address.
    if (text.isEmpty())
        return;
    if (Route* route = Route::of(this))
        route->closeWith<QString>(text);
}

QCoro::Task<std::optional<QString>> showGeoUrlDialog(QWidget* context, QString title, QString value,
                                                     std::optional<QString> defaultValue)
{
    auto task = showAnimatedDialog<QString>(
        context, [title, value, defaultValue] { return new GeoUrlDialog(title, value, defaultValue); });
    auto chosen = co_await task;
    co_return chosen;
}

// ---- WrapText ----

namespace {

// Shared by measuring and painting, so the height reserved matches the lines drawn. Wrapping
// anywhere lets a long address without spaces break at the edge.
constexpr int wrapFlags = Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop;

}  // namespace

WrapText::WrapText(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout would not ask for heightForWidth, and a wrapped address could
    // be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapText::setText(const QString& text)
{
    text_ = text;
    // The new text may wrap to another number of lines, so the layout has to measure again as well
    // as repaint.
    updateGeometry();
    update();
}

int WrapText::heightForWidth(int width) const
{
    const QFontMetrics metrics(Theme::of(this).text.bodyMedium.font());
    // The width is kept at 1 or more, and the rectangle is made very tall so that its height does
    // not limit the measured text.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), wrapFlags, text_).height();
}

QSize WrapText::sizeHint() const
{
    // A widget with no width yet is measured as if it were 320 wide.
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

void WrapText::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setFont(theme.text.bodyMedium.font());
    p.setPen(withSoftColor(theme.colors.onSurface).value_or(theme.colors.onSurface));
    p.drawText(rect(), wrapFlags, text_);
}

// ---- GeoDataListItem ----

GeoDataListItem::GeoDataListItem(base::rx::Container& container, core::CoreController& controller, GeoItem item,
                                 std::optional<GeoItemAsks> asks, QWidget* parent)
    : QWidget(parent), container_(container), subtitle_(new QWidget)
{
    // The state is a child of this row and goes with it. The item is passed by copy because its
    // label and key are still read below.
    state_ = new GeoDataItemState(container, controller, item, asks ? std::move(*asks) : GeoItemAsks::dialogs(this),
                                  this);
    auto* subtitleLayout = new QVBoxLayout(subtitle_);
    subtitleLayout->setContentsMargins(0, 0, 0, 0);
    subtitleLayout->setSpacing(0);
    tile_ = new SettingTile({.title = item.label, .subtitleWidget = subtitle_, .insets = QMargins(16, 4, 16, 4)});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tile_);

    // This path rebuilds even when the address is unchanged, which is how a sync gets the file's
    // new size and time onto the row.
    connect(state_, &GeoDataItemState::rebuildRequested, this, [this] { rebuild(); });
    state_->syncing.listen(this, [this](bool on) { showSyncControl(on); });
    const QString key = item.key;
    container.bind(
        this, storage::patchClashConfigProvider,
        [this, last = std::make_shared<std::optional<std::optional<QString>>>()](const core::ClashConfig& config) {
            // Only a change of this item's address rebuilds it.
            const std::optional<QString> now = geoXUrlValue(config.geoXUrl, state_->item().key);
            // The outer optional tells whether an address has been seen at all, the inner one
            // whether there was an address. The first call therefore rebuilds even when the
            // address is none, and a second none is skipped.
            if (last->has_value() && **last == now)
                return;
            *last = now;
            rebuild();
        });
}

void GeoDataListItem::rebuild()
{
    const l10n::LocalizedMessages msgs;
    if (body_) {
        // Hidden at once but deleted later, because a child may still be handling the event that
        // led here.
        body_->hide();
        body_->deleteLater();
    }
    // The old children are about to go. The pointers are cleared because showSyncControl and
    // requestFileInfo's coroutine test them before use.
    body_ = nullptr;
    fileBox_ = nullptr;
    fileLine_ = nullptr;
    address_ = nullptr;
    editChip_ = syncChip_ = nullptr;
    syncHolder_ = ring_ = nullptr;
    // Raised before the early return, so a file lookup still running for the old body is dropped
    // even when no new body is built.
    ++generation_;
    const std::optional<QString> address = state_->address();
    // With no address the row keeps only its title: no file line, address or chips.
    if (!address) {
        subtitle_->updateGeometry();
        return;
    }
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    // One body-medium line high, empty or not, so the item does not jump.
    fileBox_ = new QWidget;
    fileBox_->setFixedHeight(static_cast<int>(std::ceil(Theme::of(this).text.bodyMedium.lineHeight)));
    auto* fileLayout = new QVBoxLayout(fileBox_);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(fileBox_);
    column->addSpacing(4);
    address_ = new WrapText(*address);
    column->addWidget(address_);
    column->addSpacing(12);
    auto* controls = new QWidget;
    auto* flow = new FlowLayout(controls, 12, 6);
    editChip_ = new CommonChip(msgs.edit(), 0xE21A, ChipType::action);
    GeoDataItemState* state = state_;
    // The state is the connection's context and the lambda captures it rather than the row or
    // chip, so the action does not depend on the chip, which a rebuild may delete.
    connect(editChip_, &QAbstractButton::clicked, state, [state] { base::detach(state->editGeoXUrl(), "editGeoXUrl"); });
    flow->addWidget(editChip_);
    syncHolder_ = new QWidget;
    auto* holderLayout = new QVBoxLayout(syncHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(syncHolder_);
    column->addWidget(controls);
    subtitle_->layout()->addWidget(body_);
    // The new holder is empty, so it is filled from the current flag; a rebuild during a sync
    // shows the ring again, not a chip that could start a second one.
    showSyncControl(state_->syncing.value());
    requestFileInfo();
    subtitle_->updateGeometry();
    tile_->updateGeometry();
}

void GeoDataListItem::showSyncControl(bool syncing)
{
    // The flag can change while the row has no body, and then there is nowhere to show it. The
    // next rebuild reads the value.
    if (!syncHolder_)
        return;
    QLayout* layout = syncHolder_->layout();
    // takeAt hands over the layout item but not its widget, so both are disposed of. The widget's
    // deletion is deferred since it may be the chip whose click started the sync.
    while (QLayoutItem* old = layout->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    syncChip_ = nullptr;
    ring_ = nullptr;
    if (syncing) {
        ring_ = new QWidget;
        // The 26-wide ring plus a margin of 2 on each side makes 30.
        ring_->setFixedSize(30, 30);
        auto* ringLayout = new QVBoxLayout(ring_);
        ringLayout->setContentsMargins(2, 2, 2, 2);
        CircularProgressStyle style;
        style.diameter = 26;
        style.stroke = 3;
        ringLayout->addWidget(new CircularProgress(style));
        layout->addWidget(ring_);
        return;
    }
    const l10n::LocalizedMessages msgs;
    syncChip_ = new CommonChip(msgs.sync(), 0xE62F, ChipType::action);
    GeoDataItemState* state = state_;
    connect(syncChip_, &QAbstractButton::clicked, state, [state] { base::detach(state->syncGeoData(), "syncGeoData"); });
    layout->addWidget(syncChip_);
}

void GeoDataListItem::requestFileInfo()
{
    ++requests_;
    const int generation = generation_;
    QPointer<GeoDataListItem> self(this);
    const QString fileName = state_->item().fileName;
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame. Captures would live in the lambda object, a temporary
    // that is gone once the coroutine is suspended.
    base::detach(
        [](QPointer<GeoDataListItem> item, QString name, int gen) -> QCoro::Task<> {
            std::optional<core::FileInfo> info;
            try {
                auto task = shell::getGeoFileInfo(name);
                info = co_await task;
            } catch (const std::exception&) {
                // An unreadable file leaves the line empty.
            }
            // The row may have been destroyed or rebuilt during the wait. A lookup started at
            // generation 3 that ends after a rebuild to 4 is discarded, so a file box gets no
            // second line from an older request.
            if (!item || item->generation_ != gen || !info || !item->fileBox_)
                co_return;
            const core::TrafficShow size = core::buildTrafficShow(static_cast<double>(info->size));
            const QString sizeText = size.value + size.unit;
            const QDateTime modified = info->lastModified;
            // A formed text: formed again after each language change.
            auto* line = new TextLabel(l10n::Text::composed([sizeText, modified] {
                                           return sizeText + QStringLiteral("  \u00B7  ") + formatRelativeTime(modified);
                                       }),
                                       &TextTheme::bodyMedium, &ColorScheme::onSurface);
            item->fileLine_ = line;
            item->fileBox_->layout()->addWidget(line);
        }(self, fileName, generation),
        "getGeoFileInfo");
}

// ---- ResourcesView ----

ResourcesView::ResourcesView(base::rx::Container& container, QWidget* parent)
    : ResourcesView(container, core::coreController(), parent)
{
}

ResourcesView::ResourcesView(base::rx::Container& container, core::CoreController& controller, QWidget* parent)
    : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    std::vector<QWidget*> rows;
    for (const GeoItem& item : geoItems()) {
        auto* row = new GeoDataListItem(container, controller, item);
        // The same row goes to two lists: items_ keeps its own type, while settingsColumn takes
        // plain widgets.
        items_.push_back(row);
        rows.push_back(row);
    }
    PageScaffoldOptions o;
    o.title = msgs.resources();
    o.body = settingsColumn(rows);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageScaffold(std::move(o)));
}

}  // namespace corvanta::views
