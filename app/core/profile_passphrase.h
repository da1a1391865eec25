#pragma once
// The passphrase that stored profile files are XORed with. It shapes the
// file format, so it is fixed: changing it makes every stored profile
// unreadable. It protects nothing; the files are owner-only for that.

#include <string_view>

namespace corvanta::core {

inline constexpr std::string_view profileStoragePassphrase = "Vq7#tR2m!Lx9pZ4w@Kd8sN3yF6h";

static_assert(profileStoragePassphrase.size() == 27, "stored profiles are XORed with a 27-character key");

}  // namespace corvanta::core
