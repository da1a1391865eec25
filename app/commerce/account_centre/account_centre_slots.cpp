/*
 * Keeps process-wide slots for the tile actions, the two page factories and the plan detail
 * opener, each in a function-local static that exists from its first use, whatever the start-up
 * order. Getters return copies, so a callable already fetched survives a later replacement. The
 * rest opens a page in an adaptive frame, whose refresh action runs a detached coroutine, and
 * shows plan failures as a snack bar.
 */
#include "commerce/account_centre/account_centre_slots.h"

#include <map>

#include <QPointer>

#include "base/coro.h"
#include "commerce/failure_text.h"
#include "core/enums.h"
#include "l10n/localized_messages.h"
#include "storage/global_state.h"
#include "widgets/bottom_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/sheet_props.h"
#include "widgets/theme.h"
#include "window/navigation_shell.h"

namespace corvanta::commerce {

namespace {

std::map<AccountTile, AccountTileAction>& tileActions()
{
    static std::map<AccountTile, AccountTileAction> actions;
    return actions;
}

GiftCardFactory& giftCardSlot()
{
    static GiftCardFactory factory;
    return factory;
}

ToolsPageFactory& toolsSlot()
{
    static ToolsPageFactory factory;
    return factory;
}

PlanDetailOpener& planDetailSlot()
{
    static PlanDetailOpener opener;
    return opener;
}

// Busy and disabled while the refresh runs; nothing once the frame is gone.
QCoro::Task<> runShellRefresh(QPointer<widgets::IconButton> action, QPointer<QWidget> page, PageRefresh refresh)
{
    // Both pointers are guarded because the coroutine is detached and the sheet may close during
    // the wait, so the button is tested again after it.
    if (action) {
        action->setBusy(true);
        action->setEnabled(false);
    }
    if (refresh) {
        // The page is null here if it has already been destroyed.
        auto task = refresh(page.data());
        co_await task;
    }
    if (action) {
        action->setBusy(false);
        action->setEnabled(true);
    }
}

}  // namespace

void setAccountTileAction(AccountTile tile, AccountTileAction action)
{
    // An empty function erases the entry instead of being stored, so a removed tile looks the same
    // as one that was never set.
    if (action)
        tileActions()[tile] = std::move(action);
    else
        tileActions().erase(tile);
}

AccountTileAction accountTileAction(AccountTile tile)
{
    const auto it = tileActions().find(tile);
    return it == tileActions().end() ? AccountTileAction() : it->second;
}

void setGiftCardFactory(GiftCardFactory factory) { giftCardSlot() = std::move(factory); }
GiftCardFactory giftCardFactory() { return giftCardSlot(); }

void setToolsPageFactory(ToolsPageFactory factory) { toolsSlot() = std::move(factory); }
ToolsPageFactory toolsPageFactory() { return toolsSlot(); }

void setPlanDetailOpener(PlanDetailOpener opener) { planDetailSlot() = std::move(opener); }

PlanDetailOpener planDetailOpener()
{
    if (planDetailSlot())
        return planDetailSlot();
    // The fallback ignores the widget and the plan. It looks up the global container when it is
    // called, not when it is handed out, and does nothing without one.
    return [](QWidget*, const account::PurchasePlan&) {
        if (storage::globalState().container)
            window::switchToPage(*storage::globalState().container, core::PageLabel::plans);
    };
}

QCoro::Task<> openAccountPageFrame(QWidget* context, l10n::Text title, std::function<QWidget*()> page,
                                   PageRefresh refresh)
{
    auto task = widgets::openAdaptivePage(
        context,
        [title, page, refresh](widgets::SheetType type) -> QWidget* {
            QWidget* body = page();
            auto* action = new widgets::IconButton(0xE514, widgets::IconButtonStyle::standard());
            action->setObjectName(QStringLiteral("refresh"));
            widgets::setToolTip(action, l10n::LocalizedMessages().refresh());
            // The button is its own connection context, so the handler goes away with it. Guarded
            // pointers are passed on because the coroutine can outlive the click.
            QObject::connect(action, &widgets::IconButton::clicked, action,
                             [a = QPointer<widgets::IconButton>(action), p = QPointer<QWidget>(body), refresh] {
                                 base::detach(runShellRefresh(a, p, refresh), "account page refresh");
                             });
            return new widgets::SheetProps(type, body, title, {action});
        },
        450);
    co_await task;
}

void showPlanInfoError(QWidget* context, const QString& reason)
{
    // The colour scheme is taken from the context, so nothing is shown without one.
    if (!context)
        return;
    const l10n::LocalizedMessages m;
    widgets::SnackBarOptions options;
    options.backgroundColor = widgets::colorSchemeOf(context).error;
    options.floating = false;
    widgets::showSnackBar(context, joinFailure(m.gettingPlanInfoFailed(), withoutExceptionPrefix(reason)),
                          std::chrono::milliseconds(4000), options);
}

}  // namespace corvanta::commerce
