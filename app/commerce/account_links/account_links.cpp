/*
 * Answers taps on the tiles that lead out, either with a page in the system browser or with a chat
 * page. A community link runs in one pass: the address is taken from the client configuration and
 * handed to the browser, and a failure on the way is thrown and becomes a snack bar in
 * openCommunityLink. A chat tap picks the service by the prefix of the configured value, and all
 * forms meet in openChatTarget, which has the shared page factory build the page. That factory has
 * to be set before the first tap, since without one openChatTarget returns silently.
 */
#include "commerce/account_links/account_links.h"

#include <stdexcept>

#include <QUrl>

#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "commerce/account_centre/account_center_view.h"
#include "l10n/localized_messages.h"
#include "platform/url_opener.h"
#include "shell/text_error.h"
#include "widgets/bottom_sheet.h"
#include "widgets/page_scaffold.h"
#include "widgets/sheet_props.h"

namespace corvanta::commerce {

namespace {

// Function-local, so it is built at first use and can be set whatever the order of static
// initialisation. It holds an empty function until setChatPageFactory is called.
ChatPageFactory& factorySlot()
{
    static ChatPageFactory factory;
    return factory;
}

// The search begins with context itself, so the account centre passed directly is found too; a
// null context gives nullptr.
AccountCenterView* accountCentreOf(QWidget* context)
{
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<AccountCenterView*>(w))
            return view;
    }
    return nullptr;
}

// The account centre's snack bar; any other context shows its own.
void showAccountMessage(QWidget* context, const QString& text)
{
    if (!context)
        return;
    if (AccountCenterView* view = accountCentreOf(context))
        view->showAccountSnack(text);
    else
        widgets::showSnackBar(context, text, accountSnackTime);
}

// A null record becomes nullopt. Otherwise the value is copied, so the page being built does not
// share the account centre's record.
template <typename T>
std::optional<T> copyOf(const std::shared_ptr<const T>& record)
{
    return record ? std::optional<T>(*record) : std::nullopt;
}

// The resolver is initialised before each read. The result can be null, and both callers test for
// it.
std::shared_ptr<const account::ClientConfig> clientConfig()
{
    account::initPanelHostResolver();
    return account::currentClientConfig();
}

// Steps 2 to 5 fail with their texts; the address as written otherwise.
QString communityLinkAddress(const QString& linkType)
{
    const l10n::LocalizedMessages m;
    const std::shared_ptr<const account::ClientConfig> config = clientConfig();
    if (!config)
        throw shell::TextError(m.cannotGetConfigError());
    if (linkType == QLatin1String("website")) {
        // A missing value and an empty one end in the same refusal.
        const QString address = config->hostSource.value_or(QString());
        if (address.isEmpty())
            throw shell::TextError(m.cannotGetOfficialWebsiteUrl());
        return address;
    }
    if (linkType == QLatin1String("group")) {
        const QString address = config->customer.value_or(QString());
        if (address.isEmpty())
            throw shell::TextError(m.cannotGetGroupUrl());
        return address;
    }
    throw shell::TextError(m.unknownLinkType());
}

// Both refusals are plain runtime errors, not TextError: openCommunityLink tells them apart by
// type and puts "Unable to open link" before these only.
void openInBrowser(const QString& address)
{
    const QUrl url(address);
    if (!platform::UrlOpener::isAllowed(url))
        throw std::runtime_error(l10n::LocalizedMessages().linkNotWebAddress().toStdString());
    if (!platform::urlOpener().openUrl(url))
        throw std::runtime_error(l10n::LocalizedMessages().linkNotOpenedBySystem().toStdString());
}

void openChatTarget(QWidget* context, const account::CustomerServiceTarget& target, bool withRecords)
{
    // A format error is reported before the factory is looked at, so the user sees it even when no
    // chat page can be built.
    if (const auto* error = std::get_if<account::CustomerServiceFormatError>(&target)) {
        showAccountMessage(context, error->message);
        return;
    }
    const ChatPageFactory& factory = chatPageFactory();
    if (!factory)
        return;
    std::optional<account::UserInfo> userInfo;
    std::optional<account::SubscribeInfo> subscribeInfo;
    // Records go along only if the context lies inside an account centre; from elsewhere both stay
    // nullopt, even with withRecords true.
    if (AccountCenterView* view = accountCentreOf(context); view && withRecords) {
        userInfo = copyOf(view->state()->fields().userInfo);
        subscribeInfo = copyOf(view->state()->fields().subscribeInfo);
    }
    // Everything is captured by value, because the page may be built after this function has
    // returned and its references are gone.
    auto build = [factory, target, userInfo, subscribeInfo] { return factory(target, userInfo, subscribeInfo); };
    base::detach(openCustomerServicePage(context, build), "customer service page");
}

}  // namespace

void setChatPageFactory(ChatPageFactory factory)
{
    factorySlot() = std::move(factory);
}

const ChatPageFactory& chatPageFactory()
{
    return factorySlot();
}

void openCommunityLink(QWidget* context, const QString& linkType)
{
    std::optional<QString> failure;
    try {
        // TextError has its handler first, so its text is shown as it stands; the general handler
        // adds the prefix.
        openInBrowser(communityLinkAddress(linkType));
    } catch (const shell::TextError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = l10n::LocalizedMessages().unableToOpenLink() + QStringLiteral(":") + QString::fromUtf8(e.what());
    }
    if (failure && context)
        widgets::showSnackBar(context, *failure, accountSnackTime);
}

void openAccountCustomerService(QWidget* context)
{
    const std::shared_ptr<const account::ClientConfig> config = clientConfig();
    const QString value = config ? config->crisp.value_or(QString()) : QString();
    if (value.isEmpty()) {
        showAccountMessage(context, l10n::LocalizedMessages().noFoundSubscription());
        return;
    }
    const QString lower = value.toLower();
    if (lower.startsWith(QLatin1String("chatwoot://")))
        openChatwootChat(context, value);
    else if (lower.startsWith(QLatin1String("salesmartly://")))
        openSalesmartlyChat(context, value);
    else
        openChatTarget(context, account::CrispTarget{value}, true);
}

void openChatwootChat(QWidget* context, const QString& value)
{
    openChatTarget(context, account::checkCustomerServiceTarget(account::parseCustomerServiceSetting(value)), true);
}

void openSalesmartlyChat(QWidget* context, const QString& value)
{
    // Unlike the other two services, this one gets no account records.
    openChatTarget(context, account::checkCustomerServiceTarget(account::parseCustomerServiceSetting(value)), false);
}

// page is taken by value so that it stays in the coroutine's frame across the wait; it is called
// only when the adaptive page asks for its content.
QCoro::Task<> openCustomerServicePage(QWidget* context, std::function<QWidget*()> page)
{
    if (!context)
        co_return;
    auto opening = widgets::openAdaptivePage(
        context,
        [page](widgets::SheetType) -> QWidget* {
            widgets::PageScaffoldOptions options;
            options.title = l10n::LocalizedMessages().onlineCustomerService();
            options.body = page();
            return new widgets::PageScaffold(std::move(options));
        },
        450);
    co_await opening;
}

}  // namespace corvanta::commerce
