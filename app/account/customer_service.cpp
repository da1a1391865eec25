/*
 * Turns one setting text into a typed chat target in two steps that run in order. Parsing looks at
 * the prefix and splits the text, so its result may still hold an unusable address; checking then
 * puts Chatwoot and Salesmartly addresses through QUrl. Both steps report failure as a variant
 * alternative, not by throwing. Apart from them, one slot holds the opener that the setter and the
 * getter share.
 */
#include "account/customer_service.h"

#include <QStringList>
#include <QUrl>

#include "l10n/localized_messages.h"

namespace corvanta::account {

namespace {
// Keep both prefixes in lower case: they are compared with a lowered copy of the value.
const QString chatwootPrefix = QStringLiteral("chatwoot://");
const QString salesmartlyPrefix = QStringLiteral("salesmartly://");

CustomerServiceTarget chatwootTarget(const QString& rest)
{
    // A rest with its own scheme: split after "scheme://", which would
    // otherwise give the base "https:".
    QString scheme;
    QString tail = rest;
    for (const QString& s : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (rest.startsWith(s, Qt::CaseInsensitive)) {
            scheme = rest.left(s.size());
            tail = rest.mid(s.size());
            break;
        }
    }
    const QStringList parts = tail.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return CustomerServiceFormatError{l10n::LocalizedMessages().chatwootConfigFormatError()};
    // Without its own scheme the base is a host: "httpbin.example" too.
    const QString base = scheme.isEmpty() ? QStringLiteral("https://") + parts.first() : scheme + parts.first();
    // The token may hold slashes itself: "host/a/b" gives "a/b". "host/" gives an empty token,
    // which passes here and fails in checkedChatwoot.
    return ChatwootTarget{base, parts.mid(1).join(QLatin1Char('/'))};
}
}  // namespace

CustomerServiceTarget parseCustomerServiceSetting(const QString& value)
{
    // The lowered copy serves the comparison; the cuts below use value, so tokens and ids keep
    // their case.
    const QString lower = value.toLower();
    if (lower.startsWith(chatwootPrefix))
        return chatwootTarget(value.mid(chatwootPrefix.size()));
    if (lower.startsWith(salesmartlyPrefix)) {
        QString rest = value.mid(salesmartlyPrefix.size());
        if (rest.isEmpty())
            return CustomerServiceFormatError{l10n::LocalizedMessages().salesmartlyConfigFormatError()};
        if (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return SalesmartlyTarget{rest};
    }
    return CrispTarget{value};
}

namespace {
bool isWebAddress(const QUrl& url)
{
    // QUrl gives the scheme in lower case, so "HTTPS" matches too.
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

CustomerServiceTarget checkedChatwoot(const ChatwootTarget& target)
{
    // StrictMode rejects malformed text that the default mode would try to repair.
    const QUrl base(target.baseUrl, QUrl::StrictMode);
    // "chatwoot://ftp://host/t" splits into "https://ftp:" and "/host/t".
    const bool bare = base.path().isEmpty() && !base.hasQuery() && !base.hasFragment() && base.userInfo().isEmpty()
                      && !target.baseUrl.endsWith(QLatin1Char(':'));
    if (!isWebAddress(base) || !bare || target.websiteToken.isEmpty())
        return CustomerServiceFormatError{l10n::LocalizedMessages().chatwootConfigFormatError()};
    return ChatwootTarget{base.toString(QUrl::FullyEncoded), target.websiteToken};
}

CustomerServiceTarget checkedSalesmartly(const SalesmartlyTarget& target)
{
    QString address = target.widgetId;
    if (!address.contains(QStringLiteral("://")))
        address = QStringLiteral("https://") + address;
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebAddress(url))
        return CustomerServiceFormatError{l10n::LocalizedMessages().salesmartlyConfigFormatError()};
    return SalesmartlyTarget{address};
}
}  // namespace

CustomerServiceTarget checkCustomerServiceTarget(const CustomerServiceTarget& target)
{
    if (const auto* chatwoot = std::get_if<ChatwootTarget>(&target))
        return checkedChatwoot(*chatwoot);
    if (const auto* salesmartly = std::get_if<SalesmartlyTarget>(&target))
        return checkedSalesmartly(*salesmartly);
    return target;
}

namespace {
CustomerServiceOpener& openerSlot()
{
    // Built on the first call, so registration does not depend on the initialisation order of
    // other globals.
    static CustomerServiceOpener opener;
    return opener;
}
}  // namespace

void setCustomerServiceOpener(CustomerServiceOpener opener)
{
    openerSlot() = std::move(opener);
}

const CustomerServiceOpener& customerServiceOpener()
{
    return openerSlot();
}

}  // namespace corvanta::account
