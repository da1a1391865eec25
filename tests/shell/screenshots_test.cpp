// The window frame with its title strip and the start-up error view, in both
// themes: artefacts to look at, not assertions.

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "base/stack_trace.h"
#include "shell/startup_error_view.h"
#include "shell/window_frame.h"
#include "storage/state_notifiers.h"
#include "support/fake_window_manager.h"
#include "widgets/animation_controller.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"

using namespace corvanta;

namespace {

// The macro must expand to a string literal, as QStringLiteral accepts nothing else.
const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);

// Shows the window in the given theme and saves it as name-theme-width, for example
// "startup-error-dark-1200.png". The height is not part of the name, so two shots of one view and
// theme need different widths or the second replaces the first. A failing ASSERT leaves only this
// function, and the caller goes on with its next picture.
void shoot(QMainWindow& window, const QString& name, core::ThemeMode mode, QSize size)
{
    // Has the window as its parent, which deletes it.
    auto* scope = new widgets::ThemeScope(&window);
    scope->setMode(mode);
    window.resize(size);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString file = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(dir, name, mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                             .arg(size.width());
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

// Named and not inlined, so the trace shows it.
__attribute__((noinline)) void corvantaScreenshotRaise()
{
    throw base::TracedError("Local data is damaged. A reset is required to fix this issue.");
}

}  // namespace

TEST(Screenshots, WindowFrameAndStartupError)
{
    widgets::AnimationController::setJumpToEnd(true);
    ASSERT_TRUE(QDir().mkpath(dir));
    // A process-wide hook, cleared at the end. It asks the widget for its scheme, so the colour
    // follows the theme of each window.
    shell::WindowHeader::setSecondaryColorSource([](const QWidget* w) { return widgets::colorSchemeOf(w).secondary; });
    base::CaughtError error;
    try {
        corvantaScreenshotRaise();
    } catch (...) {
        // Has to happen inside the handler: outside it, current_exception() is null.
        error = base::describeCaught(std::current_exception());
    }
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        {
            // Declared before the window, so the container and window manager outlive the frame
            // that was given them.
            base::rx::Container container;
            container.set(storage::versionProvider, 14);
            container.set(storage::viewSizeProvider, QSizeF(400, 700));
            test::FakeWindowManager wm;
            QMainWindow window;
            auto* content = new QLabel(QStringLiteral("Corvanta"));
            content->setAlignment(Qt::AlignCenter);
            window.setCentralWidget(new shell::WindowFrame(container, wm, content));
            shoot(window, QStringLiteral("window-frame"), mode, {400, 700});
        }
        // Two sizes here and one frame above, in two themes, make six pictures.
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            QMainWindow window;
            window.setCentralWidget(new shell::StartupErrorView(error.message, error.type + QLatin1Char('\n') + error.stackTrace));
            shoot(window, QStringLiteral("startup-error"), mode, size);
        }
    }
    shell::WindowHeader::setSecondaryColorSource({});
    widgets::AnimationController::setJumpToEnd(false);
}
