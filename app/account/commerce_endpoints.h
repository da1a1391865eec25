#pragma once
// The panel operations behind the commerce, support and content pages:
// plans, orders and payment, coupons and gift cards, invitation and
// commission, knowledge and notices, tickets and the traffic log. All need
// the token; each fails with one user text (its fallback in front unless
// said otherwise).
//
//   QString tradeNo = co_await saveOrder(panel, planId, "month_price", std::nullopt);
//   CheckoutAnswer pay = co_await checkoutOrder(panel, tradeNo, methodId);
//   PlanListResponse plans = co_await getPlans(panel);   // under the limiter
//
// Query values go percent-encoded, so a trade number holding "&" or "#"
// stays one value. The writes are POSTs, which the transport never sends a
// second time once they may have arrived: a reset never makes a second
// order, payment, redemption or ticket.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "account/panel_api_service.h"
#include "account/records/commerce_records.h"
#include "account/records/support_records.h"
#include "base/json.h"

namespace corvanta::account {

struct CheckoutAnswer {
    int type = 1;  // -1 paid already, 0 a code to show, 1 an address to open
    base::Json data;
    // "data" as a text: empty for null, "true" for true, texts as they are.
    QString dataText() const;
};

QCoro::Task<OrderResponse> fetchOrders(PanelApiService& panel);
// The new order's trade number; no coupon goes as an empty "coupon_code".
QCoro::Task<QString> saveOrder(
    PanelApiService& panel, std::int64_t planId, QString period, std::optional<QString> couponCode);
QCoro::Task<CheckoutAnswer> checkoutOrder(PanelApiService& panel, QString tradeNo, std::int64_t methodId);
QCoro::Task<std::int64_t> checkOrderStatus(PanelApiService& panel, QString tradeNo);
QCoro::Task<OrderDetail> fetchOrderDetail(PanelApiService& panel, QString tradeNo);
QCoro::Task<bool> cancelOrder(PanelApiService& panel, QString tradeNo);
// No catch-all: texts and client errors reach the caller as they are.
QCoro::Task<PlanListResponse> fetchPlans(PanelApiService& panel);
QCoro::Task<PurchasePlan> fetchPlanDetail(PanelApiService& panel, std::int64_t planId);
// fetchPlans and fetchPlanDetail under the limiter.
QCoro::Task<PlanListResponse> getPlans(PanelApiService& panel);
QCoro::Task<PurchasePlan> getPlanDetail(PanelApiService& panel, std::int64_t planId);
// The coupon object; read it with couponFromJson.
QCoro::Task<base::Json> checkCoupon(PanelApiService& panel, QString code, std::int64_t planId);
QCoro::Task<std::vector<PaymentMethod>> fetchPaymentMethods(PanelApiService& panel);
QCoro::Task<bool> postRedeemGiftCard(PanelApiService& panel, QString giftCard);
QCoro::Task<bool> postRedeemGiftCardCode(PanelApiService& panel, QString code);

QCoro::Task<InviteCodeResponse> fetchInviteCodes(PanelApiService& panel);
QCoro::Task<bool> requestInviteCodeCreation(PanelApiService& panel);
QCoro::Task<CommissionRecordsResponse> fetchCommissionRecords(PanelApiService& panel);
// The configuration object (callers read "withdraw_methods").
QCoro::Task<base::Json> fetchWithdrawConfig(PanelApiService& panel);
// Client errors read getApiRequestFailed, without the fallback.
QCoro::Task<bool> withdrawCommission(PanelApiService& panel, QString withdrawAccount, QString withdrawMethod);
QCoro::Task<bool> transferCommission(PanelApiService& panel, std::int64_t amount);

QCoro::Task<KnowledgeListResponse> fetchKnowledgeList(PanelApiService& panel, QString language);
QCoro::Task<KnowledgeDetailResponse> fetchKnowledgeDetail(PanelApiService& panel, std::int64_t id, QString language);
// Notices have no record: the "data" objects as they came.
QCoro::Task<std::vector<base::Json>> fetchNotices(PanelApiService& panel);

QCoro::Task<std::vector<Ticket>> fetchTickets(PanelApiService& panel);
QCoro::Task<Ticket> fetchTicketDetail(PanelApiService& panel, std::int64_t id);
// The ticket writes need a boolean "data".
QCoro::Task<bool> replyTicket(PanelApiService& panel, std::int64_t id, QString message);
QCoro::Task<bool> postCloseTicket(PanelApiService& panel, std::int64_t id);
QCoro::Task<bool> saveTicket(PanelApiService& panel, QString subject, std::int64_t level, QString message);
QCoro::Task<std::vector<TrafficLog>> fetchTrafficLog(PanelApiService& panel);

}  // namespace corvanta::account
