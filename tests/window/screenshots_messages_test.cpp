// A message card (plain and with its action), the port dialog and the update
// offer over a page, in both themes: artefacts to look at, not assertions.

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "storage/global_state.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/text_label.h"
#include "widgets/theme_scope.h"
#include "window/controller_dialogs.h"
#include "window/message_host.h"

using namespace corvanta;

namespace {

// A plain page on the theme's surface, so the overlays have something under them.
class Page : public QWidget {
public:
    Page()
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 16, 24, 24);
        column->addWidget(new widgets::TextLabel("Dashboard", &widgets::TextTheme::headlineSmall,
                                                 &widgets::ColorScheme::onSurface));
        column->addWidget(new widgets::TextLabel("Mixed port 7890 · Rule mode", &widgets::TextTheme::bodyMedium,
                                                 &widgets::ColorScheme::onSurfaceVariant));
        // The stretch takes the spare height, so both labels keep to the top of the page at either
        // window size.
        column->addStretch(1);
    }

protected:
    // The colour is looked up from the widget at each paint rather than stored, so the page
    // follows whatever mode its surrounding theme scope has at that moment.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), widgets::colorSchemeOf(this).surface); }
};

// Puts up the overlay that belongs to a picture name. The message branches go through a global
// call and ignore nav, while the dialogs are pushed on it. The last branch has no test of its own,
// so any name not matched above, "update-dialog" among them, ends in the update offer.
void open(const QString& name, widgets::Navigator* nav)
{
    if (name == "message-card") {
        window::showGlobalMessage("Profile updated");
    } else if (name == "message-card-long") {
        window::showGlobalMessage(
            "The core could not be reached: the socket closed before the first answer arrived. Check that no "
            "other program holds the mixed port, then start the proxy again from the dashboard. If it keeps "
            "happening, restart the application.");
    } else if (name == "message-card-action") {
        // The action does nothing because only the look of its button matters here.
        window::showGlobalMessage("A new version is available",
                                 core::MessageActionState{.label = "View", .action = [] {}});
    } else if (name == "port-dialog") {
        // The dialog's task is started but its answer is not waited for. Waiting would block,
        // since nobody closes the dialog before the picture is taken.
        test::startTask(window::showPortDialog(nav, 7890));
    } else {
        test::startTask(window::showUpdateOfferDialog(nav,
                                           "- Faster start-up of the core\n- The proxies page keeps its scroll "
                                           "position\n- Fixed: the tray menu showed the old mode after a switch\n"
                                           "- Fixed: a subscription with an empty name could not be edited\n"
                                           "- New translations\n- Smaller memory use while testing delays",
                                           "macOS", "v1.2.0"));
    }
}

}  // namespace

TEST(Screenshots, MessagesAndControllerDialogs)
{
    // Transitions and fades land on their final state at once, so a grab does not catch an overlay
    // half-way in. The switch is static and is put back at the end for the tests that follow.
    widgets::AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    test::VirtualClock clock;
    for (const QString name :
         {"message-card", "message-card-long", "message-card-action", "port-dialog", "update-dialog"}) {
        // Five names, two sizes and two modes give 20 pictures, each from a freshly built
        // navigator and host so that no overlay carries over from the round before.
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                auto* nav = new widgets::Navigator;
                test::startTask(nav->push<int>(new widgets::PageRoute([] { return new Page; }, widgets::PageTransition::fade)));
                auto host = std::make_unique<window::MessageHost>(nav);
                (new widgets::ThemeScope(host.get()))->setMode(mode);
                // The message calls in open() get no navigator, so the global one is set before
                // they run.
                storage::globalState().navigatorKey = nav;
                host->resize(size);
                host->show();
                // The overlay is opened only once the window is really on screen and has its size.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
                open(name, nav);
                // Delivers the posted layout and paint work of the new overlay before the grab.
                QCoreApplication::processEvents();
                // For example port-dialog-dark-680.png. Only the width goes into the name, so two
                // sizes sharing a width would overwrite each other.
                const QString file =
                    QStringLiteral("%1/%2-%3-%4.png")
                        .arg(dir, name, mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(size.width());
                // An expectation rather than an assertion, so one picture that cannot be written
                // does not cost the remaining ones.
                EXPECT_TRUE(host->grab().save(file)) << file.toStdString();
                host.reset();
                // The global is cleared before events run again, so that late work does not find
                // this round's navigator through it.
                storage::globalState().navigatorKey = nullptr;
                QCoreApplication::processEvents();
            }
        }
    }
    widgets::AnimationController::setJumpToEnd(false);
}
