#pragma once
// The update check's logic: read the release manifest, pick the download
// address for this machine, and offer the release when it is newer than the
// running version. Every failure ends in no offer.
//
//   UpdateCheck check{source, runner, paths, isMacOS, readPackageInfo().version};
//   std::optional<base::Json> offer = co_await check.fetchUpdateOffer();

#include <chrono>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "platform/tool_paths.h"

namespace corvanta::platform {
class CommandRunner;
}

namespace corvanta::shell {

// Where the manifest comes from: the account service and the network.
class ReleaseSource {
public:
    virtual ~ReleaseSource() = default;
    // UpdateUrl of the client configuration (getClientConfig); absent or
    // empty when none is configured. May throw.
    virtual QCoro::Task<std::optional<QString>> configuredUpdateUrl() = 0;
    // GET of url with the default client and "accept: application/json";
    // the body as text, absent without one. May throw.
    virtual QCoro::Task<std::optional<QString>> fetchText(const QString& url) = 0;
    // The manifest in the domain's DNS TXT record. May throw.
    virtual QCoro::Task<std::optional<base::Json>> lookupTxtRelease(const QString& domain) = 0;
    // The manifest in a fetched text. May throw.
    virtual std::optional<base::Json> decodeReleaseText(const QString& text) = 0;
};

// Used when the client configuration names no manifest.
inline const QString defaultReleaseManifestUrl = QStringLiteral("https://release.corvanta.example/macos/latest.json");

// Negative, zero or positive as a is older than, equal to or newer than b:
// major.minor.patch (missing parts 0, later parts ignored), then the build
// number after "+". Throws std::invalid_argument for a part that is no
// integer.
int compareVersions(const QString& a, const QString& b);

// The manifest normalised for arch ("arm", "amd", another text, or none):
// "version" (default "1.0.0"), "body" (default newVersionReleased) and, when
// known, "download_url".
base::Json parseReleaseInfo(const base::Json& manifest, const std::optional<QString>& arch);

class UpdateCheck {
public:
    static constexpr std::chrono::seconds unameTimeout{10};

    UpdateCheck(ReleaseSource& source, platform::CommandRunner& runner, platform::ToolPaths paths, bool isMacOS,
                QString runningVersion);

    // The offer for the dialog (tag_name, name, body, html_url, download_url,
    // version, download_url_amd), or absent when there is nothing newer.
    // Download addresses that are not https are dropped.
    QCoro::Task<std::optional<base::Json>> fetchUpdateOffer();
    // The normalised release of the configured (or default) manifest.
    QCoro::Task<std::optional<base::Json>> fetchReleaseInfo();
    // "arm" on Apple Silicon, else "amd".
    QCoro::Task<QString> detectCpuArchitecture();

private:
    QCoro::Task<std::optional<base::Json>> fetchManifest();

    ReleaseSource& source_;
    platform::CommandRunner& runner_;
    platform::ToolPaths paths_;
    bool isMacOS_;
    QString runningVersion_;
};

}  // namespace corvanta::shell
