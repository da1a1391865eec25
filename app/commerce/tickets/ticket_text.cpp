/*
 * Turns a ticket's level, status and times into display text and throttles ticket actions. The
 * names are looked up at each call, so text already stored must be built again after a language
 * change.
 */
#include "commerce/tickets/ticket_text.h"

#include <QDateTime>
#include <QLocale>

#include "commerce/panel_time.h"
#include "l10n/localized_messages.h"

namespace corvanta::commerce {

namespace {
const QString timePattern = QStringLiteral("yyyy-MM-dd HH:mm");
}

QString ticketLevelName(const account::Ticket& ticket)
{
    const l10n::LocalizedMessages m;
    // A level outside 0 to 2 reads as unknown instead of failing.
    switch (ticket.level) {
    case 0:
        return m.low();
    case 1:
        return m.medium();
    case 2:
        return m.high();
    default:
        return m.unknown();
    }
}

QString ticketStatusName(const account::Ticket& ticket)
{
    const l10n::LocalizedMessages m;
    switch (ticket.status) {
    case 0:
        return m.ticketStatusPending();
    case 1:
        return m.ticketStatusClosed();
    case 2:
        return m.ticketStatusProcessed();
    default:
        return m.unknown();
    }
}

QString priorityText(const account::Ticket& ticket)
{
    return l10n::LocalizedMessages().priority() + QLatin1Char(':') + ticketLevelName(ticket);
}

QString formatTicketListTime(std::int64_t seconds)
{
    return QLocale().toString(panelDateTime(seconds), timePattern);
}

QString formatTicketTime(std::int64_t seconds)
{
    // Zero and negative values count as no time and are caught before the conversion.
    if (seconds <= 0)
        return l10n::LocalizedMessages().unknownTime();
    const QDateTime at = panelDateTime(seconds);
    if (!at.isValid())
        return l10n::LocalizedMessages().timeError();
    return QLocale().toString(at, timePattern);
}

bool canRunTicketAction(std::optional<base::TimePoint>& lastTicketActionTime)
{
    const base::TimePoint now = base::scheduler().now();
    // A refusal leaves the stored time alone, so repeated presses do not prolong the wait. With 2
    // seconds, a run at 10.0 refuses 11.5 and allows 12.0. A clock set back also allows the
    // action.
    if (lastTicketActionTime && now >= *lastTicketActionTime && now - *lastTicketActionTime < ticketActionInterval)
        return false;
    lastTicketActionTime = now;
    return true;
}

}  // namespace corvanta::commerce
