// The gallery of every control in both themes at the two window sizes:
// artefacts to look at, not assertions.

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "kit_gallery.h"
#include "widgets/animation_controller.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets {
namespace {

// Saves one picture for each control, window size and theme, which makes four files per control.
// Animations jump to their end so that a grab does not catch a control halfway through one. A
// failed directory or a window that never appears ends the test, while a picture that cannot be
// saved is reported and the loop goes on.
TEST(Screenshots, KitGallery)
{
    AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const QString& control : gallery::controls()) {
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // A new window for each picture keeps state from one combination out of the next.
                gallery::GalleryWindow window(control);
                window.scope()->setMode(mode);
                window.resize(size);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                // Only the width goes into the name, as in a control's dark-1200.png ending, so
                // the sizes in the list must differ in width.
                const QString file = QStringLiteral("%1/kit-%2-%3-%4.png")
                                         .arg(dir, control,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
            }
        }
    }
    AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::widgets
