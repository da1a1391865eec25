/*
 * Serves keyring requests from an in-memory map; each operation counts itself, then fails if the
 * unreachable switch is set, before the map is touched.
 */
#include "support/fake_keyring.h"

namespace corvanta::test {

namespace {
platform::KeyringBackend::Answer failed()
{
    return {platform::KeyringBackend::Status::failed, {}, QStringLiteral("keyring not reachable")};
}
}  // namespace

QCoro::Task<platform::KeyringBackend::Answer> FakeKeyring::read(QString key)
{
    ++calls;
    if (unreachable)
        co_return failed();
    auto it = entries.find(key);
    // An absent key is notFound, which callers can tell apart from an unreachable keyring.
    if (it == entries.end())
        co_return Answer{Status::notFound, {}, {}};
    co_return Answer{Status::ok, it->second, {}};
}

QCoro::Task<platform::KeyringBackend::Answer> FakeKeyring::write(QString key, QString value)
{
    ++calls;
    if (unreachable)
        co_return failed();
    entries[key] = value;
    co_return Answer{};
}

QCoro::Task<platform::KeyringBackend::Answer> FakeKeyring::remove(QString key)
{
    ++calls;
    if (unreachable)
        co_return failed();
    // A map erases 0 or 1 entries by key, so removing a stored key twice gives ok, then notFound.
    const bool found = entries.erase(key) > 0;
    co_return Answer{found ? Status::ok : Status::notFound, {}, {}};
}

}  // namespace corvanta::test
