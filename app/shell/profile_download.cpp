/*
 * Fetches a profile over HTTP, reads its name and traffic figures from two response headers and
 * hands the body to the core for storage. The fetch is shared by two callers: updateProfile
 * reports the result to a host and lets errors through, while the subscription variant logs errors
 * and mostly turns them into an empty result. That variant also rewrites the returned address onto
 * the process-wide API base, which has to be set beforehand for the rewrite to happen. The header
 * helpers work on plain strings and keep no state.
 */
#include "shell/profile_download.h"

#include <QUrl>

#include "base/log.h"
#include "core/profile_files.h"
#include "core/setup_errors.h"
#include "shell/request_service.h"
#include "shell/text_error.h"

namespace corvanta::shell {

namespace {

// The getter and the setter share this one value. As a function-local static it is built on first
// use, so it does not depend on initialisation order across source files. Nothing here locks it
// between a read and a write.
std::optional<QString>& apiBaseUrl()
{
    static std::optional<QString> value;
    return value;
}

// A comma outside a quoted string: the network layer's join of two values.
bool hasUnquotedComma(const QString& value)
{
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // An escaped character is skipped, so \" does not end the quoted string.
        // filename="a,b.yaml" has no unquoted comma; one, two has.
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u',')
            return true;
    }
    return false;
}

// The ";"-separated pieces of a header value, quotes respected.
QStringList splitParameters(const QString& value)
{
    QStringList pieces;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // The backslash is kept along with the character it escapes, because unquote removes it
        // later. The escaped character must not reach the quote test below, or \" would flip the
        // state and a following semicolon would split wrongly.
        if (quoted && c == u'\\' && i + 1 < value.size()) {
            current += c;
            current += value[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            pieces.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no semicolon after it. Appending it unconditionally also means the list
    // is never empty, even for an empty value.
    pieces.append(current);
    return pieces;
}

QString unquote(const QString& text)
{
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return text;
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        // The bound leaves out the closing quote: a backslash directly before it is kept as an
        // ordinary character, while "a\"b" becomes a"b.
        if (text[i] == u'\\' && i + 2 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

QString errorText(const std::exception& error)
{
    // Types with a text accessor of their own are tried first; what() is the fallback for the
    // rest.
    if (const auto* text = dynamic_cast<const TextError*>(&error))
        return text->text();
    if (const auto* config = dynamic_cast<const core::ConfigError*>(&error))
        return config->text();
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return http->message();
    return QString::fromUtf8(error.what());
}

// QUrl's error text quotes the whole address ("source was ..."), token and all.
QString urlErrorText(const QUrl& url)
{
    QString text = url.errorString();
    const qsizetype source = text.indexOf(QStringLiteral("; source was"));
    return source < 0 ? text : text.left(source);
}

}  // namespace

std::optional<QString> currentApiBaseUrl()
{
    return apiBaseUrl();
}

void setCurrentApiBaseUrl(std::optional<QString> url)
{
    apiBaseUrl() = std::move(url);
}

std::optional<QString> singleHeaderValue(const HttpResponse& response, const QByteArray& name)
{
    std::optional<QString> found;
    for (const auto& [key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString text = QString::fromUtf8(value);
        // The loop goes on after the first hit so that a second entry of the same name is noticed
        // here.
        if (found || hasUnquotedComma(text))
            throw HttpError(HttpErrorKind::unknown,
                            QStringLiteral("More than one value for header ") + QString::fromLatin1(name));
        found = text;
    }
    return found;
}

std::optional<QString> getFileNameForDisposition(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    std::optional<QString> extended;
    std::optional<QString> plain;
    const QStringList pieces = splitParameters(*value);
    // Piece 0 is the disposition type, such as attachment, and holds no parameter. Of repeated
    // parameters the first one wins.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype eq = pieces[i].indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = pieces[i].left(eq).trimmed().toLower();
        const QString text = unquote(pieces[i].mid(eq + 1).trimmed());
        if (name == u"filename*" && !extended)
            extended = text;
        else if (name == u"filename" && !plain)
            plain = text;
    }
    // The extended form is preferred wherever it stands: UTF-8''a%20b.yaml gives "a b.yaml", and
    // so does UTF-8'en'a%20b.yaml through the second split. A value of neither shape falls back to
    // the plain name.
    if (extended) {
        const QStringList parts = extended->split(QStringLiteral("''"));
        if (parts.size() >= 2)
            return QUrl::fromPercentEncoding(parts[1].toUtf8());
        // charset'language'value: the language tag sits between the quotes.
        const QStringList tagged = extended->split(u'\'');
        if (tagged.size() == 3)
            return QUrl::fromPercentEncoding(tagged[2].toUtf8());
    }
    return plain;
}

QString firstNonBlank(const std::optional<QString>& text, const std::vector<std::optional<QString>>& others)
{
    if (text && !text->trimmed().isEmpty())
        return text->trimmed();
    for (const auto& other : others) {
        if (other && !other->trimmed().isEmpty())
            return other->trimmed();
    }
    return {};
}

QCoro::Task<core::Profile> fetchProfileFromUrl(core::Profile profile, core::ProfileConfigCore& core)
{
    auto download = requestService().getFileResponseForUrl(profile.url);
    HttpResponse response = co_await std::move(download);
    const std::optional<QString> disposition = singleHeaderValue(response, "content-disposition");
    const std::optional<QString> userinfo = singleHeaderValue(response, "subscription-userinfo");
    // The id comes last and is never blank, so the label cannot end up empty. Both headers have
    // been read by now, so a duplicate one throws before anything is saved.
    profile.label = firstNonBlank(profile.label, {getFileNameForDisposition(disposition), QString::number(profile.id)});
    profile.subscriptionInfo = core::parseSubscriptionUserInfo(userinfo);
    auto save = core::saveProfileFile(core, std::move(profile), std::move(response.body));
    core::Profile saved = co_await std::move(save);
    co_return saved;
}

QCoro::Task<core::Profile> fetchProfileFromUrl(core::Profile profile)
{
    return fetchProfileFromUrl(std::move(profile), core::profileConfigCore());
}

QString profileUpdatingKey(std::int64_t id)
{
    return QStringLiteral("profile_") + QString::number(id);
}

QCoro::Task<> updateProfile(core::Profile profile, ProfileUpdateHost& host)
{
    // Taken before profile is moved into the fetch, since both the success and the error path
    // still need it.
    const std::int64_t id = profile.id;
    try {
        auto fetch = fetchProfileFromUrl(std::move(profile), host.profileCore());
        const core::Profile updated = co_await std::move(fetch);
        host.putProfile(updated);
        // Compared after the download, so a profile the user switched to or away from meanwhile is
        // judged by the current choice.
        if (host.currentProfileId() == id)
            host.debouncedApplyProfile(true);
    } catch (...) {
        host.setUpdating(profileUpdatingKey(id), false);
        throw;
    }
    host.setUpdating(profileUpdatingKey(id), false);
}

QString replaceSubscriptionUrl(const QString& url)
{
    const std::optional<QString> base = currentApiBaseUrl();
    if (url.isEmpty() || !base || base->isEmpty())
        return url;
    const QUrl source(url, QUrl::StrictMode);
    const QUrl target(*base, QUrl::StrictMode);
    // Only a web address moves: a file: path on the panel would be a request
    // the user never made.
    const QString scheme = source.scheme();
    // Validity is tested first so that an unparsable address reaches the logging branch below. An
    // address without a scheme is returned here unchanged.
    if (source.isValid() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return url;
    if (!source.isValid() || !target.isValid()) {
        base::appLog(QStringLiteral("URL解析失败: ") + urlErrorText(source.isValid() ? target : source));
        return url;
    }
    // A base such as panel/api parses as a relative address without a host, which leaves nothing
    // to move to.
    if (target.host().isEmpty())
        return url;
    QUrl built;
    built.setScheme(target.scheme().isEmpty() ? source.scheme() : target.scheme());
    built.setHost(target.host());
    // port() is -1 when the base names none, and setting -1 clears the port, so the old one does
    // not survive.
    built.setPort(target.port());
    // The encoded path goes in with TolerantMode because the default DecodedMode would encode the
    // percent sign again, turning %20 into %2520. The query and fragment are handled alike.
    built.setPath(source.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (!source.query(QUrl::FullyEncoded).isEmpty())
        built.setQuery(source.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (!source.fragment(QUrl::FullyEncoded).isEmpty())
        built.setFragment(source.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (!built.isValid()) {
        base::appLog(QStringLiteral("URL解析失败: ") + urlErrorText(built));
        return url;
    }
    const QString result = built.toString(QUrl::FullyEncoded);
    // Only the two hosts are logged, since the path or query may hold the token.
    if (result != url)
        base::appLog(QStringLiteral("订阅URL已替换: ") + source.host() + QStringLiteral(" -> ") + target.host());
    return result;
}

QCoro::Task<std::optional<core::Profile>> updateProfileFromSubscriptionUrl(core::Profile profile,
                                                                           QString subscriptionUrl,
                                                                           core::ProfileConfigCore& core)
{
    // The URL itself carries the token: the log line names no part of it.
    base::appLog(QStringLiteral("尝试使用订阅URL更新配置: ****"));
    try {
        profile.url = subscriptionUrl;
        auto fetch = fetchProfileFromUrl(std::move(profile), core);
        core::Profile updated = co_await std::move(fetch);
        base::appLog(QStringLiteral("使用订阅URL更新成功"));
        // The download has already used the original address; the rewrite changes only the profile
        // that is returned.
        const QString replaced = replaceSubscriptionUrl(subscriptionUrl);
        if (!replaced.isEmpty() && replaced != subscriptionUrl)
            updated.url = replaced;
        co_return updated;
    } catch (const ProfileTooLargeError& error) {
        // Not a failure of this address that another one would mend: the
        // caller shows the size text instead of its general one.
        base::appLog(QStringLiteral("使用订阅URL更新失败: ") + errorText(error));
        // This handler must stay ahead of the std::exception one, which would otherwise catch the
        // error and turn it into an empty result.
        throw;
    } catch (const std::exception& error) {
        base::appLog(QStringLiteral("使用订阅URL更新失败: ") + errorText(error));
    } catch (...) {
        base::appLog(QStringLiteral("使用订阅URL更新失败: unknown error"));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<core::Profile>> updateProfileFromSubscriptionUrl(core::Profile profile,
                                                                           QString subscriptionUrl)
{
    return updateProfileFromSubscriptionUrl(std::move(profile), std::move(subscriptionUrl),
                                            core::profileConfigCore());
}

}  // namespace corvanta::shell
