/*
 * Puts the in-memory store and the keyring-backed store through writes, reads, removals and
 * clears, with a fake keyring taking the system's place. The fake is held by shared_ptr, so a test
 * can look into its entries, count its calls, cut it off in mid-run, or hand it to a second store
 * as if the app had started again. The store operations are coroutines and go through runTask
 * before a result is compared. Captured log lines show how often a store warns.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "platform/secret_store.h"
#include "support/fake_keyring.h"
#include "support/log_capture.h"
#include "support/run_task.h"

using namespace corvanta;
using namespace corvanta::platform;
using test::FakeKeyring;
using test::runTask;

namespace {
using Warnings = test::LogCapture;
}  // namespace

TEST(SecretStore, MemoryAndKeychainStoresReadWriteRemoveAndClear)
{
    MemorySecretStore memory;
    auto keyring = std::make_shared<FakeKeyring>();
    KeychainSecretStore keychain(keyring);
    Warnings warnings;
    for (SecretStore* store : std::initializer_list<SecretStore*>{&memory, &keychain}) {
        runTask(store->write(QStringLiteral("auth_token"), QStringLiteral("t0ken")));
        runTask(store->write(QStringLiteral("backup_password"), QStringLiteral("pw")));
        EXPECT_EQ(runTask(store->read(QStringLiteral("auth_token"))), QStringLiteral("t0ken"));
        runTask(store->remove(QStringLiteral("auth_token")));
        EXPECT_EQ(runTask(store->read(QStringLiteral("auth_token"))), std::nullopt);
        runTask(store->clear());
        // backup_password was not removed above, so its absence here is the work of clear().
        EXPECT_EQ(runTask(store->read(QStringLiteral("backup_password"))), std::nullopt);
    }
    EXPECT_FALSE(keychain.usingFallback());
    EXPECT_TRUE(keyring->entries.empty()) << "clear removes the entries and the index";
    EXPECT_TRUE(warnings.lines.empty());
}

TEST(SecretStore, KeychainSecretsLiveInTheKeyringAndOutliveTheRun)
{
    auto keyring = std::make_shared<FakeKeyring>();
    {
        KeychainSecretStore first(keyring);
        runTask(first.write(QStringLiteral("auth_token"), QStringLiteral("t0ken")));
        runTask(first.write(QStringLiteral("password"), QStringLiteral("pw")));
    }
    EXPECT_EQ(keyring->entries[QStringLiteral("auth_token")], QStringLiteral("t0ken"));

    // A later run finds the secrets, and its clear() finds the keys the
    // earlier run wrote.
    KeychainSecretStore next(keyring);
    EXPECT_EQ(runTask(next.read(QStringLiteral("password"))), QStringLiteral("pw"));
    runTask(next.clear());
    EXPECT_TRUE(keyring->entries.empty());
    // A fresh store has nothing in memory, so this answer can come from the keyring alone.
    EXPECT_EQ(runTask(KeychainSecretStore(keyring).read(QStringLiteral("auth_token"))), std::nullopt);
}

TEST(SecretStore, WithoutAKeyringSecretsStayInMemoryWithOneWarning)
{
    struct Case {
        const char* what;
        bool reachableAtFirst;
    };
    for (const Case& c : {Case{"unreachable from the start", false}, Case{"lost during the run", true}}) {
        SCOPED_TRACE(c.what);
        auto keyring = std::make_shared<FakeKeyring>();
        keyring->unreachable = !c.reachableAtFirst;
        KeychainSecretStore store(keyring);
        // Capture starts after the store is built, so the one warning counted below must come from
        // a store call and not from the constructor.
        Warnings warnings;
        if (c.reachableAtFirst) {
            runTask(store.write(QStringLiteral("earlier"), QStringLiteral("kept")));
            keyring->unreachable = true;
        }

        runTask(store.write(QStringLiteral("auth_token"), QStringLiteral("t0ken-secret")));
        EXPECT_TRUE(store.usingFallback());
        // Taken after the first failed write, which may itself have asked the keyring. The write,
        // two reads and removal that follow must leave the count as it is.
        const int callsAtFallback = keyring->calls;
        runTask(store.write(QStringLiteral("password"), QStringLiteral("pw-secret")));
        EXPECT_EQ(runTask(store.read(QStringLiteral("auth_token"))), QStringLiteral("t0ken-secret"));
        runTask(store.remove(QStringLiteral("password")));
        EXPECT_EQ(runTask(store.read(QStringLiteral("password"))), std::nullopt);
        EXPECT_EQ(keyring->calls, callsAtFallback) << "the keyring is not asked again this run";

        ASSERT_EQ(warnings.lines.size(), 1u) << "one warning, however many calls fail";
        EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("secrets are kept for this run only")));
        // The beginning of the secret is enough to fail this, so a shortened secret in the warning
        // is caught too. The key name auth_token does not match, as it is spelled with a letter o.
        EXPECT_FALSE(warnings.lines[0].contains(QStringLiteral("t0ken")));
        // In the second case the keyring still holds what was stored while it answered, so values
        // are compared instead of expecting an empty map.
        for (const auto& [key, value] : keyring->entries)
            EXPECT_NE(value, QStringLiteral("t0ken-secret")) << "nothing written after the keyring failed";

        runTask(store.clear());
        EXPECT_EQ(runTask(store.read(QStringLiteral("auth_token"))), std::nullopt);
        EXPECT_EQ(warnings.lines.size(), 1u);
    }
}
