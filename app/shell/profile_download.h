#pragma once
// Downloading subscription profiles: the request, the two headers that name
// the profile and carry its traffic figures, validation and storage through
// the core, and the account sync's URL rewriting onto the panel host.
//
//   Profile updated = co_await fetchProfileFromUrl(profile);   // stored, stamped
//   co_await updateProfile(profile, host);                     // and put, applied, flag cleared
//
// A subscription URL carries the account's token: it reaches logs only as
// "****".

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/profile.h"
#include "shell/http_client.h"

namespace corvanta::core {
class ProfileConfigCore;
}

namespace corvanta::shell {

// The panel API base URL in use ("https://host/api/v1"); none before the
// host discovery set it. A plain process-wide value until the account
// service owns it.
std::optional<QString> currentApiBaseUrl();
void setCurrentApiBaseUrl(std::optional<QString> url);

// The one value of header name (any letter case); none when absent. Throws
// HttpError "More than one value for header <name>" when the server sent it
// twice (the network layer joins repeated headers with ", ", so a comma
// outside quotes counts as a second value: neither header is a list).
std::optional<QString> singleHeaderValue(const HttpResponse& response, const QByteArray& name);

// The "filename*" (percent-decoded after "''") or else "filename" parameter
// of a content-disposition value; none without either.
std::optional<QString> getFileNameForDisposition(const std::optional<QString>& value);

// The first of text and others whose trimmed form is not empty, trimmed;
// empty when there is none.
QString firstNonBlank(const std::optional<QString>& text, const std::vector<std::optional<QString>>& others);

// Downloads profile.url, labels the profile (its own label, else the
// disposition's file name, else its id), takes the traffic figures and
// stores the body through saveProfileFile. Throws the download error, the
// header error, or the core's validation text (nothing is stored then).
QCoro::Task<core::Profile> fetchProfileFromUrl(core::Profile profile, core::ProfileConfigCore& core);
QCoro::Task<core::Profile> fetchProfileFromUrl(core::Profile profile);

// What updating a profile needs of the state and the controller.
class ProfileUpdateHost {
public:
    virtual ~ProfileUpdateHost() = default;
    virtual core::ProfileConfigCore& profileCore() = 0;
    virtual void putProfile(const core::Profile& profile) = 0;
    virtual std::optional<std::int64_t> currentProfileId() const = 0;
    virtual void debouncedApplyProfile(bool quiet) = 0;
    // isUpdatingProvider(key)
    virtual void setUpdating(const QString& key, bool updating) = 0;
};

// "profile_" followed by the decimal id.
QString profileUpdatingKey(std::int64_t id);

// Downloads and stores profile; the current profile is applied again
// (debounced, quietly). The updating flag is cleared in every case; errors
// propagate.
QCoro::Task<> updateProfile(core::Profile profile, ProfileUpdateHost& host);

// url moved onto the scheme, host and (explicit) port of currentApiBaseUrl;
// url itself when there is no base, on any parse failure, for an empty url,
// or for one that is no http or https address.
QString replaceSubscriptionUrl(const QString& url);

// Downloads profile from subscriptionUrl; the result carries the URL moved
// onto the panel host. none on any failure (logged), except a profile
// refused for its size: that throws ProfileTooLargeError (also logged), so
// the caller can say why.
QCoro::Task<std::optional<core::Profile>> updateProfileFromSubscriptionUrl(core::Profile profile,
                                                                           QString subscriptionUrl,
                                                                           core::ProfileConfigCore& core);
QCoro::Task<std::optional<core::Profile>> updateProfileFromSubscriptionUrl(core::Profile profile,
                                                                           QString subscriptionUrl);

}  // namespace corvanta::shell
