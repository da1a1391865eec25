/*
 * Turns account values into the texts pages show, and decides which offers and failure messages
 * apply. The expiry texts meet in expiryDateText, which reads its date through the clamp of
 * localExpiryTime, and both reset offers rest on isTrafficMostlyUsed. The failure functions
 * rethrow the stored exception to learn its type; planFailureSnack asks isPlanNotFoundError before
 * it uses the reason it is given. No state is kept between calls, so their order is free.
 */
#include "account/account_texts.h"

#include <algorithm>
#include <chrono>

#include <QStringList>

#include "base/exact_number.h"
#include "l10n/localized_messages.h"
#include "shell/http_client.h"
#include "shell/text_error.h"

namespace corvanta::account {

namespace {

using base::Wide;

constexpr std::int64_t bytesPerGb = std::int64_t(1) << 30;

// The first and last whole character of text (a surrogate pair as one).
QString firstCharacter(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A QString counts UTF-16 units, so a character outside the BMP takes two. Half a pair on its
    // own counts as one character.
    const int n = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    return text.left(n);
}

QString lastCharacter(const QString& text)
{
    if (text.isEmpty())
        return {};
    const qsizetype size = text.size();
    const int n = size > 1 && text[size - 1].isLowSurrogate() && text[size - 2].isHighSurrogate() ? 2 : 1;
    return text.right(n);
}

}  // namespace

QString formatTrafficGb(std::int64_t bytes)
{
    // 1610612736 * 100 / 2^30 gives 150 hundredths, shown as "1.50 GB". The product is formed in
    // Wide, as 64 bits would overflow above roughly 9.2e16 bytes.
    return base::hundredthsText(base::roundHalfAway(Wide(bytes) * 100, bytesPerGb)) + QStringLiteral(" GB");
}

QString maskEmail(const QString& email)
{
    if (email.isEmpty())
        return {};
    const QStringList parts = email.split(QLatin1Char('@'));
    // "a@b@c" splits into three parts and "abc" into one; both come back as they are.
    if (parts.size() != 2)
        return email;
    const QString first = firstCharacter(parts[0]);
    const QStringList labels = parts[1].split(QLatin1Char('.'));
    QString last;
    QString rest;
    if (labels.size() > 1) {
        last = lastCharacter(labels[0]);
        rest = QLatin1Char('.') + labels.mid(1).join(QLatin1Char('.'));
    }
    return first + QStringLiteral("****") + last + rest;
}

QDateTime localExpiryTime(std::int64_t expiredAt)
{
    // The bounds are taken in local time, so the clamped date stays within the years 1 and 9999 in
    // the user's own zone.
    const std::int64_t lo = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    const std::int64_t hi = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::LocalTime).toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(std::clamp(expiredAt, lo, hi), Qt::LocalTime);
}

QString expiryDateText(std::int64_t expiredAt)
{
    const QDate date = localExpiryTime(expiredAt).date();
    // Only month and day are padded: the lowest possible date reads "1-01-01".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString formatExpiryDate(std::optional<std::int64_t> expiredAt, base::TimePoint now)
{
    // Tested first, because the lines below dereference the value.
    if (!expiredAt)
        return l10n::LocalizedMessages().noExpired();
    if (isExpiredAt(*expiredAt, now))
        return l10n::LocalizedMessages().expired();
    return expiryDateText(*expiredAt);
}

QString formatChatExpiryDate(std::optional<std::int64_t> expiredAt, base::TimePoint now)
{
    if (!expiredAt)
        return l10n::LocalizedMessages().noExpired();
    if (isExpiredAt(*expiredAt, now))
        return l10n::LocalizedMessages().expired() + QLatin1Char('!');
    return expiryDateText(*expiredAt);
}

QString formatSessionExpiryDate(std::optional<std::int64_t> expiredAt)
{
    if (!expiredAt)
        return l10n::LocalizedMessages().noExpired();
    return expiryDateText(*expiredAt);
}

bool isTrafficMostlyUsed(const SubscribeInfo& subscription)
{
    // used / total >= 0.8, by cross-multiplication.
    const Wide used = Wide(subscription.u) + Wide(subscription.d);
    // With u 50, d 30 and a quota of 100, 80 * 5 = 400 reaches 100 * 4 = 400 and counts; 79 gives
    // 395 and does not. Without the test for a quota above 0, an unused quota of 0 would count as
    // well, since 0 >= 0. Wide keeps the sum and products from overflowing.
    return subscription.transferEnable > 0 && used * 5 >= Wide(subscription.transferEnable) * 4;
}

bool canOfferTrafficReset(const PurchasePlan& plan, const SubscribeInfo* subscription, base::TimePoint now)
{
    // The order of the tests matters: the pointer and the expiry are checked before the later
    // terms dereference them. A subscription without an expiry gets no offer.
    return subscription && plan.resetPrice && subscription->plan.id == plan.id && subscription->expiredAt
        && plan.renew == 1 && !isExpiredAt(*subscription->expiredAt, now) && isTrafficMostlyUsed(*subscription);
}

bool isResetPackageOffered(const SubscribeInfo* subscription, base::TimePoint now)
{
    // No PurchasePlan is at hand here, so price and renewal are not checked, unlike in
    // canOfferTrafficReset.
    return subscription && subscription->plan.id != 0 && subscription->expiredAt
        && !isExpiredAt(*subscription->expiredAt, now) && isTrafficMostlyUsed(*subscription);
}

bool isPlanNotFoundError(std::exception_ptr error)
{
    static const QString notFound = QStringLiteral("订阅计划不存在");
    // Rethrowing a null exception_ptr is undefined, so it is answered here.
    if (!error)
        return false;
    try {
        // The first handler that fits wins, so the specific types stand before std::exception. For
        // an HttpError its own text is searched before the panel's "message".
        std::rethrow_exception(error);
    } catch (const shell::HttpError& e) {
        if (e.message().contains(notFound))
            return true;
        const auto& response = e.response();
        if (!response || !response->data || !response->data->is_object())
            return false;
        const auto message = response->data->find("message");
        return message != response->data->end() && message->is_string()
            && QString::fromStdString(message->get<std::string>()).contains(notFound);
    } catch (const shell::TextError& e) {
        return e.text().contains(notFound);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()).contains(notFound);
    } catch (...) {
        return false;
    }
}

// error must hold an exception, since it is rethrown to find out its kind.
QString planFailureReason(std::exception_ptr error, const QString& text)
{
    static const QString signedOut = QStringLiteral("未登录");
    const l10n::LocalizedMessages m;
    std::optional<shell::HttpErrorKind> kind;
    QString replyMessage;
    try {
        std::rethrow_exception(error);
    } catch (const shell::HttpError& e) {
        kind = e.kind();
        const auto& response = e.response();
        if (response && response->data && response->data->is_object()) {
            const auto it = response->data->find("message");
            if (it != response->data->end() && it->is_string())
                replyMessage = QString::fromStdString(it->get<std::string>());
        }
    } catch (...) {
    }
    // kind stays empty for a failure that is no HttpError. An empty optional equals none of these
    // values, so such a failure is judged by its text below.
    if (kind == shell::HttpErrorKind::connectionTimeout || kind == shell::HttpErrorKind::sendTimeout
        || kind == shell::HttpErrorKind::receiveTimeout)
        return m.networkConnectionTimeout();
    if (kind == shell::HttpErrorKind::connectionError)
        return m.networkConnectionFailed();
    // remove changes the string it is called on and takes out every occurrence, so it works on a
    // copy.
    const QString reason = QString(text).remove(QStringLiteral("Exception: "));
    if (reason.contains(signedOut) || replyMessage.contains(signedOut))
        return m.loginStatusExpired();
    return reason;
}

PlanFailureSnack planFailureSnack(std::exception_ptr error, const QString& reason)
{
    const l10n::LocalizedMessages m;
    // A missing plan outranks the reason, which is then dropped.
    if (isPlanNotFoundError(error))
        return {m.planNotExistRedirectToPlans(), true};
    return {m.gettingPlanInfoFailed() + QStringLiteral(": ") + reason, false};
}

}  // namespace corvanta::account
