#pragma once
// What the chat pages share that needs no web view: the load states with
// their text forms and the account values sent to the chat services, in
// integer arithmetic.
//
//   chatLoadingStateText(ChatLoadingState::error);   // "ChatLoadingState.error"
//   chatUsagePercentText(info);                      // "37.50%", "0.00%" at quota 0

#include <cstdint>

#include <QString>

#include "account/records/account_records.h"

namespace corvanta::commerce {

// The Crisp web view's states, in this order.
enum class ChatLoadingState { initial, loading, loaded, error };
// The Salesmartly page's states, in this order.
enum class LoadingState { initial, loading, loaded, error };

QString chatLoadingStateText(ChatLoadingState state);
QString loadingStateText(LoadingState state);

// The most reloads of a chat page before its error view keeps no button.
inline constexpr int maxChatReloadAttempts = 3;

// formatMoney of cents ("¥12.34").
QString chatMoneyText(std::int64_t cents);
// formatTrafficGb of u + d.
QString chatUsedTrafficText(const account::SubscribeInfo& info);
// formatTrafficGb of transferEnable - (u + d); negative past the quota.
QString chatRemainingTrafficText(const account::SubscribeInfo& info);
// (u + d) / transferEnable x 100, two decimals (halves away), "%"; "0.00%"
// at a quota of 0.
QString chatUsagePercentText(const account::SubscribeInfo& info);
// "macOS".
QString chatPlatformText();

}  // namespace corvanta::commerce
