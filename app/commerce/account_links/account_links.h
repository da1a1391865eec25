#pragma once
// The account centre's tiles that lead out: the official website and the
// group in the system browser, and the customer-service chat named by the
// client configuration's "crisp" value, opened in the customer-service
// frame with the account centre's records. The chat pages live in the web
// library, which sets the page factory at start-up.
//
//   setAccountTileAction(AccountTile::website, [](QWidget* from) { openCommunityLink(from, "website"); });
//   setAccountTileAction(AccountTile::customerService, &openAccountCustomerService);

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "account/customer_service.h"
#include "account/records/account_records.h"

class QWidget;

namespace corvanta::commerce {

// Builds the chat page of a checked target (never a format error); the
// sign-in page hands no records.
using ChatPageFactory = std::function<QWidget*(const account::CustomerServiceTarget& target,
                                               std::optional<account::UserInfo> userInfo,
                                               std::optional<account::SubscribeInfo> subscribeInfo)>;
void setChatPageFactory(ChatPageFactory factory);
const ChatPageFactory& chatPageFactory();

// linkType "website" ("host_source") or "group" ("Customer"). A failure is a
// 4-second snack bar while context lives: the failure text itself, or
// "Unable to open link:" and the reason when the address would not open
// (not http or https, or the system refused it).
void openCommunityLink(QWidget* context, const QString& linkType);

// The customer-service tile: noFoundSubscription without a value, else the
// Chatwoot, Salesmartly or Crisp page.
void openAccountCustomerService(QWidget* context);
// The two pseudo-URL forms; a format error is the snack bar.
void openChatwootChat(QWidget* context, const QString& value);
void openSalesmartlyChat(QWidget* context, const QString& value);

// The chat page in a page scaffold titled onlineCustomerService, as an
// adaptive page of 450.
QCoro::Task<> openCustomerServicePage(QWidget* context, std::function<QWidget*()> page);

}  // namespace corvanta::commerce
