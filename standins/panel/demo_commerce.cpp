// Plans, coupons, orders and payment, gift cards, invitation and commission.

#include <QRandomGenerator>

#include "demo_panel.h"
#include "demo_support.h"

namespace corvanta::standins {

using namespace demo;

namespace {

// A coupon's discount on price, in cents.
std::int64_t discountOf(const Json& coupon, std::int64_t price)
{
    // A coupon without a value takes nothing off.
    const std::int64_t value = coupon.value("value", std::int64_t{0});
    // Type 2 is a percentage, any other type (and a missing one) an amount in cents. Multiplying
    // before dividing keeps the precision, and the division drops the fraction: 15 percent of 999
    // is 14985 / 100 = 149.
    const std::int64_t off = coupon.value("type", 1) == 2 ? price * value / 100 : value;
    // The cap keeps the order total from going below zero: 1500 off a price of 1000 becomes 1000,
    // which leaves an order that checkout settles without a payment method.
    return std::min(off, price);
}

// A coupon whose limit_plan_ids is missing or not a list fits every plan, while an empty list fits
// none.
bool couponFits(const Json& coupon, std::int64_t planId)
{
    const Json limit = coupon.value("limit_plan_ids", Json());
    if (!limit.is_array())
        return true;
    for (const Json& id : limit) {
        // The list may hold ids as text or as numbers, and a JSON "3" does not equal a JSON 3, so
        // both forms are compared.
        if (id == std::to_string(planId) || id == planId)
            return true;
    }
    return false;
}

}  // namespace

// The order as the fetch and detail routes send it. The plan is looked up on each call, so the
// reply carries the plan as it is now, or null when it is gone. The order's own id and user_id are
// left out here; the detail route adds them.
Json DemoPanel::orderJson(const Order& o) const
{
    const Json* p = plan(o.planId);
    return {{"invite_user_id", nullptr},
            {"plan_id", o.planId},
            {"coupon_id", orNull(o.couponId)},
            {"payment_id", orNull(o.paymentId)},
            {"type", o.type},
            {"period", o.period},
            {"trade_no", o.tradeNo},
            {"callback_no", nullptr},
            {"total_amount", o.totalAmount},
            {"handling_amount", orNull(o.handlingAmount)},
            {"discount_amount", orNull(o.discountAmount)},
            {"surplus_amount", orNull(o.surplusAmount)},
            {"refund_amount", nullptr},
            {"balance_amount", orNull(o.balanceAmount)},
            {"surplus_order_ids", nullptr},
            {"status", o.status},
            {"commission_status", 0},
            {"commission_balance", 0},
            {"actual_commission_balance", nullptr},
            {"paid_at", orNull(o.paidAt)},
            {"created_at", o.createdAt},
            {"updated_at", o.updatedAt},
            {"plan", p ? *p : Json(nullptr)}};
}

void DemoPanel::addCommerceRoutes()
{
    user("/user/plan/fetch", [this](const Request& request, Account&) {
        const QString id = field(fields(request.query), "id");
        if (!id.isEmpty()) {
            // An id that is not a number ends like an unknown plan. Looking up by id skips the
            // "show" test below, so a hidden plan can still be fetched this way.
            const Json* p = toInt(id) ? plan(*toInt(id)) : nullptr;
            // The panel answers a missing plan with 200 and a message only.
            return p ? data(*p) : jsonReply(200, Json{{"message", "订阅计划不存在"}});
        }
        Json shown = Json::array();
        for (const Json& p : state_.plans) {
            if (p.value("show", 0) == 1)
                shown.push_back(p);
        }
        return data(shown);
    });

    user("/user/coupon/check", [this](const Request& request, Account&) {
        const auto form = fields(request.body);
        const std::int64_t planId = toInt(field(form, "plan_id")).value_or(0);
        // The first coupon with this code decides, since both outcomes return; a later duplicate
        // is not tried.
        for (const Json& c : state_.coupons) {
            if (c["code"] != field(form, "code").toStdString())
                continue;
            if (!couponFits(c, planId))
                return failure(500, "该订阅无法使用此优惠码");
            return data(c);
        }
        return failure(500, "优惠券无效");
    });

    user("/user/order/save", [this](const Request& request, Account& a) {
        const auto form = fields(request.body);
        // An account can hold one open order at a time: status 0 or 1 blocks a new one until that
        // order is paid through or cancelled.
        for (const Order& o : state_.orders) {
            if (o.userId == a.id && (o.status == 0 || o.status == 1))
                return failure(500, "您有未付款或开通中的订单，请稍后再试或将其取消");
        }
        const std::int64_t planId = toInt(field(form, "plan_id")).value_or(0);
        const Json* p = plan(planId);
        if (!p)
            return failure(500, "该订阅不存在");
        const QString period = field(form, "period");
        // The period sent by the client is itself the plan's key for the price, such as
        // "reset_price". A null or missing price means the plan is not sold for that period.
        const Json price = p->value(period.toStdString(), Json());
        if (!price.is_number_integer())
            return failure(500, "该订阅周期无法进行购买");
        Order o;
        o.id = ++state_.nextId;
        // The id is padded to six digits after the time, so id 42 ends the number in 000042.
        // Longer ids are not cut, and as ids come from a growing counter, two orders made at the
        // same moment still differ.
        o.tradeNo = QString::number(now()) + QString::number(o.id).rightJustified(6, QLatin1Char('0'));
        o.userId = a.id;
        o.planId = planId;
        o.period = period;
        // 4 is a traffic reset whatever plan the account has; otherwise 1 is a first plan, 2 the
        // same plan again and 3 a change to another plan.
        o.type = period == QLatin1String("reset_price") ? 4 : !a.planId ? 1 : *a.planId == planId ? 2 : 3;
        o.totalAmount = price.get<std::int64_t>();
        if (const QString code = field(form, "coupon_code"); !code.isEmpty()) {
            const auto c = std::find_if(state_.coupons.begin(), state_.coupons.end(),
                                        [&](const Json& x) { return x["code"] == code.toStdString(); });
            if (c == state_.coupons.end() || !couponFits(*c, planId))
                return failure(500, "优惠券无效");
            o.couponId = (*c)["id"].get<std::int64_t>();
            o.discountAmount = discountOf(*c, o.totalAmount);
            o.totalAmount -= *o.discountAmount;
        }
        // The balance is applied after the coupon and taken now, not at payment. With a price of
        // 1000, a 20 percent coupon and a balance of 500, the discount is 200, the balance pays
        // 500 and 300 stays due. This comes after the last check that can fail, so a refused order
        // costs the account nothing.
        if (a.balance > 0 && o.totalAmount > 0) {
            o.balanceAmount = std::min(a.balance, o.totalAmount);
            a.balance -= *o.balanceAmount;
            o.totalAmount -= *o.balanceAmount;
        }
        o.createdAt = o.updatedAt = now();
        state_.orders.push_back(o);
        return data(o.tradeNo);
    });

    user("/user/order/fetch", [this](const Request&, Account& a) {
        Json list = Json::array();
        // Orders are appended as they are made, so walking backwards lists the newest first.
        for (auto it = state_.orders.rbegin(); it != state_.orders.rend(); ++it) {
            if (it->userId == a.id)
                list.push_back(orderJson(*it));
        }
        return data(list);
    });

    user("/user/order/detail", [this](const Request& request, Account& a) {
        const Order* o = findOrder(field(fields(request.query), "trade_no"));
        // Another account's order gets the same answer as one that does not exist.
        if (!o || o->userId != a.id)
            return failure(500, "订单不存在或已支付");
        Json detail = orderJson(*o);
        Json out = {{"id", o->id}, {"user_id", o->userId}};
        for (auto& [key, value] : detail.items())
            out[key] = value;
        out["try_out_plan_id"] = 0;
        out["payment_method"] = nullptr;
        out["payment_url"] = nullptr;
        return data(out);
    });

    user("/user/order/getPaymentMethod", [this](const Request&, Account&) { return data(state_.paymentMethods); });

    user("/user/order/checkout", [this](const Request& request, Account& a) {
        const auto form = fields(request.body);
        Order* o = findOrder(field(form, "trade_no"));
        if (!o || o->userId != a.id)
            return failure(500, "订单不存在或已支付");
        if (o->status != 0)
            return failure(500, "订单已支付或已取消");
        // Nothing is left to pay after coupon and balance, so the order is settled at once; type
        // -1 tells the client that there is no payment page to open. The method field is not
        // looked at in this case.
        if (o->totalAmount == 0) {
            markPaid(*o);
            return jsonReply(200, Json{{"type", -1}, {"data", true}});
        }
        const std::int64_t method = toInt(field(form, "method")).value_or(0);
        const auto m = std::find_if(state_.paymentMethods.begin(), state_.paymentMethods.end(),
                                    [&](const Json& x) { return x["id"] == method; });
        if (m == state_.paymentMethods.end())
            return failure(500, "支付方式不可用");
        // Only the chosen method is recorded; the status stays 0, so checkout can be repeated with
        // another method and the last one counts.
        o->paymentId = method;
        const QString page = url(QStringLiteral("/pay?trade_no=") + o->tradeNo);
        // A QR method shows the page address as its code; the others open it.
        return jsonReply(200, Json{{"type", (*m)["payment"] == "AlipayF2F" ? 0 : 1}, {"data", page}});
    });

    user("/user/order/check", [this](const Request& request, Account& a) {
        const Order* o = findOrder(field(fields(request.query), "trade_no"));
        if (!o || o->userId != a.id)
            return failure(500, "订单不存在");
        return data(o->status);
    });

    user("/user/order/cancel", [this](const Request& request, Account& a) {
        Order* o = findOrder(field(fields(request.body), "trade_no"));
        if (!o || o->userId != a.id)
            return failure(500, "订单不存在");
        // This test also keeps the refund below from happening twice, because a cancelled order
        // has status 2.
        if (o->status != 0)
            return failure(500, "只可以取消待支付订单");
        o->status = 2;
        o->updatedAt = now();
        // Gives back what order/save took from the balance; an order that used none adds 0.
        a.balance += o->balanceAmount.value_or(0);
        return data(true);
    });

    user("/user/redeemgiftcard", [this](const Request& request, Account& a) {
        const auto card = state_.giftCards.find(jsonText(jsonBody(request), "giftcard"));
        if (card == state_.giftCards.end())
            return failure(500, "兑换码无效");
        // The value must be read before the erase, which invalidates the iterator. Erasing the
        // card makes it good for one redemption, through either gift card route.
        a.balance += card->second;
        state_.giftCards.erase(card);
        return data(true);
    });

    user("/user/gift-card/redeem", [this](const Request& request, Account& a) {
        const auto card = state_.giftCards.find(jsonText(jsonBody(request), "code"));
        // This route answers with its own status field and code 400 in place of the usual failure
        // reply.
        if (card == state_.giftCards.end())
            return jsonReply(400, Json{{"status", "fail"}, {"message", "兑换码无效"}});
        // Copied because the reply still needs the value after the card is erased.
        const std::int64_t value = card->second;
        a.balance += value;
        state_.giftCards.erase(card);
        return jsonReply(200, Json{{"status", "success"}, {"message", "兑换成功"}, {"data", {{"type", 1}, {"value", value}}}});
    });
}

// Stores a code for the owner, making up eight random characters when none is given. A given code
// is kept as it is, with no check for duplicates.
void DemoPanel::addInviteCode(const Account& owner, QString code)
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (code.isEmpty()) {
        // sizeof counts the closing zero byte of the string, hence the minus one; bounded excludes
        // its upper limit, so the index runs from 0 to 31.
        for (int i = 0; i < 8; ++i)
            code += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    }
    state_.inviteCodes.push_back({{"id", ++state_.nextId}, {"user_id", owner.id}, {"code", code}, {"status", 0},
                                  {"pv", 0}, {"created_at", now()}, {"updated_at", now()}});
}

void DemoPanel::addInviteRoutes()
{
    user("/user/invite/fetch", [this](const Request&, Account& a) {
        Json codes = Json::array();
        for (const Json& c : state_.inviteCodes) {
            if (c["user_id"] == a.id)
                codes.push_back(c);
        }
        std::int64_t invited = 0, earned = 0;
        for (const Account& other : state_.accounts)
            invited += other.invitedBy == a.id;
        for (const Json& r : state_.commissionRecords) {
            // Amounts come as numbers or as their text, as panels send them.
            const Json amount = r.value("get_amount", Json());
            // A text such as "250" counts as 250; a missing amount, or text that is no number,
            // adds 0 and does not fail the request.
            earned += amount.is_number() ? amount.get<std::int64_t>()
                                         : amount.is_string() ? toInt(amount.get<QString>()).value_or(0) : 0;
        }
        // The stat values are told apart by position alone: accounts invited, commission earned,
        // two fixed numbers and the commission balance. Their order must not change.
        return data({{"codes", codes}, {"stat", Json::array({invited, earned, 0, 10, a.commissionBalance})}});
    });

    user("/user/invite/save", [this](const Request&, Account& a) {
        int owned = 0;
        // Codes of any status count towards the limit.
        for (const Json& c : state_.inviteCodes)
            owned += c["user_id"] == a.id;
        if (owned >= state_.inviteCodeLimit)
            return failure(500, "已达到创建数量上限");
        addInviteCode(a);
        return data(true);
    });

    user("/user/invite/details", [this](const Request&, Account&) {
        // The whole list goes out at once, whatever page the query asks for, so total equals its
        // length.
        return jsonReply(200, Json{{"data", state_.commissionRecords}, {"total", state_.commissionRecords.size()}});
    });

    user("/user/comm/config", [this](const Request&, Account&) { return data(state_.withdrawConfig); });

    user("/user/ticket/withdraw", [this](const Request& request, Account& a) {
        const auto form = fields(request.body);
        const QString method = field(form, "withdraw_method");
        const Json& methods = state_.withdrawConfig["withdraw_methods"];
        // The method must match a configured entry exactly; with an empty list every request is
        // refused.
        if (std::find(methods.begin(), methods.end(), Json(method)) == methods.end())
            return failure(500, "不支持的提现方式");
        if (field(form, "withdraw_account").trimmed().isEmpty())
            return failure(500, "提现账号不能为空");
        // A withdrawal only opens a ticket; the commission balance is not reduced here.
        Ticket t;
        t.id = ++state_.nextId;
        t.userId = a.id;
        t.subject = QStringLiteral("[提现申请] 本工单由系统发出");
        t.level = 2;
        t.createdAt = t.updatedAt = now();
        // Tickets and their messages draw ids from the same counter as orders and invite codes, so
        // ticket 57 gets message 58.
        t.messages.push_back({++state_.nextId, a.id,
                              QStringLiteral("提现方式：%1\r\n提现账号：%2\r\n").arg(method, field(form, "withdraw_account")),
                              now()});
        state_.tickets.push_back(t);
        return data(true);
    });

    user("/user/transfer", [this](const Request& request, Account& a) {
        // A missing or unreadable amount becomes 0 and is refused by the next test, as negative
        // amounts are; those would otherwise move money the other way.
        const std::int64_t amount = toInt(field(fields(request.body), "transfer_amount")).value_or(0);
        if (amount <= 0)
            return failure(500, "划转金额不正确");
        if (amount > a.commissionBalance)
            return failure(500, "推广佣金余额不足");
        // Both sides change by the same amount, so their sum stays: 500 commission and 200 balance
        // become 200 and 500 after moving 300. Moving the entire commission is allowed.
        a.commissionBalance -= amount;
        a.balance += amount;
        return data(true);
    });
}

}  // namespace corvanta::standins
