// The tray menu, its switches and title with a fake tray, the clicks on the
// icon, and the desktop without a tray.

#include <functional>

#include <gtest/gtest.h>

#include "shell/exit_sequence.h"
#include "shell/render_pauser.h"
#include "shell/tray_manager_widget.h"
#include "shell/tray_service.h"
#include "shell/window_service.h"
#include "storage/config_providers.h"
#include "storage/core_state.h"
#include "storage/state_notifiers.h"
#include "support/fake_clipboard.h"
#include "support/fake_tray.h"
#include "support/fake_window_manager.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// "Show", "[x] TUN", "---": the menu as the user reads it.
QStringList menuText(const platform::Tray& tray)
{
    QStringList out;
    for (const platform::TrayMenuItem& item : tray.menuItems()) {
        switch (item.type) {
        case platform::TrayMenuItemType::separator:
            out << QStringLiteral("---");
            break;
        case platform::TrayMenuItemType::checkbox:
            out << (item.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + item.label;
            break;
        case platform::TrayMenuItemType::normal:
            out << item.label;
            break;
        }
    }
    return out;
}

// Runs the real tray service on a fake tray and a virtual clock. Members are destroyed in reverse
// order, so the clock and the container outlive the manager that works with them.
class TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::TraySetup setup;
        // The service owns the tray and this pointer only watches it, so it must not be used after
        // resetTrayService. Until the service first asks for a tray it is null.
        setup.makeTray = [this] {
            auto made = std::make_unique<test::FakeTray>();
            tray = made.get();
            return std::unique_ptr<platform::Tray>(std::move(made));
        };
        // Only the exit is replaced, by a counter, so choosing Exit can be tested; the other hooks
        // keep their defaults.
        setup.hooks = [this] {
            shell::TrayService::Hooks hooks = shell::TrayService::defaultHooks();
            hooks.handleExit = [this] { ++exits; };
            return hooks;
        };
        shell::setTraySetup(std::move(setup));
        c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig config) {
            // The port that the copied environment line must contain.
            config.mixedPort = 7890;
            return config;
        });
    }

    void TearDown() override
    {
        // The manager goes first, so nothing listens while the service is taken down. The setup is
        // cleared last, because its lambdas hold this fixture.
        manager.reset();
        shell::resetTrayService();
        shell::setTraySetup({});
    }

    // The root tree's listener with the real updateTray, then the first
    // update of the controller's start-up.
    void start()
    {
        manager = std::make_unique<shell::TrayManagerState>(c, shell::TrayManagerState::defaultServices(c));
        test::runTask(shell::updateTray(c));
    }

    void setRunning(bool running)
    {
        // What counts is whether a start time is present, not its value: any number means running,
        // and an empty optional means stopped.
        c.set(storage::runTimeProvider, running ? std::optional<std::int64_t>(1) : std::nullopt);
    }

    test::VirtualClock clock;
    base::rx::Container c;
    test::FakeClipboard clipboard;
    test::FakeTray* tray = nullptr;
    int exits = 0;
    std::unique_ptr<shell::TrayManagerState> manager;
};

// Running adds TUN, System proxy and a second separator to these six entries, which gives the nine
// of the other menu.
const QStringList stoppedMenu{QStringLiteral("Show"),
                              QStringLiteral("[ ] Speed statistics"),
                              QStringLiteral("[ ] Auto launch"),
                              QStringLiteral("Copying environment variables"),
                              QStringLiteral("---"),
                              QStringLiteral("Exit")};

}  // namespace

TEST_F(TrayTest, MenuHasSixItemsStoppedAndNineRunning)
{
    start();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->icon, QStringLiteral(":/assets/images/icon_white.png"));
    EXPECT_EQ(tray->toolTip, QStringLiteral("Orvinex"));
    // The first four calls are compared in order. The title is sent even though it is off, so the
    // last entry ends with a space and an empty text.
    EXPECT_EQ(tray->calls.mid(0, 4),
              (QStringList{QStringLiteral("setIcon :/assets/images/icon_white.png"), QStringLiteral("setToolTip Orvinex"),
                           QStringLiteral("setContextMenu"), QStringLiteral("setTitle ")}));
    EXPECT_EQ(menuText(*tray), stoppedMenu);

    // The setting changes while the menu is stopped and has no such item. It has to appear already
    // ticked once the menu shows it.
    c.notifier(storage::networkSettingProvider).updateNetworkSettingState([](core::NetworkProps n) {
        n.systemProxy = true;
        return n;
    });
    // No updateTray follows: the manager's listener has to rebuild the menu before this call
    // returns, since the menu is read straight away.
    setRunning(true);
    EXPECT_EQ(menuText(*tray), (QStringList{QStringLiteral("Show"), QStringLiteral("[ ] Speed statistics"),
                                            QStringLiteral("[ ] TUN"), QStringLiteral("[x] System proxy"),
                                            QStringLiteral("---"), QStringLiteral("[ ] Auto launch"),
                                            QStringLiteral("Copying environment variables"), QStringLiteral("---"),
                                            QStringLiteral("Exit")}));
    setRunning(false);
    EXPECT_EQ(menuText(*tray), stoppedMenu);
}

TEST_F(TrayTest, EachSwitchChangesItsSettingOnceAndTheNextMenuTicksIt)
{
    // setting reads the value back from the container, so a click is judged by what was stored and
    // not just by the tick in the menu.
    struct Case {
        const char* label;
        std::function<bool(base::rx::Container&)> setting;
    };
    const std::vector<Case> cases{
        {"Speed statistics", [](auto& c) { return c.read(storage::appSettingProvider).showTrayTitle; }},
        {"TUN", [](auto& c) { return c.read(storage::patchClashConfigProvider).tun.enable; }},
        {"System proxy", [](auto& c) { return c.read(storage::networkSettingProvider).systemProxy; }},
        {"Auto launch", [](auto& c) { return c.read(storage::appSettingProvider).autoLaunch; }},
    };
    // TUN and System proxy are in the menu only while running, so this is set before the first
    // menu is built.
    setRunning(true);
    start();
    for (const Case& k : cases) {
        const QString label = QString::fromLatin1(k.label);
        // The first round flips the setting and the second flips it back, so both directions are
        // covered and each case leaves its setting as it found it.
        for (int round = 0; round < 2; ++round) {
            const bool expected = !k.setting(c);
            const int menusBefore = tray->menusShown;
            ASSERT_TRUE(tray->click(label)) << k.label;
            EXPECT_EQ(k.setting(c), expected) << k.label;
            // Exactly one more menu: two would mean that both the click and the listener had
            // rebuilt it, and none would leave the old tick showing.
            EXPECT_EQ(tray->menusShown, menusBefore + 1) << k.label << ": one rebuilt menu per change";
            EXPECT_TRUE(menuText(*tray).contains((expected ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + label))
                << k.label;
        }
    }
}

TEST_F(TrayTest, CopyPutsExactlyTheEnvironmentLineOnTheClipboard)
{
    start();
    ASSERT_TRUE(tray->click(QStringLiteral("Copying environment variables")));
    // The list is compared as a whole, so a second copy, or a line break after the text, would
    // fail as well.
    EXPECT_EQ(clipboard.texts, QStringList{QStringLiteral("export all_proxy=http://127.0.0.1:7890")});
}

TEST_F(TrayTest, TitleFollowsTheSettingAndTheSpeed)
{
    using shell::TrayService;
    EXPECT_EQ(TrayService::formatTrayTitle({0, 0}), QStringLiteral("0 B/s \n 0 B/s"));
    // Units go in steps of 1024: 12 x 1024 = 12288 bytes become "12 KB/s" and 3 x 1024 x 1024 =
    // 3145728 become "3 MB/s". The first value stands above the line break.
    EXPECT_EQ(TrayService::formatTrayTitle({12 * 1024, 3 * 1024 * 1024}), QStringLiteral("12 KB/s \n 3 MB/s"));

    start();
    ASSERT_TRUE(tray->title.has_value());
    EXPECT_EQ(*tray->title, QString()) << "off: the empty text, not absent";
    ASSERT_TRUE(tray->click(QStringLiteral("Speed statistics")));
    EXPECT_EQ(*tray->title, QStringLiteral("0 B/s \n 0 B/s")) << "no sample yet";
    // Adding a sample is enough to change the title; no updateTray is called in between.
    c.notifier(storage::trafficsProvider).add(core::Traffic{12 * 1024, 3 * 1024 * 1024});
    EXPECT_EQ(*tray->title, QStringLiteral("12 KB/s \n 3 MB/s"));
}

TEST_F(TrayTest, ClicksOnTheIcon)
{
    test::FakeWindowManager wm;
    shell::WindowService window(wm);
    // The service is a local registered for the whole process, so it has to be unregistered below,
    // before it and the fake window manager go out of scope.
    shell::setWindowService(&window);
    start();
    tray->leftClick();
    EXPECT_TRUE(wm.calls.contains(QStringLiteral("show")));
    EXPECT_TRUE(wm.calls.contains(QStringLiteral("focus")));
    tray->rightClick();
    EXPECT_EQ(tray->calls.last(), QStringLiteral("popUpContextMenu"));
    shell::setWindowService(nullptr);
}

TEST_F(TrayTest, MenuClickDrawsForFiveSecondsThenPausesAgain)
{
    start();
    // Drawing is paused first, so that the click has something to lift. The copy item is used
    // because it changes no setting.
    shell::renderPauser().pause();
    ASSERT_TRUE(tray->click(QStringLiteral("Copying environment variables")));
    EXPECT_FALSE(shell::renderPauser().isPaused());
    // Checked on both sides of the limit: after 4999 ms drawing still runs, and the next
    // millisecond completes the 5000 and pauses it.
    clock.advance(4999ms);
    EXPECT_FALSE(shell::renderPauser().isPaused());
    clock.advance(1ms);
    EXPECT_TRUE(shell::renderPauser().isPaused());
    // The pauser is reached through a shared function and not through the fixture, so it is
    // resumed here for the tests that follow.
    shell::renderPauser().resume();
}

TEST_F(TrayTest, ExitItemAndTheExitsDestroyTray)
{
    start();
    ASSERT_TRUE(tray->click(QStringLiteral("Exit")));
    // The click only runs the exit hook. Removing the icon is a step of its own, called next.
    EXPECT_EQ(exits, 1);
    test::runTask(shell::destroyTrayStep());
    EXPECT_EQ(tray->calls.last(), QStringLiteral("destroy"));
    // The number of calls is kept, so that neither a direct update nor a change of the running
    // state can reach the removed tray unnoticed.
    const qsizetype calls = tray->calls.size();
    test::runTask(shell::updateTray(c));
    setRunning(true);
    EXPECT_EQ(tray->calls.size(), calls) << "a removed icon stays removed";
}

// A desktop whose tray comes up after the app: asked again slowly until it
// is there, then the menu is built; nothing goes when the tray goes.
TEST_F(TrayTest, ATrayThatComesLaterGetsItsMenu)
{
    bool available = false;
    shell::TraySetup setup;
    // A null result stands for a desktop without a tray, and available decides what the next
    // attempt gets.
    setup.makeTray = [this, &available]() -> std::unique_ptr<platform::Tray> {
        if (!available)
            return nullptr;
        auto made = std::make_unique<test::FakeTray>();
        tray = made.get();
        return made;
    };
    // Replaces the setup from SetUp, and has to come before start, which makes the first attempt.
    shell::setTraySetup(std::move(setup));
    start();
    EXPECT_EQ(shell::trayService(), nullptr);
    // Three intervals pass without a tray, and the service must still be absent afterwards, not
    // half built.
    clock.advance(shell::TrayManagerState::trayRetry * 3);
    EXPECT_EQ(shell::trayService(), nullptr);

    available = true;
    // One more interval is enough, so the earlier failures neither ended the retries nor stretched
    // the time between them.
    clock.advance(shell::TrayManagerState::trayRetry);
    ASSERT_NE(shell::trayService(), nullptr);
    ASSERT_NE(tray, nullptr);
    // The service is there as soon as the clock has moved, but its menu may need the event loop,
    // so the test waits for it.
    ASSERT_TRUE(test::processEventsUntil([&] { return tray->menusShown > 0; }));
    EXPECT_EQ(menuText(*tray), stoppedMenu);
    // This listener hears the icon from now on: a right click opens the menu.
    tray->rightClick();
    EXPECT_EQ(tray->calls.last(), QStringLiteral("popUpContextMenu"));

    available = false;
    // The factory would now return null, but a tray that exists is kept for as long as the service
    // lives.
    clock.advance(shell::TrayManagerState::trayRetry * 2);
    EXPECT_NE(shell::trayService(), nullptr);
}

TEST(TrayAbsent, EveryTrayStepDoesNothing)
{
    // Created before anything can ask for a tray, so that the first warning is caught too.
    test::LogCapture warnings;
    base::rx::Container c;
    // Offscreen has no tray: the real check answers.
    shell::setTraySetup({});
    {
        shell::TrayManagerState manager(c, shell::TrayManagerState::defaultServices(c));
        test::runTask(shell::updateTray(c));
        c.set(storage::runTimeProvider, std::optional<std::int64_t>(1));
        // With the running state above, this sends the listeners through a menu change and a title
        // change while there is no tray to receive them.
        c.notifier(storage::trafficsProvider).add(core::Traffic{1, 1});
        test::runTask(shell::destroyTrayStep());
    }
    EXPECT_EQ(shell::trayService(), nullptr);
    // The service is reset and asked once more, so the count below also shows that a reset does
    // not bring the warning back.
    shell::resetTrayService();
    test::runTask(shell::updateTray(c));
    EXPECT_EQ(shell::trayService(), nullptr);
    EXPECT_EQ(std::count_if(warnings.lines.begin(), warnings.lines.end(),
                            [](const QString& l) { return l.contains(QStringLiteral("system tray not available")); }),
              1)
        << "logged once per process";
    shell::resetTrayService();
}
