/*
 * Turns load states and account records into the texts the chat pages use, and defines their
 * logging category. Traffic sums stay in 128 bits until the last step, where they are clamped or
 * rounded to 64 bits for formatting.
 */
#include "commerce/chat/chat_states.h"

#include "account/account_texts.h"
#include "base/exact_number.h"
#include "commerce/chat/chat_log.h"
#include "commerce/money.h"

namespace corvanta::commerce {

Q_LOGGING_CATEGORY(chatLog, "corvanta.chat")

namespace {

// Indexed by the enum's value without a range check: both state enums must keep exactly these four
// values in this order.
QString stateName(int index)
{
    static const char* const names[] = {"initial", "loading", "loaded", "error"};
    return QString::fromLatin1(names[index]);
}

// u + d in 128 bits: no overflow.
base::Wide usedBytes(const account::SubscribeInfo& info)
{
    // Each operand is widened before the addition; widening the sum would come too late.
    return base::Wide(info.u) + base::Wide(info.d);
}

}  // namespace

QString chatLoadingStateText(ChatLoadingState state)
{
    return QStringLiteral("ChatLoadingState.") + stateName(int(state));
}

QString loadingStateText(LoadingState state)
{
    return QStringLiteral("LoadingState.") + stateName(int(state));
}

QString chatMoneyText(std::int64_t cents)
{
    return formatMoney(cents);
}

QString chatUsedTrafficText(const account::SubscribeInfo& info)
{
    return account::formatTrafficGb(base::clampToInt64(usedBytes(info)));
}

QString chatRemainingTrafficText(const account::SubscribeInfo& info)
{
    return account::formatTrafficGb(base::clampToInt64(base::Wide(info.transferEnable) - usedBytes(info)));
}

QString chatUsagePercentText(const account::SubscribeInfo& info)
{
    // Guards the division below.
    if (info.transferEnable == 0)
        return QStringLiteral("0.00%");
    // Hundredths of a percent: used x 10000 / quota.
    const std::int64_t hundredths = base::roundHalfAway(usedBytes(info) * 10000, base::Wide(info.transferEnable));
    // With 3 bytes used of 8, 30000 / 8 = 3750 gives "37.50%". Use past the quota goes above 100:
    // 3 of 2 gives "150.00%".
    return base::hundredthsText(hundredths) + QLatin1Char('%');
}

QString chatPlatformText()
{
    return QStringLiteral("macOS");
}

}  // namespace corvanta::commerce
