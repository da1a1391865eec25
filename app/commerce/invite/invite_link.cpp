/*
 * Turns an invitation code into a shareable link and an image file name, and formats times. The
 * one-argument buildInviteLink() fetches the process-wide configuration and panel address and
 * passes them to the other overload, which depends on its arguments alone. Without either source
 * the result is the bare code, not an error.
 */
#include "commerce/invite/invite_link.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include "account/panel_host_resolver.h"
#include "account/records/client_config.h"
#include "shell/profile_download.h"

namespace corvanta::commerce {
namespace {

const QString registerPath = QStringLiteral("/#/register?code=");

// The first three "/" pieces of text joined again, one trailing "/" removed.
QString firstThreePieces(const QStringList& pieces)
{
    QString joined = pieces.mid(0, 3).join(QLatin1Char('/'));
    if (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    return joined;
}

}  // namespace

QString buildInviteLink(const QString& code, const QString& inviteLink, const std::optional<QString>& apiBaseUrl)
{
    if (!inviteLink.isEmpty())
        return inviteLink + code;
    if (!apiBaseUrl || apiBaseUrl->isEmpty())
        return code;
    const QUrl base(*apiBaseUrl, QUrl::StrictMode);
    const QStringList pieces = apiBaseUrl->split(QLatin1Char('/'));
    if (!base.isValid())
        return pieces.size() < 3 ? code : firstThreePieces(pieces) + registerPath + code;
    if (base.host().isEmpty())
        return firstThreePieces(pieces) + registerPath + code;
    QUrl origin;
    origin.setScheme(base.scheme().isEmpty() ? QStringLiteral("https") : base.scheme());
    origin.setHost(base.host());
    // port() is -1 when the URL names none, so a default port is not added.
    if (base.port() != -1)
        origin.setPort(base.port());
    QString text = origin.toString();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text + registerPath.mid(1) + code;
}

QString buildInviteLink(const QString& code)
{
    const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
    return buildInviteLink(code, config ? config->inviteLink.value_or(QString()) : QString(),
                           shell::currentApiBaseUrl());
}

QString inviteImageFileName(const QString& code)
{
    QString safe;
    for (QChar c : code) {
        // The limit counts UTF-16 units, one written for each read; a character outside the BMP
        // becomes two "_".
        if (safe.size() == 64)
            break;
        const bool allowed = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('_') || c == QLatin1Char('-');
        safe += allowed ? c : QLatin1Char('_');
    }
    if (safe.isEmpty())
        return QStringLiteral("invite_code.png");
    return QStringLiteral("invite_code_") + safe + QStringLiteral(".png");
}

QString formatUnixTime(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace corvanta::commerce
