/*
 * Makes a throwaway key and self-signed certificate by running the openssl command line tool in a
 * temporary directory, then loads both PEM files into Qt's TLS types. A failure on the way adds a
 * test failure with its own message and returns nullopt, so a caller only has to stop on an empty
 * result. The files vanish with the directory on return, which is why they are read and parsed
 * before that.
 */
#include "support/test_certificate.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvanta::test {

std::optional<TlsIdentity> makeSelfSignedCertificate()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        ADD_FAILURE() << "the openssl tool is needed to make a test certificate (scripts/bootstrap)";
        return std::nullopt;
    }
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess process;
    // -nodes leaves the key unencrypted, as QSslKey is given no passphrase below. The address also
    // goes into subjectAltName because that is where host checks look for an IP address.
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath,
                            QStringLiteral("-out"), certPath, QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A real child process: waiting for it is the point, bounded generously.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        // Also reached when the tool did not start or overran the bound; the error output may then
        // be empty.
        ADD_FAILURE() << "openssl failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "openssl wrote no certificate";
        return std::nullopt;
    }
    // The RSA argument has to match the rsa:2048 request above.
    TlsIdentity tls{QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem)};
    // The constructors do not throw on bad PEM data; they leave null objects.
    if (tls.certificate.isNull() || tls.key.isNull()) {
        ADD_FAILURE() << "openssl wrote an unreadable certificate";
        return std::nullopt;
    }
    return tls;
}

}  // namespace corvanta::test
