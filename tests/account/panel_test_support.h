#pragma once
// What the panel endpoint tests share: the API base set for one test, and
// the fields of a form-encoded request the stand-in panel received.

#include <optional>
#include <utility>

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "panel_server.h"
#include "shell/profile_download.h"

namespace corvanta::account {

// Sets the API base for its lifetime; the one before it comes back after.
struct BaseUrl {
    explicit BaseUrl(std::optional<QString> url)
        : saved(shell::currentApiBaseUrl())
    {
        shell::setCurrentApiBaseUrl(std::move(url));
    }
    ~BaseUrl() { shell::setCurrentApiBaseUrl(saved); }
    std::optional<QString> saved;
};

// A field of a form-encoded request body, decoded.
inline QString formField(const standins::PanelServer::Request& request, const QString& key)
{
    return QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace corvanta::account
