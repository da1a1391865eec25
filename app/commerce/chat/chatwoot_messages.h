#pragma once
// What the Chatwoot page tells the website widget, without a web view: the
// widget address, the locale code, the messages ("chatwoot-widget:" and one
// JSON object each) and the two page scripts. The user's data is built with
// the JSON library and goes into the scripts as JSON strings only, so no
// quote in an e-mail or a plan name can become script.
//
//   QUrl url = buildChatwootWidgetUrl(base, token, chatwootLocale());
//   QString user = buildChatwootUserScript(userInfo, subscribeInfo, chatwootLocale(), origin);
//   view->runJavaScript(chatwootBridgeScript(user, origin));

#include <optional>
#include <vector>

#include <QString>
#include <QUrl>

#include "account/records/account_records.h"
#include "base/json.h"

namespace corvanta::commerce {

// The locale code for an active locale name: the whole name, else the part
// before its first "_", looked up in the widget's table; "en" otherwise and
// for no name.
QString chatwootLocale(const std::optional<QString>& activeLocaleName);
// Of the localisation runtime's active locale name.
QString chatwootLocale();

// baseUrl + "/widget" with website_token and locale as query values (each
// percent-encoded, "+" too, so a token cannot change the address).
QUrl buildChatwootWidgetUrl(const QString& baseUrl, const QString& websiteToken, const QString& locale);

// scheme://host[:port] as a page's location.origin gives it.
QString chatwootOrigin(const QUrl& url);

// The attributes in order: platform, balance and commission_balance above
// 0 (with a user), plan_name, expired_at, transfer_enable, used_traffic
// (with a subscription). Empty without either.
base::Json chatwootCustomAttributes(const std::optional<account::UserInfo>& userInfo,
                                    const std::optional<account::SubscribeInfo>& subscribeInfo);
// set-user (a user with an e-mail), set-locale (always), set-custom-attributes
// (when there are any), in this order.
std::vector<base::Json> chatwootMessages(const std::optional<account::UserInfo>& userInfo,
                                         const std::optional<account::SubscribeInfo>& subscribeInfo,
                                         const QString& locale);
// "chatwoot-widget:" + the object's JSON text.
QString chatwootMessageText(const base::Json& message);

// One line per message posting its text to the page window, for origin only.
QString buildChatwootUserScript(const std::optional<account::UserInfo>& userInfo,
                                const std::optional<account::SubscribeInfo>& subscribeInfo, const QString& locale,
                                const QString& origin);

// At the start of every document: ReactNativeWebView with a postMessage
// that does nothing, unless the page has one.
QString chatwootPlaceholderScript();
// Run after every finished load: once per document (_chatwootBridgeInstalled)
// and only in a document of origin, replaces ReactNativeWebView with one
// whose first "loaded" event runs userScript 200 ms later. Its value is true
// once the document has the bridge (or was not one to get it).
QString chatwootBridgeScript(const QString& userScript, const QString& origin);

}  // namespace corvanta::commerce
