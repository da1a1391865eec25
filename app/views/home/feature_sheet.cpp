/*
 * Builds the cards of the Feature sheet and the option sheets that open from them. The sheet walks
 * the selectable widgets and asks buildFeatureCard for each, which picks a built-in card, a
 * registered factory or a disabled placeholder; FeatureSheetContent then stacks them and keeps
 * them at one common height. Switches are bound to stored settings in both directions, and taps
 * start coroutines that show a sheet of setting tiles. The container is held by pointer or
 * reference throughout, so it must outlive the cards and the open sheets.
 */
#include "views/home/feature_sheet.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QGraphicsOpacityEffect>

#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "l10n/message_lookup.h"
#include "platform/clipboard.h"
#include "storage/config_providers.h"
#include "storage/state_notifiers.h"
#include "views/home/dashboard_sizes.h"
#include "views/home/dashboard_slots.h"
#include "views/home/home_scroll.h"
#include "views/settings/setting_tiles.h"
#include "views/settings/settings_pages.h"
#include "widgets/app_card.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/sheet_props.h"
#include "widgets/switch.h"
#include "widgets/text_label.h"

namespace corvanta::views {

using core::DashboardWidget;

namespace {

constexpr int lineHeight = 24;

// Widgets without an icon of their own get the default glyph, so a newly added value still yields
// a usable card.
core::IconCode featureIcon(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::tunButton:
        return 0xE6AD;
    case DashboardWidget::systemProxyButton:
        return 0xE580;
    case DashboardWidget::intranetIp:
        return 0xE54D;
    case DashboardWidget::campusNetwork:
        return 0xE559;
    case DashboardWidget::scriptsButton:
        return 0xE185;
    case DashboardWidget::addedRulesButton:
        return 0xE4C3;
    case DashboardWidget::landingProxyButton:
        return 0xE297;
    default:
        return 0xE21A;
    }
}

// Either end may be null. The stretch between them keeps the lead at the left and the trail at the
// right, so a line with only a trail still has it at the far edge. The fixed height gives cards
// the same line whatever it holds, even nothing.
QWidget* newLine(QWidget* lead, QWidget* trail = nullptr)
{
    auto* line = new QWidget;
    line->setFixedHeight(lineHeight);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(widgets::spacing::s);
    if (lead)
        row->addWidget(lead, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trail)
        row->addWidget(trail, 0, Qt::AlignVCenter);
    return line;
}

// A switch showing get(record) of node, writing through write.
template <typename Node, typename Get, typename Write>
widgets::Switch* boundSwitch(rx::Container& c, const Node& node, Get get, Write write)
{
    auto* sw = new widgets::Switch(nullptr, widgets::SwitchStyle::compact());
    sw->setCheckable(true);
    // The binding is tied to the switch. setChecked emits toggled when the value differs, so a
    // change coming from the state also reaches the handler below.
    c.bindSelect(sw, node, get, [sw](const bool& on) { sw->setChecked(on); });
    // The handler keeps node by reference, so it must be an object that outlives the switch, as
    // the storage providers passed here are meant to. The two functions are copied into it.
    rx::Container* cp = &c;
    // Only the user's change is written: the state's own echo equals it.
    QObject::connect(sw, &QAbstractButton::toggled, sw, [cp, &node, get, write](bool on) {
        // When the user turns the switch on, the state still reads false, differs from true and is
        // written. When the state itself turned true and moved the switch, both are true and
        // nothing is written, which stops a loop.
        if (get(cp->read(node)) != on)
            write(*cp, on);
    });
    return sw;
}

QWidget* newDisabledCard(DashboardWidget widget)
{
    // The blank line keeps the placeholder in the same frame as a live card.
    widgets::AppCard* card = newFeatureCard(featureIcon(widget), featureCardTitle(widget), newLine(nullptr));
    card->setEnabled(false);
    // Undoes the tappable flag that newFeatureCard sets on its cards.
    card->setTappable(false);
    auto* faded = new QGraphicsOpacityEffect(card);
    faded->setOpacity(widgets::stateLayer::disabledContent);
    card->setGraphicsEffect(faded);
    return card;
}

// Title and tile builder are taken by value, because a coroutine can outlive the caller's
// temporaries and a reference parameter would dangle after the first suspension.
QCoro::Task<> showOptionsSheet(QWidget* context, QString title, std::function<std::vector<QWidget*>()> tiles)
{
    // The tiles are built inside the callback, once the sheet type is known, so each call makes
    // new widgets for the sheet it returns. The task is a local of the coroutine and stays alive
    // until the await is over.
    auto task = widgets::showAdaptiveSheet(context, [title, tiles](widgets::SheetType type) {
        return new widgets::SheetProps(type, buildSettingsList(buildTileSection(tiles())), title);
    });
    co_await task;
}

}  // namespace

bool isSelectableDashboardWidget(DashboardWidget widget)
{
    return core::isDashboardWidgetOffered(widget) && widget != DashboardWidget::outboundMode
           && widget != DashboardWidget::trafficUsage;
}

// Walks the enum values in order, so reordering the enum reorders the sheet.
std::vector<DashboardWidget> featureSheetWidgets()
{
    std::vector<DashboardWidget> out;
    for (DashboardWidget w : base::enumValues<DashboardWidget>()) {
        if (isSelectableDashboardWidget(w))
            out.push_back(w);
    }
    return out;
}

// A widget without a case shows its enum name, so a placeholder card is never left without a
// title.
l10n::Text featureCardTitle(DashboardWidget widget)
{
    const l10n::LocalizedMessages m;
    switch (widget) {
    case DashboardWidget::tunButton:
        return m.tun();
    case DashboardWidget::systemProxyButton:
        return m.systemProxy();
    case DashboardWidget::intranetIp:
        return m.intranetIP();
    case DashboardWidget::campusNetwork:
        return m.campusNetworkMode();
    case DashboardWidget::scriptsButton:
        return m.overrideScript();
    case DashboardWidget::addedRulesButton:
        return m.addedRules();
    case DashboardWidget::landingProxyButton:
        return m.landingProxy();
    default:
        return base::enumNameText(widget);
    }
}

// Each path ends with a card, so callers may lay out the result without a null check: a registered
// factory that returns null is treated like a missing one. The cards are created without a parent
// and attached at the end. Setting a parent hides a widget, so a card added to a parent that is
// already visible has to be shown by its caller or layout.
QWidget* buildFeatureCard(DashboardWidget widget, rx::Container& c, QWidget* parent)
{
    QWidget* card = nullptr;
    switch (widget) {
    case DashboardWidget::tunButton:
        card = newTunCard(c);
        break;
    case DashboardWidget::systemProxyButton:
        card = newSystemProxyCard(c);
        break;
    case DashboardWidget::intranetIp:
        card = newIntranetIpCard(c);
        break;
    default:
        if (CardFactory factory = featureCard(widget))
            card = factory(nullptr);
        if (!card)
            card = newDisabledCard(widget);
        break;
    }
    card->setParent(parent);
    return card;
}

// The layout takes ownership of line. Cards start out tappable, and builders whose card has no tap
// action switch that off afterwards.
widgets::AppCard* newFeatureCard(core::IconCode icon, const l10n::Text& title, QWidget* line, QWidget* parent)
{
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, parent, false, widgets::AppCardStyle::feature());
    card->contentLayout()->addWidget(new widgets::AppCardHeader(icon, title));
    card->contentLayout()->addWidget(line);
    card->setTappable(true);
    return card;
}

QWidget* newTunCard(rx::Container& c, QWidget* parent)
{
    auto* sw = boundSwitch(
        c, storage::patchClashConfigProvider, [](const core::ClashConfig& r) { return r.tun.enable; },
        [](rx::Container& cc, bool on) {
            // The update receives the current record, changes one field and returns it, so the
            // other TUN and core settings are kept.
            cc.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([on](core::ClashConfig r) {
                r.tun.enable = on;
                return r;
            });
        });
    widgets::AppCard* card = newFeatureCard(featureIcon(DashboardWidget::tunButton), featureCardTitle(DashboardWidget::tunButton),
                                            newLine(sw), parent);
    rx::Container* cp = &c;
    // A signal handler cannot await, so the sheet's coroutine is detached and given a name. The
    // card is the connection's context as well as the sheet's anchor, so no tap arrives after it
    // is gone.
    QObject::connect(card, &widgets::AppCard::tapped, card,
                     [card, cp] { base::detach(showTunOptionsSheet(card, *cp), "tun options"); });
    return card;
}

QWidget* newSystemProxyCard(rx::Container& c, QWidget* parent)
{
    auto* sw = boundSwitch(
        c, storage::networkSettingProvider, [](const core::NetworkProps& r) { return r.systemProxy; },
        [](rx::Container& cc, bool on) {
            // Same pattern as the TUN card, on the network settings record: only systemProxy is
            // replaced.
            cc.notifier(storage::networkSettingProvider).updateNetworkSettingState([on](core::NetworkProps r) {
                r.systemProxy = on;
                return r;
            });
        });
    widgets::AppCard* card = newFeatureCard(featureIcon(DashboardWidget::systemProxyButton),
                                            featureCardTitle(DashboardWidget::systemProxyButton), newLine(sw), parent);
    rx::Container* cp = &c;
    QObject::connect(card, &widgets::AppCard::tapped, card,
                     [card, cp] { base::detach(showSystemProxyOptionsSheet(card, *cp), "system proxy options"); });
    return card;
}

QWidget* newIntranetIpCard(rx::Container& c, QWidget* parent)
{
    auto* address = new widgets::TextLabel(QString(), &widgets::TextTheme::titleMedium, &widgets::ColorScheme::onSurface);
    address->setObjectName(QStringLiteral("intranetAddress"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* spinner = new widgets::CircularProgress(widgets::CircularProgressStyle::small());
    auto* copy = new widgets::IconButton(0xE190, widgets::IconButtonStyle::standard().withIconSize(18).compact());
    copy->setObjectName(QStringLiteral("copyAddress"));
    widgets::setToolTip(copy, l10n::LocalizedMessages().copy());
    auto* lead = new QWidget;
    auto* leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->addWidget(spinner);
    leadRow->addWidget(address);
    QWidget* line = newLine(lead, copy);
    widgets::AppCard* card = newFeatureCard(featureIcon(DashboardWidget::intranetIp),
                                            featureCardTitle(DashboardWidget::intranetIp), line, parent);
    // There is nothing to open here; the copy button and the selectable text are the only
    // interactions.
    card->setTappable(false);
    // Three cases are told apart. No value shows the spinner and hides the address; an empty
    // string hides the spinner but leaves a blank label with copying disabled; a non-empty string
    // shows the address and enables copying.
    c.bind(card, storage::localIpProvider, [address, spinner, copy](const std::optional<QString>& ip) {
        spinner->setVisible(!ip);
        address->setVisible(ip.has_value());
        address->setText(ip.value_or(QString()));
        copy->setEnabled(ip.has_value() && !ip->isEmpty());
    });
    // Reads the label at the moment of the click, so the copied text is the one on display even
    // after the address has changed.
    QObject::connect(copy, &QAbstractButton::clicked, card, [address] {
        base::detach(platform::clipboard().setClipboardText(address->text()), "copy address");
    });
    return card;
}

// The container parameter is a reference, and the tile builder keeps its address until the sheet
// asks for content, so the container has to live at least that long.
QCoro::Task<> showTunOptionsSheet(QWidget* context, rx::Container& c)
{
    rx::Container* cp = &c;
    auto task = showOptionsSheet(context, l10n::LocalizedMessages().tun(), [cp] { return tunOptionTiles(*cp); });
    co_await task;
}

QCoro::Task<> showSystemProxyOptionsSheet(QWidget* context, rx::Container& c)
{
    rx::Container* cp = &c;
    auto task = showOptionsSheet(context, l10n::LocalizedMessages().systemProxy(),
                                 [cp] { return systemProxyOptionTiles(*cp); });
    co_await task;
}

// ---- FeatureSheetContent

FeatureSheetContent::FeatureSheetContent(std::vector<QWidget*> cards, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards))
{
    auto* inner = new QWidget;
    grid_ = new QGridLayout(inner);
    grid_->setContentsMargins(padding, padding, padding, padding);
    grid_->setHorizontalSpacing(gap);
    grid_->setVerticalSpacing(gap);
    int row = 0;
    // Each card takes a full row: row n, starting at column 0, across all four columns.
    for (QWidget* card : cards_)
        grid_->addWidget(card, row++, 0, 1, columns);
    // After the loop row is the first unused index. With three cards in rows 0 to 2, row 3 takes
    // the spare height, so the cards stay packed at the top instead of spreading out.
    grid_->setRowStretch(row, 1);
    // Equal stretch keeps the four columns the same width.
    for (int col = 0; col < columns; ++col)
        grid_->setColumnStretch(col, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(withKitScrollBar(newHomeScrollArea(inner, "featureSheetContent")));
    applyHeights();
}

// Every card gets the height of a single grid row at the current text scale, rounded to whole
// pixels. It runs more than once because the scale can change once the content sits in its window.
void FeatureSheetContent::applyHeights()
{
    const int h = static_cast<int>(std::lround(getDashboardWidgetHeight(1, textScaleOf(this))));
    for (QWidget* card : cards_)
        card->setFixedHeight(h);
}

// A new parent can bring another window and thus another text scale, and a font change alters what
// has to fit. Only the cards' heights are set here, which triggers neither event on this widget,
// so the handler does not call itself.
void FeatureSheetContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::FontChange)
        applyHeights();
}

void FeatureSheetContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyHeights();
}

QCoro::Task<> showDashboardFeatureSheet(QWidget* context, rx::Container& c)
{
    // Without a widget to anchor it no sheet is shown and the coroutine ends at once.
    if (!context)
        co_return;
    rx::Container* cp = &c;
    // The cards are made inside the callback, so each sheet content gets its own set.
    // FeatureSheetContent takes them over through its grid.
    auto task = widgets::showAdaptiveSheet(context, [cp](widgets::SheetType type) {
        std::vector<QWidget*> cards;
        for (DashboardWidget w : featureSheetWidgets())
            cards.push_back(buildFeatureCard(w, *cp));
        return new widgets::SheetProps(type, new FeatureSheetContent(std::move(cards)), l10n::LocalizedMessages().feature());
    });
    co_await task;
}

}  // namespace corvanta::views
