// The account centre's links out: the customer-service values as both
// entries read them, the customer-service tile opening each chat page with
// the page's records (or the message), and the website and group links
// through the URL opener with their failure texts.

#include <QLabel>
#include <QTest>

#include "account/customer_service.h"
#include "account/records/client_config.h"
#include "commerce/account_centre/account_center_view.h"
#include "commerce/account_centre_fixture.h"
#include "commerce/account_links/account_links.h"
#include "support/fake_url_opener.h"
#include "support/scoped_locale.h"
#include "widgets/navigator.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using account::ChatwootTarget;
using account::CrispTarget;
using account::CustomerServiceFormatError;
using account::CustomerServiceTarget;
using account::SalesmartlyTarget;
using test::AccountCentreFixture;

// Puts a target into words for the message of a failed expectation. The three page kinds are tried
// with get_if, and whatever is left must be the format error. The closing std::get rests on that:
// with a fifth kind in the variant it would throw std::bad_variant_access until a branch is added
// here.
std::string describe(const CustomerServiceTarget& target)
{
    if (const auto* t = std::get_if<ChatwootTarget>(&target))
        return "chatwoot " + t->baseUrl.toStdString() + " " + t->websiteToken.toStdString();
    if (const auto* t = std::get_if<SalesmartlyTarget>(&target))
        return "salesmartly " + t->widgetId.toStdString();
    if (const auto* t = std::get_if<CrispTarget>(&target))
        return "crisp " + t->websiteId.toStdString();
    return "error " + std::get<CustomerServiceFormatError>(target).message.toStdString();
}

CustomerServiceTarget checked(const QString& value)
{
    return account::checkCustomerServiceTarget(account::parseCustomerServiceSetting(value));
}

TEST(CustomerServiceSetting, ParsedAndCheckedAsBothEntriesOpenIt)
{
    // The messages are loaded before the expected errors are built, because a format error is
    // compared by its text and both sides must take it from the same catalogue.
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    const l10n::LocalizedMessages m;
    const CustomerServiceTarget chatwootError = CustomerServiceFormatError{m.chatwootConfigFormatError()};
    const CustomerServiceTarget salesmartlyError = CustomerServiceFormatError{m.salesmartlyConfigFormatError()};
    const struct {
        const char* value;
        CustomerServiceTarget target;
    } cases[] = {
        {"CHATWOOT://host/abc", ChatwootTarget{QStringLiteral("https://host"), QStringLiteral("abc")}},
        {"chatwoot://host", chatwootError},
        {"chatwoot://http://host/abc", ChatwootTarget{QStringLiteral("http://host"), QStringLiteral("abc")}},
        {"chatwoot://host/a/b", ChatwootTarget{QStringLiteral("https://host"), QStringLiteral("a/b")}},
        {"chatwoot://HTTPS://host:8443/t", ChatwootTarget{QStringLiteral("https://host:8443"), QStringLiteral("t")}},
        {"chatwoot://host/", chatwootError},
        {"chatwoot://ftp://host/t", chatwootError},
        {"chatwoot://host name/t", chatwootError},
        {"salesmartly://", salesmartlyError},
        {"salesmartly://xyz", SalesmartlyTarget{QStringLiteral("https://xyz")}},
        {"salesmartly:///https://x", SalesmartlyTarget{QStringLiteral("https://x")}},
        {"salesmartly://ftp://x", salesmartlyError},
        {"salesmartly://javascript:alert(1)", salesmartlyError},
        {"abc", CrispTarget{QStringLiteral("abc")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CustomerServiceTarget target = checked(QString::fromUtf8(c.value));
        // Variants are equal only when both the kind and the contents match, so a Chatwoot error
        // does not pass for a Salesmartly one: their messages are compared too.
        EXPECT_TRUE(target == c.target) << describe(target);
    }
}

// Replaces the chat pages with a recorder. SetUp installs a page factory that notes what it was
// asked to open, connects the customer-service tile to the action under test and waits for the
// account view. The tests then change the current configuration, run an action, and read either
// `opened`, the fake browser or the snack bar.
struct AccountLinks : AccountCentreFixture {
    // One call of the page factory. The records are optional, so a page that was given none can be
    // told from one given records with empty fields.
    struct Opened {
        CustomerServiceTarget target;
        std::optional<account::UserInfo> user;
        std::optional<account::SubscribeInfo> subscription;
    };
    std::vector<Opened> opened;
    corvanta::test::FakeUrlOpener browser;
    AccountCenterView* view = nullptr;

    void SetUp() override
    {
        AccountCentreFixture::SetUp();
        // The factory is kept outside this object and captures `this`, so it has to be taken out
        // again in TearDown. It returns a plain label, which lets navigation go on as it would
        // with a chat page.
        setChatPageFactory([this](const CustomerServiceTarget& target, std::optional<account::UserInfo> user,
                                  std::optional<account::SubscribeInfo> subscription) -> QWidget* {
            opened.push_back({target, std::move(user), std::move(subscription)});
            return new QLabel(QStringLiteral("chat"));
        });
        setAccountTileAction(AccountTile::customerService, &openAccountCustomerService);
        // The configuration is in place before the view is built. "site-1" has no prefix, so it
        // stands for a Crisp id until a test sets something else.
        setConfig([](account::ClientConfig& c) { c.crisp = QStringLiteral("site-1"); });
        view = w->open<AccountCenterView>(
            [this] { return new AccountCenterView(AccountCentreEnvironment{&panel, &container()}); });
        // The tile looked up by the first test belongs to the account body, so the view must have
        // reached it. If this assertion fails, GoogleTest skips the test body but still runs
        // TearDown, and the hooks are removed either way.
        ASSERT_TRUE(until([this] { return view->body() == AccountCenterView::Body::account; }));
    }
    void TearDown() override
    {
        // Both hooks go before the base fixture is taken down, so nothing can call the recorder
        // while the window and panel are closing or after this object has gone.
        setChatPageFactory({});
        setAccountTileAction(AccountTile::customerService, {});
        AccountCentreFixture::TearDown();
    }
    static void setConfig(const std::function<void(account::ClientConfig&)>& change)
    {
        // Starts from a default configuration at each call, so no value carries over from an
        // earlier one, and makes it current only once the change is complete.
        auto config = std::make_shared<account::ClientConfig>();
        change(*config);
        account::setCurrentClientConfig(config);
    }
    // Collects the bars that are direct children of the navigator. They are held as QPointer
    // because the caller runs events between two calls, and a bar deleted in that time then reads
    // as null.
    std::vector<QPointer<QWidget>> snackBars() const
    {
        std::vector<QPointer<QWidget>> out;
        for (QWidget* bar : w->nav->findChildren<QWidget*>(QStringLiteral("corvantaSnackBar"), Qt::FindDirectChildrenOnly))
            out.emplace_back(bar);
        return out;
    }
    // The text of the snack bar one action shows; "" for none.
    QString snackAfter(const std::function<void()>& action)
    {
        // An earlier action's bar may still be showing, so the new one is found by comparing the
        // bars before and after. A bar deleted meanwhile has become null in `before`, so a new bar
        // at the same address is not mistaken for it.
        const std::vector<QPointer<QWidget>> before = snackBars();
        action();
        w->settle();
        for (const QPointer<QWidget>& bar : snackBars()) {
            if (std::find(before.begin(), before.end(), bar) != before.end())
                continue;
            auto* label = bar->findChild<QLabel*>();
            return label ? label->text() : QString();
        }
        return {};
    }
};

TEST_F(AccountLinks, TheCustomerServiceTileOpensEachChatWithTheAccountRecords)
{
    AccountTileButton* tile = view->tile(QStringLiteral("customerService"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(until([this] { return opened.size() == 1; }));
    EXPECT_TRUE(opened[0].target == CustomerServiceTarget(CrispTarget{QStringLiteral("site-1")}));
    ASSERT_TRUE(opened[0].user);
    EXPECT_EQ(opened[0].user->email, QStringLiteral("centre@demo.test"));
    ASSERT_TRUE(opened[0].subscription);
    EXPECT_EQ(opened[0].subscription->plan.id, 2);

    // The view stays open while the value changes, so the action has to read the current
    // configuration at each call. The tile is clicked only for the first chat; from here on the
    // action is called directly.
    setConfig([](account::ClientConfig& c) { c.crisp = QStringLiteral("Chatwoot://chat.example/tok"); });
    openAccountCustomerService(tile);
    ASSERT_TRUE(until([this] { return opened.size() == 2; }));
    EXPECT_TRUE(opened[1].target
                == CustomerServiceTarget(ChatwootTarget{QStringLiteral("https://chat.example"), QStringLiteral("tok")}));
    ASSERT_TRUE(opened[1].user);
    EXPECT_EQ(opened[1].user->email, QStringLiteral("centre@demo.test"));
    EXPECT_TRUE(opened[1].subscription);

    setConfig([](account::ClientConfig& c) { c.crisp = QStringLiteral("salesmartly://chat.example/w"); });
    openAccountCustomerService(tile);
    ASSERT_TRUE(until([this] { return opened.size() == 3; }));
    EXPECT_TRUE(opened[2].target == CustomerServiceTarget(SalesmartlyTarget{QStringLiteral("https://chat.example/w")}));
    EXPECT_FALSE(opened[2].user) << "the Salesmartly page takes no records";
}

TEST_F(AccountLinks, AValueThatOpensNothingIsTheMessage)
{
    const l10n::LocalizedMessages m;
    // The first three rows end in the same message although they differ: no configuration at all,
    // a default one, and one whose value is empty. The last two have a known prefix with nothing
    // usable after it, and each gets the message of its own service.
    const struct {
        const char* name;
        std::shared_ptr<account::ClientConfig> config;
        QString message;
    } cases[] = {
        {"no configuration", nullptr, m.noFoundSubscription()},
        {"no value", std::make_shared<account::ClientConfig>(), m.noFoundSubscription()},
        {"empty value", std::make_shared<account::ClientConfig>(account::ClientConfig{.crisp = QString()}),
         m.noFoundSubscription()},
        {"no token", std::make_shared<account::ClientConfig>(account::ClientConfig{.crisp = QStringLiteral("chatwoot://host")}),
         m.chatwootConfigFormatError()},
        {"bare Salesmartly",
         std::make_shared<account::ClientConfig>(account::ClientConfig{.crisp = QStringLiteral("salesmartly://")}),
         m.salesmartlyConfigFormatError()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        account::setCurrentClientConfig(c.config);
        EXPECT_EQ(snackAfter([this] { openAccountCustomerService(view); }), c.message);
    }
    // Checked once after all the rows: the message comes instead of a page, never beside one.
    EXPECT_TRUE(opened.empty());
}

TEST_F(AccountLinks, CommunityLinksOpenInTheBrowserOrSayWhy)
{
    // In Chinese: the refusals are the catalogue's, not English words.
    const corvanta::test::ScopedLocale chinese(QStringLiteral("zh_CN"));
    const l10n::LocalizedMessages m;
    // Both links are optional, so a link that is absent and one that is present but empty can be
    // separate rows.
    const auto withLinks = [](std::optional<QString> site, std::optional<QString> group) {
        auto c = std::make_shared<account::ClientConfig>();
        c->hostSource = std::move(site);
        c->customer = std::move(group);
        return c;
    };
    // An empty `snack` means that no bar may appear, and a null `opened` means that the browser
    // must not be called. Only "the system refuses" sets both: the address passes the check and
    // reaches the opener, which then reports failure. The script and file addresses are stopped
    // earlier, so the opener records nothing although it would have succeeded.
    const struct {
        const char* name;
        std::shared_ptr<account::ClientConfig> config;
        const char* linkType;
        bool browserSucceeds;
        QString snack;
        const char* opened;
    } cases[] = {
        {"no configuration", nullptr, "website", true, m.cannotGetConfigError(), nullptr},
        {"empty website", withLinks(QString(), QStringLiteral("https://g.example/")), "website", true,
         m.cannotGetOfficialWebsiteUrl(), nullptr},
        {"no group", withLinks(QStringLiteral("https://site.example/"), std::nullopt), "group", true, m.cannotGetGroupUrl(),
         nullptr},
        {"another kind", withLinks(QStringLiteral("https://site.example/"), QStringLiteral("https://g.example/")), "shop",
         true, m.unknownLinkType(), nullptr},
        {"a script address", withLinks(QStringLiteral("javascript:alert(1)"), std::nullopt), "website", true,
         QStringLiteral("无法打开链接:不是http或https地址"), nullptr},
        {"a file address", withLinks(std::nullopt, QStringLiteral("file:///etc/passwd")), "group", true,
         QStringLiteral("无法打开链接:不是http或https地址"), nullptr},
        {"the system refuses", withLinks(QStringLiteral("https://site.example/"), std::nullopt), "website", false,
         QStringLiteral("无法打开链接:系统未能打开该地址"), "https://site.example/"},
        {"website", withLinks(QStringLiteral("https://site.example/"), std::nullopt), "website", true, QString(),
         "https://site.example/"},
        {"group", withLinks(std::nullopt, QStringLiteral("https://t.example/join?x=1")), "group", true, QString(),
         "https://t.example/join?x=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        account::setCurrentClientConfig(c.config);
        browser.succeeds = c.browserSucceeds;
        // The opener is shared by all the rows, so its record is cleared before each one;
        // otherwise the count of one below would include earlier links.
        browser.opened.clear();
        EXPECT_EQ(snackAfter([&] { openCommunityLink(view, QString::fromLatin1(c.linkType)); }), c.snack);
        if (c.opened) {
            ASSERT_EQ(browser.opened.size(), 1u);
            EXPECT_EQ(browser.opened[0], QUrl(QString::fromLatin1(c.opened)));
        } else {
            EXPECT_TRUE(browser.opened.empty());
        }
    }
}

}  // namespace
}  // namespace corvanta::commerce
