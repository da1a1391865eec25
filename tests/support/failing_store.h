#pragma once
// Preferences in memory whose flush fails (once, "disk full") after the
// chosen key was written; the failed write is not kept.
//
//   auto file = std::make_shared<FailingStore>();
//   file->failOn = QStringLiteral("hasLoggedInBefore");

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/preferences_store.h"

namespace corvanta::test {

class FailingStore final : public platform::PreferencesStore {
public:
    std::optional<QString> failOn;
    std::optional<base::Json> value(const QString& key) const override { return inner.value(key); }
    void setValue(const QString& key, const base::Json& value) override
    {
        if (failOn == key) {
            broken = true;
            return;
        }
        inner.setValue(key, value);
    }
    void remove(const QString& key) override { inner.remove(key); }
    void clear() override { inner.clear(); }
    std::vector<QString> keys() const override { return inner.keys(); }
    QCoro::Task<> flush() override
    {
        const bool fail = std::exchange(broken, false);
        if (fail)
            throw std::runtime_error("disk full");
        co_return;
    }
    platform::MemoryPreferencesStore inner;
    bool broken = false;
};

}  // namespace corvanta::test
