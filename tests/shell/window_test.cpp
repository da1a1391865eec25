// The window: its size rules, first configuration, show and hide, the event
// table of its listener, and the render pause.

#include <cmath>

#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include "shell/render_pauser.h"
#include "shell/window_manager_widget.h"
#include "shell/window_service.h"
#include "storage/config_providers.h"
#include "support/fake_window_manager.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta;
using corvanta::test::FakeWindowManager;
using corvanta::test::runTask;

namespace {

// Tests the window code against FakeWindowManager, which records each step as text, and against a
// virtual clock, so that waits of seconds pass at once. Size rules and WindowService are called
// directly. WindowManagerState gets its input through wm.fire, which plays window events, and
// stores fitting sizes in the container. Minimise events also reach the render pauser, a single
// object for the whole process, so tests that touch it hold a PauserReset.
core::WindowProps props(double w, double h)
{
    core::WindowProps p;
    p.width = w;
    p.height = h;
    return p;
}

// The application log's lines: every one carries the "[APP] " prefix.
std::vector<QString> logged(std::initializer_list<const char*> texts)
{
    std::vector<QString> lines;
    for (const char* t : texts)
        lines.push_back(QStringLiteral("[APP] ") + QLatin1String(t));
    return lines;
}

// Clears what an earlier case left in the process-wide pauser.
struct PauserReset {
    PauserReset() { shell::renderPauser().resume(); }
    ~PauserReset()
    {
        shell::renderPauser().resume();
        // RenderPause installs callbacks that capture the fixture, so they must not stay in the
        // pauser once the fixture is gone.
        shell::renderPauser().setAnimations({});
        shell::renderPauser().setWindow(nullptr);
    }
};

}  // namespace

// 380 by 400 is the smallest size accepted. One side below its limit discards both: 379 by 800
// opens at 680 by 580, not at 680 by 800.
TEST(WindowSize, TooSmallStoredSizesOpenAtTheFallback)
{
    const double nan = std::nan("");
    struct Case {
        double w, h;
        QSizeF expected;
    } cases[] = {
        {379, 800, {680, 580}}, {800, 399, {680, 580}}, {380, 400, {380, 400}}, {0, 0, {680, 580}},
        {1200, 900, {1200, 900}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::initialWindowSize(props(c.w, c.h)), c.expected) << c.w << "x" << c.h;
    // A width that is no number is not below 380: the stored size goes to the window.
    const QSizeF odd = shell::initialWindowSize(props(nan, 800));
    // A NaN is not equal even to itself, so the width needs isnan where the height can be
    // compared.
    EXPECT_TRUE(std::isnan(odd.width()));
    EXPECT_EQ(odd.height(), 800);
    // The height is still judged by itself: 399 is below 400, so the fallback applies whatever the
    // width is.
    EXPECT_TRUE(shell::initialWindowSize(props(nan, 399)) == QSizeF(680, 580));
}

TEST(InitWindow, ConfiguresTheHiddenWindowPerOsVersion)
{
    // titleStep is the one call that differs by version: 14 and 11 hide the title bar but keep its
    // buttons, while 10 switches maximising off.
    struct Case {
        int version;
        QString titleStep;
    } cases[] = {
        {14, QStringLiteral("setTitleBarStyle hidden buttons=1")},
        {11, QStringLiteral("setTitleBarStyle hidden buttons=1")},
        {10, QStringLiteral("setMaximizable 0")},
    };
    for (const Case& c : cases) {
        FakeWindowManager wm;
        shell::WindowService service(wm);
        runTask(service.initWindow(c.version, props(379, 800)));
        // The whole list is compared, so order counts: initialisation comes first and the title
        // step precedes the wait. The stored width of 379 is too small, hence 680x580.
        EXPECT_EQ(wm.calls, (QStringList{QStringLiteral("ensureInitialized"), c.titleStep,
                                         QStringLiteral("waitUntilReadyToShow 680x580 min 380x400"),
                                         QStringLiteral("setPreventClose 1")}))
            << "version " << c.version;
        EXPECT_FALSE(wm.calls.contains(QStringLiteral("show"))) << "stays hidden";
    }
}

TEST(ShowWindow, RestoresATooSmallWindowThenShowsAndFocuses)
{
    PauserReset reset;
    FakeWindowManager wm;
    shell::WindowService service(wm);
    // Below the minimum on both sides, so the window is resized and centred before show and
    // appears at its new size.
    wm.size = {300, 300};
    service.showWindow();
    EXPECT_EQ(wm.calls, (QStringList{QStringLiteral("setSize 680x580"), QStringLiteral("center"),
                                     QStringLiteral("show"), QStringLiteral("focus"),
                                     QStringLiteral("setSkipTaskbar 0")}));
    wm.calls.clear();
    // The first call left the fake at 680 by 580, so this one goes straight to show.
    service.showWindow();
    EXPECT_EQ(wm.calls, (QStringList{QStringLiteral("show"), QStringLiteral("focus"), QStringLiteral("setSkipTaskbar 0")}))
        << "a fitting size stays";

    wm.calls.clear();
    // Hiding also takes the window off the taskbar, which the setSkipTaskbar 0 in showWindow
    // undoes.
    service.hideWindow();
    EXPECT_EQ(wm.calls, (QStringList{QStringLiteral("hide"), QStringLiteral("setSkipTaskbar 1")}));
}

// ---- the listener's event table ----

namespace {

// state is declared last and so destroyed first, while the clock, the window and the container it
// works with still exist.
struct EventTable : ::testing::Test {
    test::VirtualClock clock;
    PauserReset reset;
    FakeWindowManager wm;
    // The configuration starts at 680 by 580, the size the tests expect when an event is ignored.
    // The top of 12 shows whether a resize keeps the position.
    base::rx::Container container{storage::buildConfigOverrides([] {
        core::Config c;
        c.windowProps.width = 680;
        c.windowProps.height = 580;
        c.windowProps.top = 12;
        return c;
    }())};
    int saves = 0;
    std::vector<bool> autoLaunches;
    // Being optional, the listener can be destroyed in the middle of a test with state.reset().
    std::optional<shell::WindowManagerState> state;

    void SetUp() override
    {
        shell::WindowManagerState::Services s;
        s.saveConfig = [this] { ++saves; };
        s.autoLaunchChanged = [this](bool wanted) { autoLaunches.push_back(wanted); };
        state.emplace(container, wm, s);
    }
    core::WindowProps stored() { return container.read(storage::windowSettingProvider); }
};

}  // namespace

TEST_F(EventTable, ResizedStoresOnlyAFittingSizeKeepingThePosition)
{
    // The height of 300 fails, so the width of 500 is not stored either. Further down, 500 by 400
    // meets the height limit exactly and is taken.
    wm.size = {500, 300};
    wm.fire(QStringLiteral("resized"));
    EXPECT_EQ(stored().width, 680);
    EXPECT_EQ(stored().height, 580);
    wm.size = {500, 400};
    wm.fire(QStringLiteral("resized"));
    EXPECT_EQ(stored().width, 500);
    EXPECT_EQ(stored().height, 400);
    EXPECT_EQ(stored().top, std::optional<double>(12));
    wm.fire(QStringLiteral("resize"));
    wm.fire(QStringLiteral("move"));
    // Storing a new size does not by itself write the configuration, and the resize and move
    // events ask for no immediate save.
    EXPECT_EQ(saves, 0);
}

TEST_F(EventTable, MinimiseSavesOnceAndPausesLaterFocusAndRestoreResume)
{
    test::LogCapture info(base::LogLevel::info);
    wm.fire(QStringLiteral("minimize"));
    clock.advance(300ms);
    wm.fire(QStringLiteral("minimize"));
    // The save is due 600 ms after the latest minimise, here at 300 + 600 = 900 ms. This step
    // stops at 899; counted from the first minimise, the save would have run at 600.
    clock.advance(599ms);
    EXPECT_EQ(saves, 0);
    clock.advance(1ms);
    EXPECT_EQ(saves, 1) << "two minimises within 600 ms save once";

    // The pause has its own, longer wait: 5900 ms have now passed since the first minimise.
    clock.advance(5s);
    EXPECT_TRUE(shell::renderPauser().isPaused());
    wm.fire(QStringLiteral("focus"));
    EXPECT_FALSE(shell::renderPauser().isPaused());

    wm.fire(QStringLiteral("minimize"));
    clock.advance(5s);
    ASSERT_TRUE(shell::renderPauser().isPaused());
    wm.fire(QStringLiteral("restore"));
    EXPECT_FALSE(shell::renderPauser().isPaused());
    // Both early minimises are logged but share one pause, and each resume follows the focus or
    // restore that caused it.
    EXPECT_EQ(info.lines, logged({"minimize", "minimize", "pause", "focus", "resume", "minimize", "pause", "restore",
                                  "resume"}));
}

TEST_F(EventTable, AutoLaunchFollowsChangesOnlyAndDisposalUnlistens)
{
    // Changes just autoLaunch in a copy of the current settings, so a callback can come from that
    // field alone.
    auto set = [this](bool on) {
        container.notifier(storage::appSettingProvider).updateAppSettingState([on](core::AppSettingProps a) {
            a.autoLaunch = on;
            return a;
        });
    };
    EXPECT_TRUE(autoLaunches.empty()) << "the value at registration does not fire";
    set(true);
    set(true);
    set(false);
    // Three updates give two callbacks, because the second set(true) changes nothing.
    EXPECT_EQ(autoLaunches, (std::vector<bool>{true, false}));

    // Destroying the listener ends the settings subscription and the window events alike. 900 by
    // 900 would fit, so an unchanged 680 shows that the event was not handled.
    state.reset();
    set(true);
    wm.size = {900, 900};
    wm.fire(QStringLiteral("resized"));
    EXPECT_EQ(autoLaunches.size(), 2u);
    EXPECT_EQ(stored().width, 680) << "a disposed listener hears nothing";
}

TEST_F(EventTable, CloseRunsTheInstalledHandler)
{
    int closes = 0;
    shell::setWindowCloseHandler([&closes]() -> QCoro::Task<> {
        ++closes;
        co_return;
    });
    wm.fire(QStringLiteral("close"));
    wm.fire(QStringLiteral("blur"));
    // The handler is installed outside the fixture and captures a local counter by reference, so
    // it has to be removed before the test returns.
    shell::setWindowCloseHandler({});
    EXPECT_EQ(closes, 1);
}

// ---- render pause ----

namespace {

class PaintCounter final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Members are destroyed in reverse order, so reset clears the pauser while the clock is still
// there.
struct RenderPause : ::testing::Test {
    test::VirtualClock clock;
    PauserReset reset;
    test::LogCapture info{base::LogLevel::info};
    shell::RenderPauser& pauser = shell::renderPauser();
    int animationPauses = 0, animationResumes = 0;

    void SetUp() override
    {
        pauser.setAnimations({[this] { ++animationPauses; }, [this] { ++animationResumes; }});
        info.lines.clear();
    }
};

}  // namespace

TEST_F(RenderPause, AResumeWithinFiveSecondsPreventsThePause)
{
    pauser.pauseLater();
    clock.advance(4s);
    // Resuming at 4 s cancels the pending request, so nothing pauses at 5 s or in the rest of the
    // 14 s.
    pauser.resume();
    clock.advance(10s);
    EXPECT_FALSE(pauser.isPaused());
    EXPECT_TRUE(info.lines.empty()) << "resume while running logs nothing";
    EXPECT_EQ(animationPauses, 0);
}

// The requests come at 0 and 3 s and the pause at 5 s, not at 8: a repeat does not restart this
// wait, unlike the save after a minimise.
TEST_F(RenderPause, PausesOnceFiveSecondsAfterTheFirstRequest)
{
    pauser.pauseLater();
    clock.advance(3s);
    pauser.pauseLater();  // dropped: the burst's pause is already pending
    clock.advance(2s);
    EXPECT_TRUE(pauser.isPaused());
    EXPECT_EQ(animationPauses, 1);
    // Neither a delayed nor a direct request has an effect while paused, so the log line and the
    // callback stay at one each.
    pauser.pauseLater();
    clock.advance(5s);
    pauser.pause();
    EXPECT_EQ(info.lines, logged({"pause"})) << "a pause while paused logs nothing";
    EXPECT_EQ(animationPauses, 1);
}

TEST_F(RenderPause, ActivateDrawsForFiveSecondsThenPausesAgain)
{
    pauser.pause();
    // Lifts the pause for 5000 ms: at 4999 the pauser is still running, at 5000 it is paused
    // again.
    pauser.activate();
    EXPECT_FALSE(pauser.isPaused());
    clock.advance(4999ms);
    EXPECT_FALSE(pauser.isPaused());
    clock.advance(1ms);
    EXPECT_TRUE(pauser.isPaused());
    EXPECT_EQ(info.lines, logged({"pause", "resume", "pause"}));
    EXPECT_EQ(animationResumes, 1);
}

TEST_F(RenderPause, PaintingStopsWhilePausedAndRepaintsRightAfterAResume)
{
    QMainWindow window;
    auto* content = new PaintCounter;
    window.setCentralWidget(content);
    window.resize(400, 400);
    window.show();
    // Waits for a first paint before the pause. In a window that was never drawn, an unchanged
    // count would prove nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return content->paints > 0; }));
    pauser.setWindow(&window);

    pauser.pause();
    const int before = content->paints;
    // update() just schedules a paint. Processing the events gives it the chance to arrive, so an
    // unchanged count means it was held back.
    content->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(content->paints, before) << "no painting while paused";

    pauser.resume();
    // No further update() is issued, so this repaint comes from the resume.
    EXPECT_TRUE(test::processEventsUntil([&] { return content->paints > before; })) << "one repaint after the resume";
}
