#pragma once
// What an invitation code is shared as: its registration link (from the
// client configuration's "InviteLink", else the panel's origin), the name of
// its saved QR image, and the times the page shows.
//
//   buildInviteLink(u"XY9", QString(), QStringLiteral("https://h:8443/api/v1"));
//   // "https://h:8443/#/register?code=XY9"
//   inviteImageFileName(QStringLiteral("../../x"));   // "invite_code_______x.png"

#include <cstdint>
#include <optional>

#include <QString>

namespace corvanta::commerce {

// The first rule that holds: inviteLink + code when inviteLink is not empty;
// the bare code without a base URL; the base URL's origin (scheme or
// "https", host, an explicit port) + "/#/register?code=" + code; for a base
// without a host (or one that does not parse), its first three "/" pieces.
QString buildInviteLink(const QString& code, const QString& inviteLink, const std::optional<QString>& apiBaseUrl);
// The same with the process-wide client configuration and panel base URL.
QString buildInviteLink(const QString& code);

// The suggested name of a code's QR image: "invite_code_" + the code with
// characters outside [A-Za-z0-9_-] made "_", at most 64 kept, + ".png";
// "invite_code.png" when nothing is left.
QString inviteImageFileName(const QString& code);

// Unix seconds as the local time, "yyyy-MM-dd HH:mm".
QString formatUnixTime(std::int64_t seconds);

}  // namespace corvanta::commerce
