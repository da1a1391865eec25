/*
 * Decides whether a release newer than the running version exists and describes it as JSON.
 * fetchUpdateOffer calls fetchReleaseInfo, which detects the processor, fetches the manifest and
 * flattens it with parseReleaseInfo; the result is then compared with the running version and
 * turned into the offer. Exceptions from the source, the command runner or the version parser are
 * caught on the way, so a caller of fetchUpdateOffer cannot tell a failure from having no update.
 */
#include "shell/update_check.h"

#include <stdexcept>

#include <QUrl>

#include "base/log.h"
#include "l10n/localized_messages.h"
#include "platform/command_runner.h"

namespace corvanta::shell {

using base::Json;

namespace {
// A manifest value as text; absent or null counts as absent.
std::optional<QString> textAt(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return it->get<QString>();
    // Other types are kept as their JSON text, so a manifest that gives the number 2 as its
    // version still yields "2".
    return base::dumpJsonText(*it);
}

// The "platforms"/"macos" object, or null when there is none.
const Json* macosEntry(const Json& manifest)
{
    if (!manifest.is_object())
        return nullptr;
    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object())
        return nullptr;
    const auto macos = platforms->find("macos");
    // Points into manifest, so the result is valid only while that object lives unchanged.
    return macos != platforms->end() && macos->is_object() ? &*macos : nullptr;
}

// Throws for anything that is not wholly an integer, including empty text: "1..2" fails on its
// middle part and "1.2.0-beta" on "0-beta".
qint64 versionPart(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("invalid version part \"" + text.toStdString() + "\"");
    return value;
}

struct Version {
    qint64 parts[3] = {0, 0, 0};
    qint64 build = 0;
};

Version parseVersion(const QString& text)
{
    // For "1.2.3+45" the plus is at index 5, so the left part splits into 1, 2 and 3 and the build
    // becomes 45. Without a plus the whole text is split and the build stays 0.
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    const QStringList parts = text.left(plus < 0 ? text.size() : plus).split(QLatin1Char('.'));
    Version v;
    // Parts after the third are not parsed, so they cannot throw either.
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i)
        v.parts[i] = versionPart(parts[i]);
    // A plus with nothing after it throws, because the empty build is no integer.
    if (plus >= 0)
        v.build = versionPart(text.mid(plus + 1));
    return v;
}

int compared(qint64 a, qint64 b)
{
    // Compares instead of subtracting: the difference of two 64-bit values can overflow and need
    // not fit an int.
    return a < b ? -1 : a > b ? 1 : 0;
}

std::optional<QString> httpsOnly(std::optional<QString> address)
{
    // Opening the address is the only thing the offer leads to: never over
    // plain http or another scheme.
    if (address && QUrl(*address).scheme() == QLatin1String("https"))
        return address;
    return std::nullopt;
}

QString withoutV(QString version)
{
    // Takes out the letter wherever it stands, then outer spaces: "v1.2.0 " becomes "1.2.0", which
    // parseVersion can read.
    return version.remove(QLatin1Char('v')).trimmed();
}
}  // namespace

int compareVersions(const QString& a, const QString& b)
{
    const Version va = parseVersion(a);
    const Version vb = parseVersion(b);
    // The first differing part decides, as a number: 1.10.0 is newer than 1.9.9 because 10 > 9.
    // The build counts only when all three are equal, so 1.2.0+5 is newer than 1.2.0+4.
    for (int i = 0; i < 3; ++i) {
        if (va.parts[i] != vb.parts[i])
            return compared(va.parts[i], vb.parts[i]);
    }
    return compared(va.build, vb.build);
}

Json parseReleaseInfo(const Json& manifest, const std::optional<QString>& arch)
{
    const l10n::LocalizedMessages messages;
    Json out = Json::object();
    // The top-level values and defaults go in first; the macOS entry further down overwrites those
    // it has itself, so this order matters.
    out["version"] = textAt(manifest, "version").value_or(QStringLiteral("1.0.0"));
    out["body"] = textAt(manifest, "body").value_or(messages.newVersionReleased());
    if (const auto url = textAt(manifest, "download_url"))
        out["download_url"] = *url;

    const Json* macos = macosEntry(manifest);
    if (!macos)
        return out;
    std::optional<QString> address;
    // No architecture is treated like "arm". For another text, or when the chosen key is missing,
    // address stays absent and the top-level download_url remains.
    if (!arch || *arch == QLatin1String("arm"))
        address = textAt(*macos, "download_url");
    else if (*arch == QLatin1String("amd"))
        address = textAt(*macos, "download_url_amd");
    if (address)
        out["download_url"] = *address;
    if (const auto body = textAt(*macos, "body"))
        out["body"] = *body;
    if (const auto version = textAt(*macos, "version"))
        out["version"] = *version;
    return out;
}

UpdateCheck::UpdateCheck(ReleaseSource& source, platform::CommandRunner& runner, platform::ToolPaths paths,
                         bool isMacOS, QString runningVersion)
    : source_(source), runner_(runner), paths_(std::move(paths)), isMacOS_(isMacOS),
      runningVersion_(std::move(runningVersion))
{
}

QCoro::Task<std::optional<Json>> UpdateCheck::fetchUpdateOffer()
{
    try {
        const std::optional<Json> release = co_await fetchReleaseInfo();
        if (!release)
            co_return std::nullopt;
        const Json* macos = macosEntry(*release);
        const Json& from = macos ? *macos : *release;
        const std::optional<QString> version = textAt(from, "version");
        const std::optional<QString> body = textAt(from, "body") ? textAt(from, "body") : textAt(*release, "body");
        const std::optional<QString> address = httpsOnly(textAt(from, "download_url"));
        const std::optional<QString> intelAddress = httpsOnly(textAt(from, "download_url_amd"));
        if (!version)
            co_return std::nullopt;
        // Equal versions give no offer: "v1.2.0" against a running "1.2.0" compares as 0. A
        // version that cannot be parsed throws here and ends in the catch below.
        if (compareVersions(withoutV(*version), withoutV(runningVersion_)) <= 0)
            co_return std::nullopt;

        Json offer = Json::object();
        offer["tag_name"] = *version;
        offer["name"] = *version;
        offer["body"] = body.value_or(l10n::LocalizedMessages().newVersionAvailable());
        // Present even without an https address, then as an empty string, while download_url is
        // left out. A missing address alone does not stop the offer.
        offer["html_url"] = address.value_or(QString());
        if (address)
            offer["download_url"] = *address;
        offer["version"] = *version;
        if (intelAddress)
            offer["download_url_amd"] = *intelAddress;
        co_return offer;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> UpdateCheck::fetchReleaseInfo()
{
    try {
        const QString arch = co_await detectCpuArchitecture();
        const std::optional<Json> manifest = co_await fetchManifest();
        if (!manifest)
            co_return std::nullopt;
        co_return parseReleaseInfo(*manifest, arch);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> UpdateCheck::fetchManifest()
{
    std::optional<QString> address;
    try {
        address = co_await source_.configuredUpdateUrl();
    } catch (...) {
        address.reset();  // no configuration: the default manifest
    }
    // An empty configured address counts as none, just like a failed configuration call.
    if (!address || address->isEmpty()) {
        // Replaced configuration sources mean a run against stand-ins: no
        // built-in address is contacted then.
        if (qEnvironmentVariableIsSet("CORVANTA_CONFIG_SOURCES")) {
            base::appLog(QStringLiteral("[Update] no update address configured; the built-in one is not used while "
                                        "CORVANTA_CONFIG_SOURCES is set"));
            co_return std::nullopt;
        }
        address = defaultReleaseManifestUrl;
    }

    // The prefix selects the transport: web addresses are fetched and decoded as text, and
    // anything else, such as a bare domain name, goes to the TXT lookup.
    if (address->startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address->startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const std::optional<QString> body = co_await source_.fetchText(*address);
        if (!body)
            co_return std::nullopt;
        co_return source_.decodeReleaseText(*body);
    }
    co_return co_await source_.lookupTxtRelease(*address);
}

QCoro::Task<QString> UpdateCheck::detectCpuArchitecture()
{
    // The answer off macOS, and also when uname fails, throws or prints something other than
    // arm64.
    const QString intel = QStringLiteral("amd");
    if (!isMacOS_)
        co_return intel;
    try {
        const QStringList arguments{QStringLiteral("-m")};
        const platform::CommandResult r = co_await runner_.run(paths_.uname, arguments, unameTimeout);
        // The output ends in a newline, so it must be trimmed before the exact comparison.
        if (r.succeeded() && r.standardOutput.trimmed() == QLatin1String("arm64"))
            co_return QStringLiteral("arm");
    } catch (...) {
    }
    co_return intel;
}

}  // namespace corvanta::shell
