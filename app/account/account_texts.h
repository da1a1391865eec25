#pragma once
// Texts and checks about the signed-in account that several pages share:
// traffic in gigabytes, the masked e-mail, the expiry texts and the
// traffic-reset offer. All arithmetic is integer; "now" is the scheduler's.
//
//   formatTrafficGb(1610612736);              // "1.50 GB"
//   maskEmail(u"alice@abc.def"_s);            // "a****c.def"
//   formatExpiryDate(info.expiredAt);         // "2025-03-07", noExpired or expired
//   isExpiredAt(*info.expiredAt);             // only when now is strictly after it

#include <cstdint>
#include <exception>
#include <optional>

#include <QDateTime>
#include <QString>

#include "account/records/account_records.h"
#include "account/records/commerce_records.h"
#include "base/scheduler.h"

namespace corvanta::account {

// bytes / 2^30 with exactly two decimals (halves away from zero) and " GB".
QString formatTrafficGb(std::int64_t bytes);

// The first character of the local part, "****", the last character of the
// domain's first label and the domain's other labels: "a****c.def". A text
// without exactly one "@" comes back unchanged. Characters are whole code
// points: a character outside the BMP is never split.
QString maskEmail(const QString& email);

// expiredAt (Unix seconds) as a local date and time; a value past the years
// 1 to 9999 clamps to their first or last second.
QDateTime localExpiryTime(std::int64_t expiredAt);
// The local date of expiredAt: the year as a plain number, "-", month and day
// in two digits ("2025-03-07").
QString expiryDateText(std::int64_t expiredAt);

// isExpiredAt and isSubscriptionExpired, the one expiry rule: account_records.h.

// noExpired without an expiry, expired once it passed, else the date text.
QString formatExpiryDate(std::optional<std::int64_t> expiredAt, base::TimePoint now = base::scheduler().now());
// As formatExpiryDate, with "!" behind the expired text.
QString formatChatExpiryDate(std::optional<std::int64_t> expiredAt, base::TimePoint now = base::scheduler().now());
// noExpired without an expiry, else the date text, expired or not.
QString formatSessionExpiryDate(std::optional<std::int64_t> expiredAt);

// Whether (u + d) is at least 80 % of a quota above 0.
bool isTrafficMostlyUsed(const SubscribeInfo& subscription);

// Whether the purchase page may offer plan's traffic reset to subscription
// (none: no subscription known): plan has a reset price, is the subscribed
// plan, is renewable, the subscription has an expiry not passed yet and has
// used at least 80 % of a quota above 0.
bool canOfferTrafficReset(
    const PurchasePlan& plan, const SubscribeInfo* subscription, base::TimePoint now = base::scheduler().now());

// Whether the account centre offers the reset package: a known plan (id not
// 0), an expiry not passed yet and at least 80 % of a quota above 0 used.
bool isResetPackageOffered(const SubscribeInfo* subscription, base::TimePoint now = base::scheduler().now());

// The panel's answer for a plan it does not have: the failure's text holds
// "订阅计划不存在", or it is an HttpError whose answer is a map whose
// "message" is a text holding it.
bool isPlanNotFoundError(std::exception_ptr error);

// Why a plan request failed, as the plan-info snack bar says it; text is the
// failure's own text. An HTTP time-out: networkConnectionTimeout; a failed
// connection: networkConnectionFailed; "未登录" in text or in the panel's
// "message": loginStatusExpired; else text without "Exception: ".
QString planFailureReason(std::exception_ptr error, const QString& text);

// The snack bar of a failed plan request: planNotExistRedirectToPlans when
// the panel has no such plan (planGone: the caller opens the plans page),
// else gettingPlanInfoFailed, ": " and reason.
struct PlanFailureSnack {
    QString text;
    bool planGone = false;
};
PlanFailureSnack planFailureSnack(std::exception_ptr error, const QString& reason);

}  // namespace corvanta::account
