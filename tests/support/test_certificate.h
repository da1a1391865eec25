#pragma once
// A certificate and key for TLS servers in tests, made at test time.

#include <optional>

#include <QSslCertificate>
#include <QSslKey>

namespace corvanta::test {

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

// A self-signed certificate for 127.0.0.1, made with the openssl tool; nullopt
// (with a test failure) when the tool is missing.
std::optional<TlsIdentity> makeSelfSignedCertificate();

}  // namespace corvanta::test
