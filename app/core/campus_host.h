#pragma once
// The campus-network host list kept under "_encrypted" in the patch's hosts:
// base64 of a JSON object {"t": <ms>, "h": {host: address}}, XORed with a
// fixed passphrase. The passphrase only shapes the stored format (it is in
// every copy of the program), so it protects nothing and is not a secret.
//
//   OrderedMap<QString, QString> hosts = decryptCampusHosts(patch.hosts.at("_encrypted"));

#include <string_view>

#include <QByteArray>
#include <QString>

#include "base/ordered_map.h"

namespace corvanta::core {

// Shared by the campus mode, which writes the list, and the assembly, which
// expands it. Changing it makes every stored list unreadable.
inline constexpr std::string_view campusHostPassphrase = "corvanta-campus-hosts-2024-key";
static_assert(campusHostPassphrase.size() == 30);

// The key of the patch's hosts that holds the protected list.
inline constexpr std::string_view encryptedHostsKey = "_encrypted";

// Repeating-key XOR with the passphrase; applying it twice gives the input.
QByteArray xorWithHostKey(const QByteArray& bytes);

// The "h" map of a protected list, each value in its text form. Empty for an
// empty, damaged or undecodable value; never throws.
base::OrderedMap<QString, QString> decryptEncryptedHosts(const QString& value);
base::OrderedMap<QString, QString> decryptCampusHosts(const QString& value);

}  // namespace corvanta::core
