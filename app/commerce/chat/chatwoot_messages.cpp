/*
 * Builds what the web view needs for the chat widget: the address to load, the origin to compare
 * and the scripts to run in the page. User and subscription records become JSON messages, each
 * message becomes prefixed text, and each text becomes a window.postMessage line. Those lines
 * travel as one string inside the bridge script, which runs them only after the widget has posted
 * "loaded". The functions keep no state between calls.
 */
#include "commerce/chat/chatwoot_messages.h"

#include <array>
#include <utility>

#include <QStringList>

#include "account/account_texts.h"
#include "commerce/chat/chat_states.h"
#include "l10n/message_lookup.h"

namespace corvanta::commerce {

namespace {

// Names match exactly, so the order of rows does not matter. The bare "zh" row catches Chinese
// variants that have no row of their own.
constexpr std::array<std::pair<const char*, const char*>, 8> chatwootLocales{{
    {"zh_CN", "zh_CN"},
    {"zh_TW", "zh_TW"},
    {"zh", "zh_CN"},
    {"en", "en"},
    {"ja", "ja"},
    {"ko", "ko"},
    {"ru", "ru"},
    {"vi", "vi"},
}};

std::optional<QString> lookUpLocale(const QString& name)
{
    for (const auto& [from, to] : chatwootLocales) {
        if (name == QLatin1String(from))
            return QString::fromLatin1(to);
    }
    return std::nullopt;
}

std::string text(const QString& s)
{
    return s.toStdString();
}

// The result carries its own quotes and escapes, so it goes into a script as a complete literal;
// adding quotes around it would break the script.
QString jsString(const QString& s)
{
    return base::dumpJsonText(base::Json(s.toStdString()));
}

}  // namespace

QString chatwootLocale(const std::optional<QString>& activeLocaleName)
{
    const QString name = activeLocaleName.value_or(QStringLiteral("en"));
    // The full name is tried first, then the part before the first underscore: "zh_TW" stays
    // "zh_TW", "zh_HK" falls back to "zh" and gives "zh_CN", and "fr_FR" matches neither and ends
    // as "en".
    if (auto whole = lookUpLocale(name))
        return *whole;
    if (auto language = lookUpLocale(name.section(QLatin1Char('_'), 0, 0)))
        return *language;
    return QStringLiteral("en");
}

QString chatwootLocale()
{
    return chatwootLocale(l10n::activeLocaleName());
}

QUrl buildChatwootWidgetUrl(const QString& baseUrl, const QString& websiteToken, const QString& locale)
{
    QUrl url(baseUrl);
    QString path = url.path();
    // Avoids a double slash: the path "/" becomes "/widget" and "/help/" becomes "/help/widget".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/widget"));
    // Encoded here rather than by QUrlQuery, which leaves "+" alone (a blank
    // to most servers).
    const QByteArray query = "website_token=" + QUrl::toPercentEncoding(websiteToken) + "&locale="
                             + QUrl::toPercentEncoding(locale);
    // The query is already percent-encoded, a token "a+b" being "a%2Bb", and StrictMode takes it
    // as it stands.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString chatwootOrigin(const QUrl& url)
{
    QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    const int standard = origin.scheme() == QLatin1String("https") ? 443 : 80;
    if (origin.port() == standard)
        origin.setPort(-1);
    return origin.toString(QUrl::FullyEncoded);
}

base::Json chatwootCustomAttributes(const std::optional<account::UserInfo>& userInfo,
                                    const std::optional<account::SubscribeInfo>& subscribeInfo)
{
    base::Json attributes = base::Json::object();
    if (userInfo) {
        attributes["platform"] = text(chatPlatformText());
        // Zero or negative amounts are left out rather than sent as a zero text.
        if (userInfo->balance > 0)
            attributes["balance"] = text(chatMoneyText(userInfo->balance));
        if (userInfo->commissionBalance > 0)
            attributes["commission_balance"] = text(chatMoneyText(userInfo->commissionBalance));
    }
    if (subscribeInfo) {
        attributes["plan_name"] = text(subscribeInfo->plan.name);
        attributes["expired_at"] = text(account::formatChatExpiryDate(subscribeInfo->expiredAt));
        attributes["transfer_enable"] = text(account::formatTrafficGb(subscribeInfo->transferEnable));
        attributes["used_traffic"] = text(chatUsedTrafficText(*subscribeInfo));
    }
    return attributes;
}

std::vector<base::Json> chatwootMessages(const std::optional<account::UserInfo>& userInfo,
                                         const std::optional<account::SubscribeInfo>& subscribeInfo,
                                         const QString& locale)
{
    std::vector<base::Json> messages;
    if (userInfo && !userInfo->email.isEmpty()) {
        const QString& email = userInfo->email;
        const qsizetype at = email.indexOf(QLatin1Char('@'));
        const QString name = at < 0 ? email : email.left(at);
        messages.push_back(base::Json{{"event", "set-user"},
                                      {"identifier", text(email)},
                                      {"user", {{"name", text(name)}, {"email", text(email)}}}});
    }
    // Sent even without a user, so the list is never empty.
    messages.push_back(base::Json{{"event", "set-locale"}, {"locale", text(locale)}});
    base::Json attributes = chatwootCustomAttributes(userInfo, subscribeInfo);
    // Empty only when both records are absent, since either one adds at least one entry.
    if (!attributes.empty())
        messages.push_back(base::Json{{"event", "set-custom-attributes"}, {"customAttributes", std::move(attributes)}});
    return messages;
}

QString chatwootMessageText(const base::Json& message)
{
    return QStringLiteral("chatwoot-widget:") + base::dumpJsonText(message);
}

QString buildChatwootUserScript(const std::optional<account::UserInfo>& userInfo,
                                const std::optional<account::SubscribeInfo>& subscribeInfo, const QString& locale,
                                const QString& origin)
{
    QStringList lines;
    const QString target = jsString(origin);
    // Each message is encoded twice, first as JSON and then as a script string holding that JSON.
    // The origin argument makes the browser deliver it only if the window still has that origin.
    for (const base::Json& message : chatwootMessages(userInfo, subscribeInfo, locale))
        lines << QStringLiteral("window.postMessage(%1, %2);").arg(jsString(chatwootMessageText(message)), target);
    return lines.join(QLatin1Char('\n'));
}

QString chatwootPlaceholderScript()
{
    // Runs at document start, so a page that posts before the bridge is in place finds a function
    // that does nothing instead of failing.
    return QStringLiteral(
        "if (!window.ReactNativeWebView) window.ReactNativeWebView = { postMessage: function () {} };");
}

QString chatwootBridgeScript(const QString& userScript, const QString& origin)
{
    // Every normal path returns true, which the caller takes as success. The origin is compared
    // again inside the page, as the document may have changed since the load finished. The
    // two-argument arg() fills both places in one pass, so a "%2" within the user's data stays as
    // it is. Only the first "loaded" of a document triggers the user script, 200 ms later.
    return QStringLiteral(R"JS((function () {
  if (window.location.origin !== %2) return true;
  if (window._chatwootBridgeInstalled) return true;
  window._chatwootBridgeInstalled = true;
  var userScript = %1;
  var userDataSent = false;
  window.ReactNativeWebView = {
    postMessage: function (data) {
      try {
        var text = typeof data === 'string' ? data : JSON.stringify(data);
        if (text.indexOf('chatwoot-widget:') === 0) text = text.substring('chatwoot-widget:'.length);
        var message = JSON.parse(text);
        if (message && message.event === 'loaded' && !userDataSent) {
          userDataSent = true;
          setTimeout(function () {
            try { (0, eval)(userScript); } catch (e) { console.error('[Chatwoot] user script error:', e); }
          }, 200);
        }
      } catch (e) {}
    }
  };
  return true;
})())JS")
        .arg(jsString(userScript), jsString(origin));
}

}  // namespace corvanta::commerce
