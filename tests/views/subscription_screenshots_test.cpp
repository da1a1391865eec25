// The subscription card and the offline banner in both themes at the two
// window sizes, standing where the dashboard's top area puts them.

#include <QDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "demo_panel.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "support/run_task.h"
#include "support/screenshot_support.h"
#include "views/home/subscription_card.h"
#include "views/home/subscription_card_parts.h"
#include "views/home/subscription_offline_banner.h"
#include "views/views_fixture.h"
#include "widgets/theme_scope.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;
using standins::PanelScript;

// The 64-bit type matters: 100 * gib below is 107374182400 bytes, far past what a 32-bit int can
// hold.
constexpr std::int64_t gib = std::int64_t(1) << 30;
constexpr std::int64_t day = 86400;

// The dashboard's column: the card at the top, the page's background behind.
class TopArea : public QWidget {
public:
    // Adding the card to the layout makes it a child of this widget, so the card lives and dies
    // with the page.
    explicit TopArea(QWidget* card)
    {
        // A child widget does not fill its own background by default; this paints the palette's
        // window colour behind the card.
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->addWidget(card);
        // The stretch takes the spare height, so the card stays at the top in the tall window too.
        column->addStretch(1);
    }
};

// Builds a plan record from relative figures: expiresIn is in seconds from now, usedGb is in units
// of gib against a fixed quota of 100.
std::shared_ptr<const account::SubscribeInfo> subscription(std::int64_t expiresIn, std::int64_t usedGb,
                                                            std::int64_t resetDay)
{
    account::SubscribeInfo info;
    info.plan = {2, QStringLiteral("Pro"), std::nullopt};
    // The scheduler counts milliseconds and the record seconds, hence the division before the
    // offset is added.
    info.expiredAt = base::scheduler().nowMs() / 1000 + expiresIn;
    // A tenth counts as upload and the remainder as download. Taking d by subtraction keeps u + d
    // exactly at usedGb * gib even where the division rounds: 45 gives 4831838208 up and
    // 43486543872 down.
    info.u = usedGb * gib / 10;
    info.d = usedGb * gib - info.u;
    info.transferEnable = 100 * gib;
    info.resetDay = resetDay;
    return std::make_shared<const account::SubscribeInfo>(info);
}

TEST(Screenshots, SubscriptionCardAndOfflineBanner)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    // The API base is shared by the whole process, so the value found here is put back after the
    // loops.
    const std::optional<QString> savedBase = shell::currentApiBaseUrl();
    // Each name selects the state set up below and also goes into the file name. Six names, two
    // sizes and two themes give 24 pictures.
    const QStringList names{"subscription-loading", "subscription-error",  "subscription-expiring",
                            "subscription-reset-package", "offline-banner", "offline-reconnecting"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // Everything is built anew for each picture. The order counts: the window is
                // declared after the clock, panel and resolver it or its card points at, so it is
                // destroyed before them.
                corvanta::test::VirtualClock clock;
                DemoPanel demo;
                shell::setCurrentApiBaseUrl(demo.apiBase());
                account::setCurrentClientConfig(nullptr);
                account::PanelApiService panel;
                account::PanelHostResolver resolver({demo.configSourceUrl()}, {demo.base(), demo.base()});
                const QByteArray token = demo.signUp(QStringLiteral("maria.lopez@mailbox.example"),
                                                     QStringLiteral("pass-word"))
                                             .token;
                corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(token)));
                test::ViewsWindow w(size, &clock);
                auto* scope = new widgets::ThemeScope(w.host);
                scope->setMode(mode);

                auto& c = w.container;
                auto user = std::make_shared<const account::UserInfo>(
                    account::UserInfo{QStringLiteral("maria.lopez@mailbox.example"), 0, 0});
                // Replies are scripted before the card is built, so its first request already
                // meets them. Unanswered, it leaves the card loading.
                if (name == QStringLiteral("subscription-loading"))
                    demo.scriptApi("/user/info", PanelScript::neverAnswer());
                if (name == QStringLiteral("subscription-error"))
                    demo.scriptApi("/user/info", PanelScript::json(500, R"({"message": "Server error"})"));
                // The records go straight into the container: three days and one hour left, 45 of
                // 100 used.
                if (name == QStringLiteral("subscription-expiring")) {
                    c.notifier(storage::userInfoProvider).setState(user);
                    c.notifier(storage::subscribeInfoProvider).setState(subscription(3 * day + 3600, 45, 12));
                }
                if (name == QStringLiteral("subscription-reset-package")) {
                    c.notifier(storage::userInfoProvider).setState(user);
                    c.notifier(storage::subscribeInfoProvider).setState(subscription(20 * day, 85, 12));
                }
                if (name.startsWith(QStringLiteral("offline"))) {
                    corvanta::test::runTask(resolver.enterOfflineMode());
                    // With this request left hanging, a reconnect cannot finish before the picture
                    // is taken.
                    demo.server().script("/config/client", PanelScript::neverAnswer());
                }

                // Set inside the build function, because open returns the TopArea around the card
                // and not the card itself.
                SubscriptionCard* card = nullptr;
                w.open<TopArea>([&] {
                    card = new SubscriptionCard(SubscriptionCardEnvironment{&panel, &resolver, &c});
                    return new TopArea(card);
                });
                if (name == QStringLiteral("offline-reconnecting"))
                    card->banner()->reconnectButton()->click();
                // For every name but subscription-error the condition holds at once; that one
                // needs time for the 500 reply to reach the card.
                corvanta::test::processEventsUntil(
                    [&] {
                        return name != QStringLiteral("subscription-error") || card->view() == SubscriptionCard::View::error;
                    },
                    5000ms);
                w.settle();
                const QString file = corvanta::test::screenshotFile(dir, name, mode, size);
                // EXPECT lets the remaining pictures be taken when one cannot be saved.
                EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
            }
        }
    }
    shell::setCurrentApiBaseUrl(savedBase);
    account::setCurrentClientConfig(nullptr);
}

}  // namespace
}  // namespace corvanta::views
