/*
 * Shows a purchase page under a title bar whose refresh button turns into a ring after a press. A
 * press travels from the button through RefreshAction::triggered to refreshPlanDetail, which
 * starts the purchase page's refresh and a timer side by side. The timer alone brings the button
 * back. RefreshAction just displays the state it is given, so its owner has to end what it began.
 */
#include "commerce/plans/plans_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/page_look.h"
#include "commerce/plan_purchase_page.h"
#include "l10n/localized_messages.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/page_route.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"

namespace corvanta::commerce {

RefreshAction::RefreshAction(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = new widgets::IconButton(refreshIcon, widgets::IconButtonStyle::standard(), this);
    button_->setObjectName(QStringLiteral("refresh"));
    widgets::setToolTip(button_, l10n::LocalizedMessages().refresh());
    widgets::CircularProgressStyle ring;
    ring.diameter = 20;
    ring.stroke = 2;
    ring_ = new widgets::CircularProgress(ring, this);
    ring_->setFixedSize(40, 40);
    row->addWidget(button_);
    row->addWidget(ring_);
    ring_->hide();
    // A disabled button emits no clicks, so triggered stays silent while the ring is shown.
    connect(button_, &QAbstractButton::clicked, this, &RefreshAction::triggered);
}

void RefreshAction::setRefreshing(bool refreshing)
{
    refreshing_ = refreshing;
    button_->setEnabled(!refreshing);
    button_->setVisible(!refreshing);
    ring_->setVisible(refreshing);
}

PlansPage::PlansPage(account::PurchasePlan plan, std::optional<bool> resetPackageOffered,
                     PlanPurchaseServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plansPage"));
    purchase_ = new PlanPurchasePage(std::move(plan), resetPackageOffered, std::move(services));
    refresh_ = new RefreshAction;
    connect(refresh_, &RefreshAction::triggered, this, &PlansPage::refreshPlanDetail);

    widgets::PageScaffoldOptions options;
    options.title = l10n::LocalizedMessages().planDetail();
    // Hands over the one action made above instead of building another, so refresh_ keeps pointing
    // at the widget in the bar.
    options.actions.push_back([action = refresh_](QWidget* parent) -> QWidget* {
        action->setParent(parent);
        return action;
    });
    options.body = purchase_;
    scaffold_ = new widgets::PageScaffold(std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);
}

PlansPage::~PlansPage()
{
    release_.cancel();
}

void PlansPage::refreshPlanDetail()
{
    // Guards direct calls too, which the disabled button can't stop.
    if (isRefreshing_)
        return;
    isRefreshing_ = true;
    refresh_->setRefreshing(true);
    // Not awaited: a refresh of three seconds still gets its button back after 1.5, and a refresh
    // that ends at once doesn't shorten the hold.
    base::detach(purchase_->state()->refreshPurchasePage(), "plan detail refresh");
    // Off for a fixed while, whatever the purchase page did with the press.
    QPointer<PlansPage> self(this);
    // Keeping the handle lets the destructor cancel a hold that is still running.
    release_ = base::scheduler().singleShot(planDetailRefreshHold, [self] {
        if (!self)
            return;
        self->isRefreshing_ = false;
        self->refresh_->setRefreshing(false);
    });
}

QCoro::Task<> openPlanDetailPage(QWidget* context, account::PurchasePlan plan,
                                 std::optional<bool> resetPackageOffered, PlanPurchaseServices services)
{
    // The captures are const inside the lambda, so each call copies them into a new page and
    // leaves the builder fit to run again. As a local of the coroutine it also lives until the
    // wait below ends.
    auto builder = [plan = std::move(plan), resetPackageOffered, services = std::move(services)]() -> QWidget* {
        return new PlansPage(plan, resetPackageOffered, services);
    };
    auto task = widgets::openPage(context, builder);
    co_await task;
}

}  // namespace corvanta::commerce
