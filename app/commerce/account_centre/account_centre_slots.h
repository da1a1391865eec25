#pragma once
// What the account centre opens that lives elsewhere. The composition root
// (or the issue that builds a page) fills these at start-up; a tile whose
// action is not set is left out of the page, so it never shows a dead control.
//
//   commerce::setAccountTileAction(AccountTile::orders, [](QWidget* from) { openOrders(from); });
//   commerce::setGiftCardFactory([](QWidget* p, bool on, std::function<void()> done) { return new GiftCard(on, done, p); });
//   commerce::setToolsPageFactory([](QWidget* p) { return new ToolsView(c, p); });
//   commerce::setPlanDetailOpener([](QWidget* from, const account::PurchasePlan& plan) { pushPlan(from, plan); });

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/commerce_records.h"
#include "l10n/text.h"

class QWidget;

namespace corvanta::commerce {

// The tiles whose pages other parts of the application build.
enum class AccountTile { orders, trafficDetail, tickets, customerService, website, group };

using AccountTileAction = std::function<void(QWidget* from)>;
// An empty action takes the tile away again.
void setAccountTileAction(AccountTile tile, AccountTileAction action);
AccountTileAction accountTileAction(AccountTile tile);

// The gift-card section: enabled by "exchange"; onRedeemed after a
// successful redemption (the account centre then reloads everything).
using GiftCardFactory = std::function<QWidget*(QWidget* parent, bool enabled, std::function<void()> onRedeemed)>;
void setGiftCardFactory(GiftCardFactory factory);
GiftCardFactory giftCardFactory();

// The tools page of the tools row (app/commerce cannot see the views).
using ToolsPageFactory = std::function<QWidget*(QWidget* parent)>;
void setToolsPageFactory(ToolsPageFactory factory);
ToolsPageFactory toolsPageFactory();

// The plan detail page of a fetched plan. Until one is set: the plans entry
// of the navigation.
using PlanDetailOpener = std::function<void(QWidget* from, const account::PurchasePlan& plan)>;
void setPlanDetailOpener(PlanDetailOpener opener);
PlanDetailOpener planDetailOpener();

// A page in the account centre's frame: openAdaptivePage (a side sheet of
// 450, a page in the mobile view) with the title and a refresh action that
// is busy and disabled while refresh runs. refresh is given the page. A
// catalogue title follows the language.
using PageRefresh = std::function<QCoro::Task<>(QWidget* page)>;
QCoro::Task<> openAccountPageFrame(QWidget* context, l10n::Text title, std::function<QWidget*()> page,
                                   PageRefresh refresh);

// The plan-info failure: an error-coloured snack bar of 4 seconds,
// "Failed to get plan info: " and the reason without "Exception: ".
void showPlanInfoError(QWidget* context, const QString& reason);

}  // namespace corvanta::commerce
