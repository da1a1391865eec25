// The invitation page's pure parts: typed amounts to cents, the throttle,
// the registration link and the saved image's name.

#include <ctime>

#include <QtGlobal>
#include <gtest/gtest.h>

#include "commerce/invite/invite_amount.h"
#include "commerce/invite/invite_link.h"
#include "commerce/invite/invite_page_state.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;

// Checks the page's pure functions from tables, with no page, panel or running clock. A typed
// amount is parsed to cents and, separately, judged against a balance; the two can differ, because
// the judgement uses the exact value and the cents are rounded. The throttle takes its times as
// arguments, so its edges can be hit exactly. Link, file name and time text are compared as whole
// strings. Only the time test touches shared state, the process's TZ, and it restores it.
TEST(InviteAmount, CentsAndTransferChecks)
{
    // A missing cents value has two causes that check tells apart: text that is no plain number
    // gives pleaseInputAmount, while a number too large for 64 bits gives moreThanBalance.
    struct Case {
        const char* text;
        std::optional<std::int64_t> cents;  // parseAmountToCents
        AmountCheck check;                  // against 1000 cents
    };
    const auto please = AmountCheck::pleaseInputAmount;
    const auto more = AmountCheck::moreThanBalance;
    const auto ok = AmountCheck::ok;
    // Halves round away from zero, so 12.345 is 1234.5 cents and becomes 1235. The balance is
    // compared before rounding: 10.001 is 1000.1 cents, which rounds to 1000 but is still more
    // than 1000. An amount that rounds to 0 counts as no amount.
    const Case cases[] = {
        {"12.345", 1235, more},
        {"0.005", 1, ok},
        {"1e2", 10000, more},
        {"1.005", 101, ok},  // a double product gives 100
        {" 5 ", 500, ok},
        {".5", 50, ok},
        {"5.", 500, ok},
        {"+2.5E-1", 25, ok},
        {"10", 1000, ok},
        {"10.00000", 1000, ok},
        {"10.01", 1001, more},
        {"10.001", 1000, more},  // rounds to the balance, yet lies above it
        {"0.00999999", 1, ok},
        {"0", 0, please},
        {"-1", -100, please},
        {"-0.004", 0, please},
        {"0.004", 0, please},  // 0 cents are never sent
        {"4e-3", 0, please},
        {"", std::nullopt, please},
        {"   ", std::nullopt, please},
        {"abc", std::nullopt, please},
        {"1,5", std::nullopt, please},
        {"NaN", std::nullopt, please},
        {"Infinity", std::nullopt, please},
        {"0x10", std::nullopt, please},
        {"1e", std::nullopt, please},
        {".", std::nullopt, please},
        {"1..2", std::nullopt, please},
        {"1e400", std::nullopt, more},
        {"1e99999999999999999999", std::nullopt, more},
        {"1e-99999999999999999999", 0, please},
        {"92233720368547758.07", 9223372036854775807, more},
        {"92233720368547758.08", std::nullopt, more},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(parseAmountToCents(text), c.cents) << c.text;
        const TransferAmount t = checkTransferAmount(text, 1000);
        EXPECT_EQ(t.check, c.check) << c.text;
        // The cents are compared only for an accepted amount; for the other results the test
        // leaves them open.
        if (c.check == ok) {
            EXPECT_EQ(t.cents, *c.cents) << c.text;
        }
    }
    // The largest balance: equal passes, a fraction above does not.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(checkTransferAmount(u"92233720368547758.07", max), (TransferAmount{ok, max}));
    // The excess is a hundred-thousandth of a cent. Doubles of this size lie 16 apart, so only an
    // exact comparison can see it.
    EXPECT_EQ(checkTransferAmount(u"92233720368547758.0700001", max).check, more);
    EXPECT_EQ(checkTransferAmount(u"0.01", 0).check, more);
}

TEST(InviteThrottle, WindowAndAClockSetBack)
{
    // An arbitrary start; only the distances from it matter.
    const base::TimePoint t0(std::chrono::seconds(1'000'000));
    EXPECT_FALSE(throttleRefuses(std::nullopt, t0, 3s));
    EXPECT_TRUE(throttleRefuses(t0, t0 + 2900ms, 3s));
    // The window is open at its end: a start is refused while less than 3 s have passed and
    // accepted at exactly 3 s.
    EXPECT_FALSE(throttleRefuses(t0, t0 + 3s, 3s));
    // Refusing here would lock creation until a clock that was set back had caught up again.
    EXPECT_FALSE(throttleRefuses(t0, t0 - 1s, 3s)) << "a last start in the future accepts";
}

TEST(InviteLink, Rules)
{
    // A configured link wins over the base and gets the code appended as it stands. Otherwise the
    // link is built from the base, whose path is dropped if it has a scheme. With neither, the
    // code alone remains.
    const struct {
        const char* name;
        QString inviteLink;
        std::optional<QString> base;
        QString expected;
    } cases[] = {
        {"configured with its query part", QStringLiteral("https://x.test/#/register?code="), QStringLiteral("https://h/api/v1"),
         QStringLiteral("https://x.test/#/register?code=XY9")},
        {"configured without it, run together", QStringLiteral("https://x.test/invite/"), std::nullopt,
         QStringLiteral("https://x.test/invite/XY9")},
        {"from the base, port kept", QString(), QStringLiteral("https://h:8443/api/v1"),
         QStringLiteral("https://h:8443/#/register?code=XY9")},
        {"from the base, no port", QString(), QStringLiteral("http://panel.test/api/v1"),
         QStringLiteral("http://panel.test/#/register?code=XY9")},
        {"base without a scheme keeps its path", QString(), QStringLiteral("h/api/v1"),
         QStringLiteral("h/api/v1/#/register?code=XY9")},
        {"empty base", QString(), QString(), QStringLiteral("XY9")},
        {"nothing at all", QString(), std::nullopt, QStringLiteral("XY9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildInviteLink(QStringLiteral("XY9"), c.inviteLink, c.base), c.expected) << c.name;
}

TEST(InviteLink, ImageFileNames)
{
    EXPECT_EQ(inviteImageFileName(QStringLiteral("XY9")), QStringLiteral("invite_code_XY9.png"));
    // Each dot and slash becomes an underscore, six here after the separating one, so a code
    // cannot lead out of the chosen folder.
    EXPECT_EQ(inviteImageFileName(QStringLiteral("../../x")), QStringLiteral("invite_code_______x.png"));
    // ASCII letters, - and _ stay; the space, the slash and é become one underscore each.
    EXPECT_EQ(inviteImageFileName(QStringLiteral("a-b_c d/é")), QStringLiteral("invite_code_a-b_c_d__.png"));
    EXPECT_EQ(inviteImageFileName(QString()), QStringLiteral("invite_code.png"));
    // The code part is cut to 64 characters, so 100 come down to 64.
    EXPECT_EQ(inviteImageFileName(QString(100, QLatin1Char('A'))),
              QStringLiteral("invite_code_") + QString(64, QLatin1Char('A')) + QStringLiteral(".png"));
}

TEST(InviteLink, UnixTimeIsLocal)
{
    // One instant on both sides of UTC: 22:13 is 07:13 the next day in Tokyo (+9) and 17:13 in New
    // York (-5). Kolkata's +5:30 would expose whole-hour arithmetic.
    const struct {
        const char* zone;
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {"UTC", 1'700'000'000, "2023-11-14 22:13"},
        {"UTC", 1'700'000'039, "2023-11-14 22:13"},  // 22:13:59: the seconds are dropped, not rounded
        {"Asia/Tokyo", 1'700'000'000, "2023-11-15 07:13"},
        {"America/New_York", 1'700'000'000, "2023-11-14 17:13"},
        {"Asia/Kolkata", 1'700'000'000, "2023-11-15 03:43"},
    };
    const QByteArray saved = qgetenv("TZ");
    for (const auto& c : cases) {
        qputenv("TZ", c.zone);
        // Makes the C library read the changed TZ; without it the previous case's zone could stay
        // in force.
        tzset();
        EXPECT_EQ(formatUnixTime(c.seconds), QString::fromLatin1(c.text)) << c.zone << " " << c.seconds;
    }
    // A null value means TZ was not set at all, which differs from set but empty, so it is removed
    // again.
    saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", saved);
    tzset();
}

}  // namespace
}  // namespace corvanta::commerce
