#pragma once
// The update check's source in the running app: the manifest is fetched with
// the request service's default client; the configured address, the DNS TXT
// look-up and the decoding of a fetched text are the account service's,
// handed in by the composition root (absent until then: no address, no
// manifest).
//
//   setReleaseAnswers({.configuredUpdateUrl = ..., .lookupTxtRelease = ..., .decodeReleaseText = ...});
//   UpdateCheck check{appReleaseSource(), runner, paths, true, version};

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "shell/update_check.h"

namespace corvanta::shell {

class HttpClient;

struct ReleaseAnswers {
    std::function<QCoro::Task<std::optional<QString>>()> configuredUpdateUrl;
    std::function<QCoro::Task<std::optional<base::Json>>(HttpClient& client, QString domain)> lookupTxtRelease;
    std::function<std::optional<base::Json>(const QString& text)> decodeReleaseText;
};

class AppReleaseSource final : public ReleaseSource {
public:
    // client: the one the manifest is fetched (and looked up) with.
    AppReleaseSource(HttpClient& client, ReleaseAnswers answers) : client_(client), answers_(std::move(answers)) {}

    QCoro::Task<std::optional<QString>> configuredUpdateUrl() override;
    QCoro::Task<std::optional<QString>> fetchText(const QString& url) override;
    QCoro::Task<std::optional<base::Json>> lookupTxtRelease(const QString& domain) override;
    std::optional<base::Json> decodeReleaseText(const QString& text) override;

    void setAnswers(ReleaseAnswers answers) { answers_ = std::move(answers); }

private:
    HttpClient& client_;
    ReleaseAnswers answers_;
};

// The process's source over requestService().defaultClient().
AppReleaseSource& appReleaseSource();
void setReleaseAnswers(ReleaseAnswers answers);

}  // namespace corvanta::shell
