#pragma once
// A keyring for unit tests: entries in memory, shared by every store built on
// it (a later run sees what an earlier one wrote), and a switch that makes it
// unreachable. Answers at once; never touches the machine's keyring.
//
//   auto keyring = std::make_shared<FakeKeyring>();
//   platform::KeychainSecretStore secrets(keyring);
//   keyring->unreachable = true;        // every later call fails

#include <map>

#include "platform/secret_store.h"

namespace corvanta::test {

class FakeKeyring final : public platform::KeyringBackend {
public:
    std::map<QString, QString> entries;
    bool unreachable = false;
    int calls = 0;  // every call, answered or failed

    QCoro::Task<Answer> read(QString key) override;
    QCoro::Task<Answer> write(QString key, QString value) override;
    QCoro::Task<Answer> remove(QString key) override;
};

}  // namespace corvanta::test
