#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/log_masking.h"

using namespace corvanta::shell;

TEST(MaskCoreLogLine, DnsDomainsAreScored)
{
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        // letters with digits +4, length 8-20 with a digit +1, uncommon tld +3
        {"[DNS] resolve a1b2c3d4e5.xyz", "[DNS] resolve ****"},
        {"[DNS] a1b2c3d4e5.xyz --> 1.2.3.4", "[DNS] **** --> 1.***.***.*4"},
        {"[DNS] cache hit a1b2c3d4e5.xyz", "[DNS] cache hit ****"},
        {"[DNS] resolve x9y8z7w6v5.top error", "[DNS] resolve **** error"},
        // three labels, letters only, at most 15 characters, "com": score 1
        {"[DNS] resolve mail.shop.com", "[DNS] resolve mail.shop.com"},
        // subdomains of exempt entries stay, whatever their score
        {"[DNS] resolve a1b2c3d4e5.cdn.google.com", "[DNS] resolve a1b2c3d4e5.cdn.google.com"},
        {"[DNS] resolve a1b2c3d4e5.local", "[DNS] resolve a1b2c3d4e5.local"},
        // outside a DNS line a domain is never touched
        {"dial a1b2c3d4e5.xyz:443", "dial a1b2c3d4e5.xyz:443"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskCoreLogLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.shown)) << c.line;
}

TEST(ShouldMaskDomain, ScoreTable)
{
    struct Case {
        const char* domain;
        bool masked;
    };
    const Case cases[] = {
        {"a.b", false},                        // too short
        {"localhost", false},                  // one label
        {"ab-cd.net", false},                  // hyphen +2, common tld +1
        {"ab-cd.xyz", true},                   // hyphen +2, uncommon +3
        {"12345.com", false},                  // digits only +1, common +1
        {"ab12ab12.example", true},            // mixed +4, length 8 +1, repeat +1
        {"a1.b.example", true},                // mixed +4, mixed label across names +1
        {"plainname.example", false},          // letters only, unscored tld
        {"verylongdomainnamehere.com", false}, // longer than 20 +1, common +1
        {"DNS", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldMaskDomain(QString::fromUtf8(c.domain)), c.masked) << c.domain;
}

TEST(MaskCoreLogLine, AddressesPrivateKeptPublicStarred)
{
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"from 203.0.113.77", "from 203.***.***.*7"},
        {"192.168.1.10 172.20.0.5 10.0.0.1 127.0.0.1", "192.168.1.10 172.20.0.5 10.0.0.1 127.0.0.1"},
        {"172.32.0.1", "172.***.***.*1"},
        {"999.1.1.1", "999.***.***.*1"},
        {"to [2001:db8::1]:443", "to [2001:****:****:****]:443"},
        {"bare 2001:db8::1 stays", "bare 2001:db8::1 stays"},
        {"[abcdef] stays", "[abcdef] stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskCoreLogLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.shown)) << c.line;
}

TEST(MaskParts, MalformedInputNeverThrows)
{
    EXPECT_FALSE(isPrivateIpv4(QStringLiteral("10.x.1.1")));
    EXPECT_FALSE(isPrivateIpv4(QStringLiteral("10.0.1")));
    EXPECT_EQ(maskIpv4(QStringLiteral("1.2.3")), QStringLiteral("***.***.***.***"));
    EXPECT_EQ(maskIpv6(QStringLiteral("abcd")), QStringLiteral("****:****:****:****"));
    EXPECT_EQ(maskCoreLogLine(QString()), QString());
}

TEST(MaskLogText, AddressesWithASchemeAreHiddenInAnyCase)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"get https://panel.example/api/v1/user?token=abc ok", "get **** ok"},
        {"get HTTP://PANEL.EXAMPLE/SUB?TOKEN=ABC", "get ****"},
        // without a scheme the text is no address the logger can tell
        {"host panel.example/sub", "host panel.example/sub"},
        {"(see https://a.example/x)", "(see ****)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvanta::base::maskLogText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
