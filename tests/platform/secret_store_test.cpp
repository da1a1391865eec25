#include <gtest/gtest.h>

#include "platform/secret_store.h"
#include "support/run_task.h"

using namespace corvanta::platform;
using corvanta::test::runTask;

TEST(SecretStore, MemoryAndKeychainStoresReadWriteRemoveAndClear)
{
    // Without a reachable keyring the keychain store keeps secrets in memory
    // for the run, so the same behaviour holds for both.
    MemorySecretStore memory;
    KeychainSecretStore keychain(QStringLiteral("CorvantaTests"));
    for (SecretStore* store : std::initializer_list<SecretStore*>{&memory, &keychain}) {
        runTask(store->write(QStringLiteral("auth_token"), QStringLiteral("t0ken")));
        runTask(store->write(QStringLiteral("backup_password"), QStringLiteral("pw")));
        EXPECT_EQ(runTask(store->read(QStringLiteral("auth_token"))), QStringLiteral("t0ken"));
        runTask(store->remove(QStringLiteral("auth_token")));
        EXPECT_EQ(runTask(store->read(QStringLiteral("auth_token"))), std::nullopt);
        runTask(store->clear());
        EXPECT_EQ(runTask(store->read(QStringLiteral("backup_password"))), std::nullopt);
    }
}
