// The landing-proxy page and dialog and the campus card in both themes at
// the two window sizes: artefacts to look at, not compared.

#include <QDir>
#include <QGridLayout>
#include <gtest/gtest.h>

#include "core/campus_host.h"
#include "editors/campus/campus_card.h"
#include "editors/landing/landing_proxy_card.h"
#include "editors/landing/landing_proxy_dialog.h"
#include "editors/landing/landing_proxy_page.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "storage/config_providers.h"
#include "storage/preferences.h"
#include "support/run_task.h"
#include "views/views_fixture.h"
#include "widgets/sheet_props.h"
#include "widgets/text_field.h"
#include "widgets/theme_scope.h"
#include "window/controller_hosts.h"

namespace corvanta::editors {
namespace {

// Supplies the landing-proxy data for the pictures and, with the functions below, produces one
// file per combination of scene, size and theme. Preferences and secrets live in memory, so
// nothing outside the test is touched. For each picture the test builds a new window and a new
// Scene, sets the theme, opens the scene by name and grabs the host. Nothing carries over between
// pictures, which is why no page is ever popped here.
struct Scene {
    // Both callbacks reach prefs through this, so a Scene has to stay at the address where it was
    // built and must not be copied or moved.
    Scene()
        : prefs(std::make_shared<platform::MemoryPreferencesStore>(), std::make_shared<platform::MemorySecretStore>()),
          reader([this]() -> storage::Preferences& { return prefs; }),
          store(std::make_shared<LandingProxyStore>(reader, [this]() -> storage::Preferences& { return prefs; }))
    {
        LandingProxies list;
        LandingProxy home;
        home.id = QStringLiteral("1");
        home.label = QStringLiteral("Home exit");
        home.ip = QStringLiteral("203.0.113.5");
        home.port = 1080;
        // Starts as a copy of home and then differs in each field, with a host name for an
        // address, HTTP, a login and a label long enough to strain the narrow layout.
        LandingProxy office = home;
        office.id = QStringLiteral("2");
        office.label = QStringLiteral("Office gateway with a rather long name for the narrow page");
        office.ip = QStringLiteral("gateway.office.example.net");
        office.port = 3128;
        office.protocol = landingHttp;
        office.username = QStringLiteral("me");
        office.password = QStringLiteral("secret");
        list.items = {home, office};
        list.activeId = QStringLiteral("2");
        // Runs the save to its end, so the list is stored before a page or card reads it.
        corvanta::test::runTask(store->save(list));
    }
    LandingServices services()
    {
        // The restart callback finishes at once, as there is no core in these scenes.
        return {store, []() -> QCoro::Task<> { co_return; }};
    }
    // The order of these members matters: they are initialised from top to bottom, and store is
    // built from reader.
    storage::Preferences prefs;
    window::PreferencesLandingProxy reader;
    std::shared_ptr<LandingProxyStore> store;
};

// Keeps only the container's address, so the container must outlive the services. The other fields
// keep their defaults.
CampusServices campusOf(base::rx::Container& c)
{
    CampusServices s;
    s.container = &c;
    return s;
}

// The two cards as the Feature sheet lays them out: one row each.
QWidget* cardsPage(QWidget* landing, QWidget* campus)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(16);
    for (QWidget* card : {landing, campus})
        card->setFixedHeight(112);
    grid->addWidget(landing, 0, 0);
    grid->addWidget(campus, 0, 1);
    // Gives the spare height to the empty second row, which holds the cards at the top.
    grid->setRowStretch(1, 1);
    return page;
}

// Opens one scene by name and settles it. Any name other than the two landing scenes ends in the
// last branch, which serves both campus pictures.
void openScene(const QString& name, views::test::ViewsWindow& w, Scene& scene)
{
    if (name == QStringLiteral("landing-page")) {
        base::detach(widgets::openAdaptivePage(
            w.nav, [&scene](widgets::SheetType) { return new LandingProxyPage(scene.services()); }, landingPageWidth));
    } else if (name == QStringLiteral("landing-dialog")) {
        // Loads the list to edit its second item, the office entry, so the dialog opens with its
        // fields filled in.
        LandingProxies list = corvanta::test::runTask(scene.store->load());
        base::detach(showLandingProxyDialog(w.nav, list.items[1]));
        // The dialog is opened by a detached task, so it is looked up only after settling.
        w.settle();
        auto* dialog = w.topDialog<LandingProxyDialog>();
        // Ports end at 65535, so confirm() refuses 70000 and the dialog stays open, showing the
        // message the picture is meant to catch.
        dialog->portField()->setText(QStringLiteral("70000"));
        dialog->confirm();
    } else {
        // Puts one encoded host entry into the configuration before the card is built from the
        // same container. Other hosts already in the configuration are kept.
        w.container.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig p) {
            base::OrderedMap<QString, QString> hosts;
            hosts.set(QStringLiteral("edu.campus.example"), QStringLiteral("10.0.0.1"));
            p.hosts.set(QStringLiteral("_encrypted"), encodeCampusHosts(hosts, 0));
            return p;
        });
        auto* campus = new CampusNetworkCard(campusOf(w.container));
        // The only difference between the two campus pictures.
        if (name == QStringLiteral("campus-card-progress"))
            campus->showProgress(false);
        auto* landing = new LandingProxyCard(scene.services());
        w.open<QWidget>([landing, campus] { return cardsPage(landing, campus); });
    }
    w.settle();
    // Handles events between two rounds of settling, so that what the first round queued is also
    // drawn before the grab.
    QCoreApplication::processEvents();
    w.settle();
}

// Four scenes, two sizes and two themes give 16 files, such as landing-page-light-1200.png.
TEST(Screenshots, LandingProxyAndCampus)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList names{"landing-page", "landing-dialog", "campus-card-on", "campus-card-progress"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                views::test::ViewsWindow w(size);
                Scene scene;
                auto* scope = new widgets::ThemeScope(w.host);
                // Set before the scene opens, so its widgets are built in the right theme from the
                // start.
                scope->setMode(mode);
                openScene(name, w, scene);
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, name,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::editors
