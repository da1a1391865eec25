#pragma once
// Locale names as the message lookup uses them: the canonical form and the
// fallback search over a name's candidate forms.

#include <functional>
#include <optional>

#include <QString>

namespace corvanta::l10n {

// "C" gives "en_ISO". A name of 5 or more characters with "-" or "_" at index
// 2 (else 3) becomes the part before it, "_", and the part after it, that
// part upper-cased when it has at most 3 characters: en_us gives en_US,
// zh-tw gives zh_TW, zh_Hant stays. Any other name is returned unchanged.
QString canonicalLocaleName(const QString& name);

// The first candidate of name that passes exists, else failure. The
// candidates, in order: the name, its canonical form, its language part (the
// text before the separator, lower-cased), the legacy swaps (iw/he, fil/tl,
// id/in, no/nb) of the name, of the language part and of the canonical form,
// then "fallback".
std::optional<QString> resolveLocaleName(const QString& name, const std::function<bool(const QString&)>& exists,
                                         const std::optional<QString>& failure);

}  // namespace corvanta::l10n
