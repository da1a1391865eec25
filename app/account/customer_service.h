#pragma once
// The customer-service setting of the client configuration ("crisp") and
// the seam through which the chat pages open. The chat pages live above
// this layer and register their opener at start-up; without one the login
// page shows no customer-service button.
//
//   CustomerServiceTarget t = parseCustomerServiceSetting(config.crisp);
//   setCustomerServiceOpener([](const CustomerServiceTarget& t, SheetType s) { return new ChatPage(t); });

#include <functional>
#include <optional>
#include <variant>

#include <QString>

class QWidget;

namespace corvanta::account {

// "chatwoot://host/token": the base URL and the website token.
struct ChatwootTarget {
    QString baseUrl;
    QString websiteToken;
    bool operator==(const ChatwootTarget&) const = default;
};
// "salesmartly://id": the widget identifier.
struct SalesmartlyTarget {
    QString widgetId;
    bool operator==(const SalesmartlyTarget&) const = default;
};
// Anything else: the Crisp website id (the whole value).
struct CrispTarget {
    QString websiteId;
    bool operator==(const CrispTarget&) const = default;
};
// A Chatwoot or Salesmartly value that names nothing usable.
struct CustomerServiceFormatError {
    QString message;
    bool operator==(const CustomerServiceFormatError&) const = default;
};

using CustomerServiceTarget = std::variant<ChatwootTarget, SalesmartlyTarget, CrispTarget, CustomerServiceFormatError>;

// The prefixes are compared in lower case. A Chatwoot rest is split at "/":
// fewer than two parts is chatwootConfigFormatError; the first part gets
// "https://" unless it starts with "http"; a rest that starts with
// "http://" or "https://" keeps its scheme (the base is scheme and host, the
// token the path after it). An empty Salesmartly rest is
// salesmartlyConfigFormatError; one leading "/" is dropped.
CustomerServiceTarget parseCustomerServiceSetting(const QString& value);

// What both entries make of a parsed target before opening it. A Chatwoot
// base must be an http or https address with a host and nothing after it
// (given back in its normal form), and the token must not be empty: else
// chatwootConfigFormatError. A Salesmartly address without a scheme gets
// "https://" in front; it must then be an http or https address with a
// host: else salesmartlyConfigFormatError. Other targets pass unchanged.
CustomerServiceTarget checkCustomerServiceTarget(const CustomerServiceTarget& target);

// Builds the chat page for a target (never a format error) to be shown in
// the customer-service frame.
using CustomerServiceOpener = std::function<QWidget*(const CustomerServiceTarget& target)>;
void setCustomerServiceOpener(CustomerServiceOpener opener);
// None until a chat layer registered one.
const CustomerServiceOpener& customerServiceOpener();

}  // namespace corvanta::account
