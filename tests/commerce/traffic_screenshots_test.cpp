// The traffic log page as the account centre opens it (a side sheet of 450,
// a page in the mobile view) in its list, empty and error states, and the
// gift-card section closed, open with a code and busy, in both themes at
// the two window sizes.

#include <QDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/records/client_config.h"
#include "commerce/gift_card/gift_card_section.h"
#include "commerce/traffic/traffic_detail_page.h"
#include "demo_panel.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "support/run_task.h"
#include "support/screenshot_support.h"
#include "views/views_fixture.h"
#include "widgets/text_field.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;

using corvanta::test::until;

QString shotFile(const QString& name, core::ThemeMode mode, QSize size)
{
    return corvanta::test::screenshotFile(QStringLiteral(CORVANTA_SCREENSHOT_DIR), name, mode, size);
}

// Six names, two sizes and two themes give 24 images. Clock, demo panel, service and window are
// built anew inside the innermost loop, so a scripted error or an unanswered request from one shot
// cannot reach the next.
TEST(Screenshots, TrafficAndGiftCard)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(CORVANTA_SCREENSHOT_DIR)));
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    // The base address lives outside the test objects, and each pass points it at its own demo
    // panel. It is kept here so that the end of the test can put it back.
    const std::optional<QString> savedBase = shell::currentApiBaseUrl();
    const QStringList names{"traffic-list", "traffic-empty", "traffic-error",
                            "gift-card-closed", "gift-card-open", "gift-card-busy"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                corvanta::test::VirtualClock clock;
                DemoPanel demo;
                shell::setCurrentApiBaseUrl(demo.apiBase());
                auto config = std::make_shared<account::ClientConfig>();
                // With exchange 2 a gift card is redeemed at /user/gift-card/redeem, the path
                // scripted below for the busy shot. Another value could send the code elsewhere
                // and leave that script without effect.
                config->exchange = 2;
                account::setCurrentClientConfig(config);
                account::PanelApiService panel;
                DemoPanel::Account& a = demo.signUp(QStringLiteral("maria.lopez@mailbox.example"), QStringLiteral("pw"));
                // The error shot also gets 30 records. They do not show, because the scripted 500
                // answers in place of the log.
                demo.setTrafficLog(a, name == QStringLiteral("traffic-empty") ? 0 : 30);
                if (name == QStringLiteral("traffic-error"))
                    demo.scriptApi("/user/stat/getTrafficLog",
                                   standins::PanelScript::json(500, R"({"message":"Traffic statistics are being rebuilt, try again later"})"));
                // A request that gets no answer keeps the submission running, so the grab further
                // down finds the section still busy.
                if (name == QStringLiteral("gift-card-busy"))
                    demo.scriptApi("/user/gift-card/redeem", standins::PanelScript::neverAnswer());
                corvanta::test::runTask(panel.saveAuthToken(QString::fromUtf8(a.token)));
                views::test::ViewsWindow w(size, &clock);
                auto* scope = new widgets::ThemeScope(w.host);
                scope->setMode(mode);
                w.settle();

                if (name.startsWith(QStringLiteral("traffic"))) {
                    // The opening task is detached so that the test can go on and drive the clock
                    // itself. Waiting for the task here would leave nobody to advance the time it
                    // may need.
                    base::detach(openTrafficDetailPage(w.nav->top()->widget(), TrafficServices::on(panel)));
                    TrafficDetailPage* page = nullptr;
                    // The page may not exist during the first steps, so the search is repeated and
                    // the null check comes before view() is asked. Any state other than loading
                    // ends the wait, which lets one condition serve the list, empty and error
                    // shots.
                    ASSERT_TRUE(until(clock, [&] {
                        page = w.nav->findChild<TrafficDetailPage*>();
                        return page && page->view() != TrafficDetailPage::View::loading;
                    }));
                } else {
                    // The section as a tile of a card, the way the account centre holds it.
                    GiftCardSection* section = nullptr;
                    // The builder runs inside open() and hands back the outer widget, so the
                    // section is passed out through the captured pointer. The code below relies on
                    // open() having run the builder by the time it returns.
                    w.open<QWidget>([&] {
                        auto* pageBox = new QWidget;
                        auto* column = new QVBoxLayout(pageBox);
                        column->setContentsMargins(16, 16, 16, 16);
                        section = new GiftCardSection(true, [] {}, &panel);
                        column->addWidget(section);
                        column->addStretch(1);
                        return pageBox;
                    });
                    if (name != QStringLiteral("gift-card-closed")) {
                        section->setExpanded(true);
                        section->codeField()->setText(QStringLiteral("GIFT-DEMO-100"));
                    }
                    if (name == QStringLiteral("gift-card-busy"))
                        base::detach(section->submitGiftCard());
                }
                // The condition is never true, so this runs all of its 10 steps and gives running
                // animations and late layout some time before the picture is taken. Its result is
                // ignored on purpose.
                until(clock, [] { return false; }, 10);
                w.settle();
                const QString file = shotFile(name, mode, size);
                EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
            }
        }
    }
    shell::setCurrentApiBaseUrl(savedBase);
    account::setCurrentClientConfig(nullptr);
}

}  // namespace
}  // namespace corvanta::commerce
