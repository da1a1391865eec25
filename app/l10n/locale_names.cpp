/*
 * Finds a name under which locale data exists by trying several forms of the requested one.
 * resolveLocaleName builds the candidates with the helpers above it and returns the first that the
 * caller's exists accepts.
 */
#include "l10n/locale_names.h"

#include <QStringList>

namespace corvanta::l10n {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('_');
}

// Index of the "-" or "_" at index 2, else at index 3, else -1.
qsizetype separatorIndex(const QString& name)
{
    if (name.size() > 2 && isSeparator(name[2]))
        return 2;
    if (name.size() > 3 && isSeparator(name[3]))
        return 3;
    return -1;
}

// "en-US" and "EN" both give "en"; a name of four or more characters without a separator comes
// back unchanged.
QString languagePart(const QString& name)
{
    if (name.size() < 2)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator < 0)
        return name.size() < 4 ? name.toLower() : name;
    return name.left(separator).toLower();
}

QString legacySwap(const QString& name)
{
    static const QStringList pairs{QStringLiteral("iw"), QStringLiteral("he"), QStringLiteral("fil"),
                                   QStringLiteral("tl"), QStringLiteral("id"), QStringLiteral("in"),
                                   QStringLiteral("no"), QStringLiteral("nb")};
    const qsizetype at = pairs.indexOf(name);
    // Partners sit side by side, so flipping the lowest bit of the index finds the other: "he" at
    // 1 gives "iw" at 0. Entries must be added in twos.
    return at < 0 ? name : pairs[at ^ 1];
}

}  // namespace

QString canonicalLocaleName(const QString& name)
{
    if (name == QLatin1String("C"))
        return QStringLiteral("en_ISO");
    if (name.size() < 5)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator < 0)
        return name;
    const QString region = name.mid(separator + 1);
    // Only a region of up to three characters is raised: "en-us" becomes "en_US", "zh-hant"
    // becomes "zh_hant".
    return name.left(separator) + QLatin1Char('_') + (region.size() <= 3 ? region.toUpper() : region);
}

std::optional<QString> resolveLocaleName(const QString& name, const std::function<bool(const QString&)>& exists,
                                         const std::optional<QString>& failure)
{
    const QString canonical = canonicalLocaleName(name);
    const QString language = languagePart(name);
    // The order is the preference. "iw-il" tries "iw-il", "iw_IL", "iw", "iw-il" again, "he",
    // "iw_IL" again and "fallback"; swaps match whole names only.
    const QString candidates[] = {name,
                                  canonical,
                                  language,
                                  legacySwap(name),
                                  legacySwap(language),
                                  legacySwap(canonical),
                                  QStringLiteral("fallback")};
    for (const QString& candidate : candidates)
        if (exists(candidate))
            return candidate;
    return failure;
}

}  // namespace corvanta::l10n
