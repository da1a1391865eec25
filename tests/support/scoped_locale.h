#pragma once
// A language for the length of a test, English again after it, also when an
// assertion returns early.
//
//   const test::ScopedLocale japanese(u"ja"_s);
//   EXPECT_EQ(text, l10n::LocalizedMessages().tip());

#include <QString>

#include "l10n/locale.h"
#include "l10n/message_loader.h"

namespace corvanta::test {

class ScopedLocale {
public:
    explicit ScopedLocale(const QString& tag) { l10n::loadLocalizedMessages(*l10n::parseLocale(tag)); }
    ~ScopedLocale() { l10n::loadLocalizedMessages(*l10n::parseLocale(QStringLiteral("en"))); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
};

}  // namespace corvanta::test
