#pragma once
// The small rules both ticket pages share: the level and status names, the
// two time formats, the open and new-reply tests and the action throttle.
//
//   QString strip = priorityText(ticket);        // "Priority:High"
//   if (!canRunTicketAction(fields.lastTicketActionTime)) return;

#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>

#include "account/records/support_records.h"
#include "base/scheduler.h"

namespace corvanta::commerce {

// Between two accepted ticket actions of one page.
inline constexpr std::chrono::seconds ticketActionInterval{2};

QString ticketLevelName(const account::Ticket& ticket);
QString ticketStatusName(const account::Ticket& ticket);
// "Priority", ":" and the level name, without spaces.
QString priorityText(const account::Ticket& ticket);

inline bool isTicketOpen(const account::Ticket& ticket)
{
    return ticket.status == 0;
}
inline bool hasTicketReply(const account::Ticket& ticket)
{
    return ticket.status == 0 && ticket.replyStatus == 1;
}

// The list's time: local "yyyy-MM-dd HH:mm" of any value (0 is 1970-01-01).
QString formatTicketListTime(std::int64_t seconds);
// The detail's time: "Unknown time" for 0 and below, "Time error" when the
// value cannot be shown as a date.
QString formatTicketTime(std::int64_t seconds);

// Refuses an action less than 2 s after the last accepted one; otherwise
// records now and accepts. A last action in the future (the clock was set
// back) accepts.
bool canRunTicketAction(std::optional<base::TimePoint>& lastTicketActionTime);

}  // namespace corvanta::commerce
