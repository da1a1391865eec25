/*
 * Builds the notifier on the first call and returns that same object afterwards.
 */
#include "l10n/locale_notifier.h"

namespace corvanta::l10n {

LocaleNotifier& localeNotifier()
{
    static LocaleNotifier notifier;
    return notifier;
}

}  // namespace corvanta::l10n
