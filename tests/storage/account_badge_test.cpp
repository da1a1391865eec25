// The account centre's badges: equal writes stay silent, the ticket list
// sets the dot and the count together.

#include <vector>

#include <gtest/gtest.h>

#include "account/records/support_records.h"
#include "storage/account_state.h"

using namespace corvanta;
using namespace corvanta::storage;

namespace {

// Sets only the two fields that the cases vary. In the table below status 0 counts as pending, 1
// as closed and 2 as processed.
account::Ticket ticket(std::int64_t status, std::int64_t replyStatus)
{
    account::Ticket t;
    t.status = status;
    t.replyStatus = replyStatus;
    return t;
}

}  // namespace

TEST(AccountBadge, EqualWritesNotifyNobody)
{
    base::rx::Container c;
    EXPECT_EQ(c.read(accountBadgeState), (AccountBadge {-1, -1, false}));
    std::vector<AccountBadge> told;
    auto sub = c.listen(accountBadgeState, [&](const AccountBadge& b) { told.push_back(b); });
    auto& badges = c.notifier(accountBadgeState);
    // These four writes repeat the starting value {-1, -1, false}, so the listener must hear
    // nothing.
    badges.setOrderCount(-1);
    badges.setTicketCount(-1);
    badges.setHasTicketReply(false);
    badges.resetBadges();
    EXPECT_TRUE(told.empty());

    badges.setOrderCount(3);
    badges.setOrderCount(3);
    badges.setTicketCount(2);
    badges.setHasTicketReply(true);
    badges.setHasTicketReply(true);
    // Five writes, but only the first 3, the 2 and the first true changed something.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told.back(), (AccountBadge {3, 2, true}));

    badges.resetBadges();
    badges.resetBadges();
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told.back(), AccountBadge {});
}

// Only pending tickets matter: they make up the count, and the dot needs a reply on one of them.
// In the mixed case the closed and processed tickets drop out, including a replied one, which
// leaves 2 and true.
TEST(AccountBadge, UpdateFromTickets)
{
    const struct {
        const char* name;
        std::vector<account::Ticket> tickets;
        std::int64_t count;
        bool reply;
    } cases[] = {
        {"empty list", {}, 0, false},
        {"pending, no reply", {ticket(0, 0), ticket(0, 0)}, 2, false},
        {"pending with a reply", {ticket(0, 0), ticket(0, 1)}, 2, true},
        {"replies on closed and processed only", {ticket(1, 1), ticket(2, 1)}, 0, false},
        {"all closed", {ticket(1, 0), ticket(1, 0)}, 0, false},
        {"mixed", {ticket(2, 1), ticket(0, 1), ticket(1, 0), ticket(0, 0)}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::rx::Container container;
        auto& badges = container.notifier(accountBadgeState);
        badges.setOrderCount(5);
        badges.setHasTicketReply(!c.reply);  // the list decides the dot either way
        int told = 0;
        // Subscribed after the setup writes, so told counts the update alone. Both the count and
        // the dot change here, and a single notification shows they were written as one value.
        auto sub = container.listen(accountBadgeState, [&](const AccountBadge&) { ++told; });
        badges.updateFromTickets(c.tickets);
        EXPECT_EQ(container.read(accountBadgeState), (AccountBadge {5, c.count, c.reply}));
        EXPECT_EQ(told, 1);  // one change, one notification
        badges.updateFromTickets(c.tickets);
        EXPECT_EQ(told, 1);
    }
}
