#include "account/customer_service.h"

#include <QStringList>

#include "l10n/localized_messages.h"

namespace corvanta::account {

namespace {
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
    QString base = scheme + parts.first();
    if (!base.startsWith(QStringLiteral("http")))
        base = QStringLiteral("https://") + base;
    return ChatwootTarget{base, parts.mid(1).join(QLatin1Char('/'))};
}
}  // namespace

CustomerServiceTarget parseCustomerServiceSetting(const QString& value)
{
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
CustomerServiceOpener& openerSlot()
{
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
