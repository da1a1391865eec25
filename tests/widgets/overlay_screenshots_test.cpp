// Dialogs, sheets and the snack bar over a page, in both themes at the three
// window sizes: artefacts to look at, not assertions.

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "kit_gallery.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialogs.h"
#include "widgets/page_route.h"
#include "widgets/text_label.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;

// Saves one PNG for each of eight overlays in each window size and theme, 48 in all. For each
// picture the test builds a new navigator with a gallery page, lets open() put the named overlay
// on top, grabs the window and destroys it before the next round. start() launches a task without
// waiting for its result, because the overlay has to stay open while it is grabbed. Animations
// jump to their end, so that no picture is taken halfway through one.
template <typename T>
void start(QCoro::Task<T> task)
{
    // The task goes in as a parameter because a coroutine keeps its parameters in its own frame. A
    // capture would live in the temporary lambda, which is gone once this statement ends, while
    // the coroutine may still be suspended.
    [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}

QWidget* sheetContent()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(spacing::xl, 0, spacing::xl, spacing::xl);
    column->setSpacing(spacing::m);
    column->addWidget(new TextLabel("Proxy mode", &TextTheme::titleMedium, &ColorScheme::onSurface));
    for (const char* text : {"Rule: traffic follows the rules", "Global: everything through one proxy",
                             "Direct: nothing through a proxy"})
        column->addWidget(new TextLabel(text, &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant));
    // The alignment lets the button keep its own width; without it the layout would stretch it
    // across the column.
    column->addWidget(new Button("Done", ButtonStyle::tonal()), 0, Qt::AlignRight);
    return box;
}

// The names must match the list in the Overlays test. An unknown name is not reported: it falls
// through to the last branch, which is also the one that serves "snack-bar".
void open(const QString& name, Navigator* nav)
{
    if (name == "dialog") {
        start(showAnimatedDialog<int>(nav, [] {
            auto* content = new TextLabel("The mixed port 7890 is in use by another program. Pick another port.",
                                          &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant);
            return new DialogFrame("Port in use", content,
                                   {new Button("Later", ButtonStyle::text()), new Button("Change", ButtonStyle::text())});
        }));
    } else if (name == "confirm-dialog") {
        start(showConfirmDialog(nav, "Tip", "The cache is corrupt. Do you want to clear it?"));
    } else if (name == "options-dialog") {
        const std::vector<QString> options{"TonalSpot", "Fidelity", "Monochrome", "Neutral", "Vibrant"};
        // The last argument makes the label from the value, so "Neutral" is listed as "Neutral
        // Scheme" while the result stays "Neutral".
        start(showOptionsDialog<QString>(nav, "Color schemes", options, QString("Neutral"),
                                         [](const QString& s) { return s + " Scheme"; }));
    } else if (name == "text-input-error") {
        TextInputOptions options;
        options.title = "Port";
        options.resetValue = "7890";
        options.suffix = "";
        // A returned text refuses the input and nullopt accepts it: empty text is refused, "7890"
        // passes.
        options.validator = [](const QString& t) -> std::optional<QString> {
            if (t.isEmpty())
                return QStringLiteral("Port cannot be empty");
            return std::nullopt;
        };
        start(showTextInputDialog(nav, options));
    } else if (name == "bottom-sheet") {
        SheetOptions options;
        options.showDragHandle = true;
        start(showModalSheet<int>(nav, sheetContent, options));
    } else if (name == "snack-bar-action") {
        SnackBarOptions options;
        options.actionLabel = "Undo";
        options.onAction = [] {};
        showSnackBar(nav, "Rule deleted", 4000ms, options);
    } else if (name == "snack-bar-fixed") {
        SnackBarOptions options;
        options.floating = false;
        // The colour is looked up while the options are filled, so the theme mode has to be set
        // before open() is called.
        options.backgroundColor = Theme::of(nav).colors.errorContainer;
        showSnackBar(nav, "Network unavailable", 4000ms, options);
    } else {
        showSnackBar(nav, "Already the latest version", 1500ms);
    }
}

TEST(Screenshots, Overlays)
{
    AnimationController::setJumpToEnd(true);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList names{"dialog", "confirm-dialog", "options-dialog", "text-input-error", "bottom-sheet",
                            "snack-bar", "snack-bar-action", "snack-bar-fixed"};
    for (const QString& name : names) {
        for (const QSize size : {QSize(400, 700), QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                auto nav = std::make_unique<Navigator>();
                auto* scope = new ThemeScope(nav.get());
                scope->setMode(mode);
                gallery::GalleryWindow* home = nullptr;
                start(nav->push<int>(new PageRoute(
                    [&] {
                        home = new gallery::GalleryWindow("card");
                        return home;
                    },
                    PageTransition::fade)));
                // The gallery window has a theme scope of its own, so the mode is set here as well
                // as on the navigator's scope. home is filled in by the page builder, so this line
                // depends on push() having run that builder already.
                home->scope()->setMode(mode);
                nav->resize(size);
                nav->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
                open(name, nav.get());
                // Gives pending layout and paint events a turn before the window is grabbed.
                QCoreApplication::processEvents();
                // The first arg() fills %1 to %3 in one pass and the second puts the width into
                // %4, for example "dialog-dark-400.png" inside dir.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, name,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(nav->grab().save(file)) << file.toStdString();
                // Destroying the navigator ends the tasks that start() left waiting; the events
                // processed next let them finish before another window is built.
                nav.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::widgets
