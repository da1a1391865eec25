/*
 * Turns a subscription's usage header into numbers and keeps profile labels unique when a profile
 * is stored. withProfile works on a copy of the list and asks uniqueProfileLabel for a label,
 * which steps through nextCopyLabel until no other id holds the candidate. The functions share no
 * state and leave their arguments unchanged.
 */
#include "core/profile.h"

#include <algorithm>

#include <QStringList>

namespace corvanta::core {

SubscriptionInfo parseSubscriptionUserInfo(const std::optional<QString>& value)
{
    SubscriptionInfo info;
    if (!value)
        return info;
    for (const QString& rawPiece : value->split(QLatin1Char(';'))) {
        const QStringList parts = rawPiece.trimmed().split(QLatin1Char('='));
        // Servers often end the header with ";": that empty piece is no error.
        if (parts.size() < 2)
            continue;
        const QString& key = parts[0];
        bool ok = false;
        const std::int64_t number = parts[1].trimmed().toLongLong(&ok, 10);
        // Text that does not parse, overflow included, counts as 0: "total=abc" sets total to 0,
        // replacing what an earlier piece gave.
        const std::int64_t figure = ok ? number : 0;
        if (key == QLatin1String("upload"))
            info.upload = figure;
        else if (key == QLatin1String("download"))
            info.download = figure;
        else if (key == QLatin1String("total"))
            info.total = figure;
        else if (key == QLatin1String("expire"))
            info.expire = figure;
    }
    return info;
}

namespace {
// Narrower than QChar::isDigit, which accepts digits of other scripts; incrementDecimal compares
// with '9' and adds one to the code unit.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Decimal text plus one, without a width limit; leading zeros dropped as a
// number would drop them.
QString incrementDecimal(const QString& digits)
{
    QString out = digits;
    qsizetype i = out.size() - 1;
    for (; i >= 0; --i) {
        if (out[i] != QLatin1Char('9')) {
            out[i] = QChar(out[i].unicode() + 1);
            break;
        }
        out[i] = QLatin1Char('0');
    }
    // The carry ran off the front: "99" is "00" by now and becomes "100".
    if (i < 0)
        out.prepend(QLatin1Char('1'));
    qsizetype zeros = 0;
    while (zeros < out.size() - 1 && out[zeros] == QLatin1Char('0'))
        ++zeros;
    return out.mid(zeros);
}

bool labelTakenByOther(const std::vector<Profile>& profiles, const QString& label, std::int64_t id)
{
    return std::any_of(profiles.begin(), profiles.end(),
                       [&](const Profile& p) { return p.label == label && p.id != id; });
}
}  // namespace

QString nextCopyLabel(const QString& text)
{
    if (text.endsWith(QLatin1Char(')'))) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        const qsizetype digitsStart = open + 1;
        const qsizetype digitsLength = text.size() - 1 - digitsStart;
        // "Work()" has no digits and "a)" no opening bracket; both get "(1)" appended.
        if (open >= 0 && digitsLength > 0) {
            const QString digits = text.mid(digitsStart, digitsLength);
            if (std::all_of(digits.begin(), digits.end(), isAsciiDigit))
                return text.left(digitsStart) + incrementDecimal(digits) + QLatin1Char(')');
        }
    }
    return text + QStringLiteral("(1)");
}

QString uniqueProfileLabel(const std::vector<Profile>& profiles, const QString& text, std::int64_t id)
{
    QString label = text;
    for (;;) {
        const QString trimmed = label.trimmed();
        const QString candidate = trimmed.isEmpty() ? QString::number(id) : trimmed;
        // The label itself is returned, so on the first pass outer blanks survive. Later passes
        // start from the trimmed candidate: " Work " beside another profile's "Work" becomes
        // "Work(1)". The number grows with each pass, so a finite list ends the loop.
        if (!labelTakenByOther(profiles, candidate, id))
            return label;
        label = nextCopyLabel(candidate);
    }
}

ProfileListUpdate withProfile(const std::vector<Profile>& profiles, const Profile& profile)
{
    ProfileListUpdate update{profiles, profile};
    update.stored.label = uniqueProfileLabel(profiles, profile.label, profile.id);
    // The old entry under this id did not count as taken, so storing a profile again can keep its
    // label.
    const auto same = std::find_if(update.profiles.begin(), update.profiles.end(),
                                   [&](const Profile& p) { return p.id == profile.id; });
    if (same != update.profiles.end())
        *same = update.stored;
    else
        update.profiles.push_back(update.stored);
    return update;
}

}  // namespace corvanta::core
