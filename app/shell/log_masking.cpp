/*
 * Stars out parts of a log line in three passes, each working on the text the previous one left:
 * domains after a [DNS] tag, then dotted IPv4 addresses, then bracketed IPv6 addresses. A matched
 * domain is hidden only when its label shapes, top-level domain and length add up to enough
 * points; exempt names skip the scoring. Private IPv4 addresses stay readable. Text that no
 * pattern matches comes back unchanged.
 */
#include "shell/log_masking.h"

#include <array>

#include <QRegularExpression>
#include <QStringList>

namespace corvanta::shell {

namespace {

// Registrable domains of large public services, then local names.
constexpr std::array<const char*, 27> exemptDomains{
    "google.com",    "youtube.com",       "bing.com",     "cloudflare.com", "akamaihd.net", "cloudfront.net",
    "quad9.net",     "opendns.com",       "github.com",   "gitlab.com",     "apple.com",    "icloud.com",
    "microsoft.com", "windowsupdate.com", "amazon.com",   "paypal.com",     "alipay.com",   "taobao.com",
    "facebook.com",  "twitter.com",       "instagram.com", "netflix.com",   "spotify.com",  "twitch.tv",
    "dns",           "localhost",         "local",
};

// An ending listed here adds 3 points, or 1 if commonTlds lists it too. The common ones must stay
// in both lists, because commonTlds is consulted only after a hit here.
constexpr std::array<const char*, 16> scoredTlds{
    "top", "xyz", "site", "online", "tech", "club", "icu", "tk",
    "ml",  "ga",  "cf",   "gq",     "com",  "net",  "org", "info",
};

constexpr std::array<const char*, 4> commonTlds{"com", "net", "org", "info"};

template <std::size_t N>
bool inList(const std::array<const char*, N>& list, const QString& value)
{
    for (const char* entry : list) {
        if (value == QLatin1String(entry))
            return true;
    }
    return false;
}

bool isExempt(const QString& lower)
{
    for (const char* entry : exemptDomains) {
        const QLatin1String e(entry);
        if (lower == e || lower.endsWith(QLatin1Char('.') + QString(e)))
            return true;
    }
    return false;
}

// Capture 1 is the whole name of two or more labels. The nested groups take higher numbers, so
// this must stay the first group in each pattern.
const QString domainGroup = QStringLiteral(
    R"(([a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?(\.[a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?)+))");

const QList<QRegularExpression>& domainPatterns()
{
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+resolve\s+)") + domainGroup),
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+)") + domainGroup + QStringLiteral(R"(\s+-->)")),
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+cache\s+hit\s+)") + domainGroup),
        QRegularExpression(QStringLiteral(R"(\[DNS\]\s+resolve\s+)") + domainGroup + QStringLiteral(R"(\s+error)")),
    };
    return patterns;
}

bool hasDigit(const QString& s)
{
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return s.contains(digit);
}

bool hasLetter(const QString& s)
{
    static const QRegularExpression letter(QStringLiteral("[a-zA-Z]"));
    return s.contains(letter);
}

// Replaces every match of pattern by what replace() makes of it.
template <typename Replace>
QString replaceMatches(const QString& text, const QRegularExpression& pattern, Replace replace)
{
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Offsets refer to text, not to out, so replacements of another length do not shift them
        // and are not matched again.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replace(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The tests are independent and add up: a1b2c3d4e5 gets 4 for mixing digits and letters and 1 for
// its length of 10, so 5; 12341234 gets 1 each for its length, for being all digits and for
// repeating 1234, so 3.
int labelScore(const QString& label)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    static const QRegularExpression repeated(QStringLiteral("(.{2,})\\1"));
    const bool digit = hasDigit(label);
    const bool letter = hasLetter(label);
    const auto length = label.size();
    int score = 0;
    if (digit && letter)
        score += 4;
    if (label.contains(QLatin1Char('-')))
        score += 2;
    if (length >= 8 && length <= 20 && digit)
        score += 1;
    if (length >= 4 && digits.match(label).hasMatch())
        score += 1;
    if (length >= 6 && digit && repeated.match(label).hasMatch())
        score += 1;
    return score;
}

}  // namespace

bool shouldMaskDomain(const QString& domain)
{
    if (domain.size() < 4 || domain.size() > 63)
        return false;
    const QString lower = domain.toLower();
    const QStringList labels = lower.split(QLatin1Char('.'));
    if (labels.size() < 2 || isExempt(lower))
        return false;

    const QStringList names = labels.mid(0, labels.size() - 1);
    const QString& tld = labels.last();
    int score = 0;
    bool mixedLabel = false;
    for (const QString& label : names) {
        if (label.size() >= 2)
            score += labelScore(label);
        if (hasDigit(label) && hasLetter(label))
            mixedLabel = true;
    }
    // Two or more names mean there is a subdomain: cdn1.example.com earns 1 here for its 16
    // characters and 1 below for cdn1.
    if (names.size() >= 2 && lower.size() > 15)
        score += 1;
    if (names.size() >= 2 && mixedLabel)
        score += 1;
    if (inList(scoredTlds, tld))
        score += inList(commonTlds, tld) ? 1 : 3;
    if (lower.size() > 20)
        score += 1;
    return score >= 4;
}

bool isPrivateIpv4(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    bool firstOk = false;
    bool secondOk = false;
    const int first = parts[0].toInt(&firstOk);
    const int second = parts[1].toInt(&secondOk);
    if (!firstOk || !secondOk)
        return false;
    return first == 127 || first == 10 || (first == 172 && second >= 16 && second <= 31)
        || (first == 192 && second == 168);
}

QString maskIpv4(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QStringLiteral("***.***.***.***");
    return parts[0] + QStringLiteral(".***.***.*") + parts[3].right(1);
}

QString maskIpv6(const QString& inner)
{
    const QStringList parts = inner.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return QStringLiteral("****:****:****:****");
    return parts[0] + QStringLiteral(":****:****:****");
}

QString maskCoreLogLine(const QString& text)
{
    QString out = text;
    for (const QRegularExpression& pattern : domainPatterns()) {
        out = replaceMatches(out, pattern, [](const QRegularExpressionMatch& m) {
            QString whole = m.captured(0);
            const QString domain = m.captured(1);
            if (domain.isEmpty() || !shouldMaskDomain(domain))
                return whole;
            // The domain holds a dot and the fixed text before it does not, so indexOf finds the
            // captured name itself. The stars no longer fit domainGroup, so a later pattern cannot
            // match the name again.
            return whole.replace(whole.indexOf(domain), domain.size(), QStringLiteral("****"));
        });
    }
    static const QRegularExpression ipv4(QStringLiteral(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)"));
    out = replaceMatches(out, ipv4, [](const QRegularExpressionMatch& m) {
        const QString a = m.captured(0);
        return isPrivateIpv4(a) ? a : maskIpv4(a);
    });
    static const QRegularExpression ipv6(QStringLiteral(R"(\[([0-9a-fA-F:]+)\])"));
    out = replaceMatches(out, ipv6, [](const QRegularExpressionMatch& m) {
        const QString inner = m.captured(1);
        if (inner.isEmpty() || !inner.contains(QLatin1Char(':')))
            return m.captured(0);
        return QStringLiteral("[") + maskIpv6(inner) + QStringLiteral("]");
    });
    return out;
}

}  // namespace corvanta::shell
