/*
 * Lays out the developer page as two cards of tiles, the upper with the developerMode switch, the
 * lower with settings and one-shot actions. The setting tiles reach their values through field
 * lenses on the container, while the action tiles call a function or detach a coroutine. An action
 * that needs a dialog or a message uses the tapped tile as its context. Clearing data waits for a
 * confirmation before anything is touched.
 */
#include "views/tools/developer_view.h"

#include <QVBoxLayout>

#include "base/coro.h"
#include "core/core_controller.h"
#include "core/reported_records.h"
#include "l10n/localized_messages.h"
#include "shell/file_operations.h"
#include "shell/shell_utils.h"
#include "storage/state_notifiers.h"
#include "views/settings/setting_tiles.h"
#include "widgets/app_card.h"
#include "widgets/dialogs.h"
#include "widgets/layout_helpers.h"
#include "widgets/setting_tile.h"
#include "window/app_controller.h"
#include "window/message_host.h"

namespace corvanta::views {

using namespace widgets;

// The batch is filled completely and then moved into a single addAll. The random text is the last
// argument put into the pattern, so a percent sign in it can't be taken for a placeholder.
void runLogsTest(rx::Container& c)
{
    std::vector<core::Log> logs;
    logs.reserve(500);
    for (int i = 0; i < 500; ++i)
        logs.push_back(core::Log{core::LogLevel::info, QStringLiteral("[%1]%2").arg(i).arg(shell::randomString()),
                                 core::logTimeNow()});
    c.notifier(storage::logsProvider).addAll(std::move(logs));
}

// The function parameter stays in the coroutine frame, so a closure passed in lives until the task
// it returned has finished.
QCoro::Task<> handleClearData(QWidget* context, std::function<QCoro::Task<>()> clearAllData)
{
    const l10n::LocalizedMessages msgs;
    auto asking = showConfirmDialog(context, msgs.tip(), msgs.confirmClearAllData());
    const std::optional<bool> ok = co_await asking;
    // An empty optional also differs from true, so a dialog that ends without an answer stops here
    // just like a refusal.
    if (ok != true)
        co_return;
    // A function passed in replaces the controller's clearing; the default is empty and takes the
    // other branch.
    if (clearAllData) {
        auto clearing = clearAllData();
        co_await clearing;
    } else {
        auto clearing = window::appController().clearAllData();
        co_await clearing;
    }
}

namespace {

// The tap handler must be given to the constructor before the tile's address exists. It therefore
// reads the address from a shared cell, filled right after construction and well before a tap can
// arrive.
SettingTile* tapTile(const l10n::Text& title, std::function<void(SettingTile*)> onTap)
{
    // Shared ownership keeps the cell alive in the handler once this function has returned.
    auto self = std::make_shared<SettingTile*>(nullptr);
    auto* tile = new SettingTile({.title = title, .insets = QMargins(16, 0, 16, 0), .onTap = [self, onTap] {
                                      onTap(*self);
                                  }});
    *self = tile;
    return tile;
}

}  // namespace

DeveloperView::DeveloperView(rx::Container& c, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages m;
    rx::Container* cp = &c;
    using A = core::AppSettingProps;
    using C = core::ClashConfig;

    // Both cards use this style. Without padding the option tiles reach the card's edge and bring
    // their own 16 px insets.
    AppCardStyle style;
    style.radius = 18;
    style.padding = 0;
    auto* switchCard = new AppCard(CommonCardType::filled, nullptr, false, style);
    switchCard->contentLayout()->addWidget(
        switchTile<A>(c, {m.developerMode()}, fieldLens(&A::developerMode)));

    auto* logcat = switchTile<A>(c, {m.logcat(), m.logcatDesc()}, fieldLens(&A::openLogs));
    // The builder makes a whole tile for the value it is given, so the subtitle and the selected
    // option both come from v and can't disagree.
    auto* level = fieldTile<C, core::LogLevel>(c, fieldLens(&C::logLevel), [cp](const core::LogLevel& v) {
        const l10n::Text title = l10n::LocalizedMessages().logLevel();
        return new SettingTile(
            {.title = title,
             .subtitle = base::enumNameText(v),
             .leading = leadingIcon(0xE33D),
             .insets = QMargins(16, 0, 16, 0),
             .action = std::make_unique<OptionsTileAction<core::LogLevel>>(
                 title,
                 std::vector<core::LogLevel>{core::LogLevel::debug, core::LogLevel::info, core::LogLevel::warning,
                                             core::LogLevel::error, core::LogLevel::silent},
                 v, [](const core::LogLevel& l) { return base::enumNameText(l); },
                 [cp](std::optional<core::LogLevel> picked) {
                     // Without a pick nothing is written and the stored level stays.
                     if (picked)
                         writeField<C, core::LogLevel>(*cp, fieldLens(&C::logLevel), *picked);
                 })});
    });
    // The order here is the order on the card and the one options() returns.
    options_ = {
        logcat,
        level,
        tapTile(m.messageTest(),
                [](SettingTile* t) { window::showCommonMessage(t, l10n::LocalizedMessages().messageTestTip()); }),
        tapTile(m.logsTest(), [cp](SettingTile*) { runLogsTest(*cp); }),
        tapTile(m.clearData(), [](SettingTile* t) { base::detach(handleClearData(t)); }),
        tapTile(m.pruneCache(),
                [cp](SettingTile*) { base::detach(shell::removeOrphanFiles(*cp, core::coreController())); }),
    };
    auto* optionsCard = new AppCard(CommonCardType::filled, nullptr, false, style);
    optionsCard->contentLayout()->setSpacing(0);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        // Gaps go between tiles, not before the first: six tiles get five gaps of 2 px.
        if (i > 0)
            optionsCard->contentLayout()->addWidget(widgets::verticalGap(2));
        optionsCard->contentLayout()->addWidget(options_[i]);
    }
    auto* cards = new QWidget;
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);
    column->addWidget(switchCard);
    column->addWidget(widgets::verticalGap(16));
    column->addWidget(new SectionHeader(m.options(), {}, QMargins(0, 0, 0, 8)));
    column->addWidget(optionsCard);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ListSection(m.developerMode(), buildSettingsList({cards})));
}

}  // namespace corvanta::views
