// The logs page: level keywords and the search, the throttled refresh,
// following the end, what the screen stars, and the export.

#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/app_paths.h"
#include "storage/state_notifiers.h"
#include "support/fake_file_picker.h"
#include "support/paint_log.h"
#include "support/run_task.h"
#include "views/logs/log_list.h"
#include "views/logs/logs_page_state.h"
#include "views/logs/logs_view.h"
#include "views/views_fixture.h"
#include "widgets/animation_controller.h"
#include "widgets/empty_state_view.h"
#include "widgets/fade_scale_switcher.h"
#include "widgets/icon_button.h"
#include "widgets/page_scaffold.h"
#include "widgets/scroll_to_end_box.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;
using core::Log;
using core::LogLevel;

// Drives the logs page through an offscreen window whose clock moves only when a test advances it.
// Records go into the log store of the window's container, a throttled refresh carries them into
// the page state, and the list model shows what the keywords and the query let through. So a test
// that adds a record to an open page must pass the throttle and settle before it reads the model,
// the scroll bar or the painted regions. The export tests add temporary home and temp folders and
// a file picker whose answers are queued beforehand.
Log record(LogLevel level, const QString& payload, int second = 0)
{
    // The second is padded to two digits, so 7 gives 10:00:07. Nothing wraps, and 60 would give
    // 10:00:60, hence the i % 60 in the loops that call this.
    return Log{level, payload, QStringLiteral("2026-01-01 10:00:%1").arg(second, 2, 10, QLatin1Char('0'))};
}

// Each test gets a new fixture object from gtest, so no record, keyword or dialog carries over
// from one test to the next.
class LogsTest : public ::testing::Test {
protected:
    void add(const Log& log) { window.container.notifier(storage::logsProvider).add(log); }
    // Records added before this call are on the page as soon as it opens; those added later need
    // refresh().
    LogsView* openPage()
    {
        return window.open<LogsView>([this] { return new LogsView(window.container); });
    }
    // Past the throttle, then the frame.
    void refresh()
    {
        window.clock.advance(300ms);
        window.settle();
    }

    test::ViewsWindow window;
};

TEST_F(LogsTest, LevelKeywordsNarrowTheListAndTwoLevelsKeepNothing)
{
    add(record(LogLevel::info, QStringLiteral("[DNS] one")));
    add(record(LogLevel::info, QStringLiteral("[DNS] two")));
    add(record(LogLevel::error, QStringLiteral("[TCP] dial failed")));
    LogsView* page = openPage();
    // Checked before any keyword is set, so the smaller counts below come from filtering and not
    // from records that never arrived.
    ASSERT_EQ(page->list()->logModel()->rowCount(), 3);

    page->addKeyword(QStringLiteral("info"));
    // The same keyword again must leave both the chips and the page state with a single entry.
    page->addKeyword(QStringLiteral("info"));
    window.settle();
    EXPECT_EQ(page->scaffold()->keywords().value(), QStringList{QStringLiteral("info")}) << "added once";
    EXPECT_EQ(page->state().logsState.value().keywords, std::vector<QString>{QStringLiteral("info")});
    EXPECT_EQ(page->list()->logModel()->rowCount(), 2);

    // Keywords must all match, and a record has only one level: info and error together keep none
    // of the three records, which brings up the empty view.
    page->addKeyword(QStringLiteral("error"));
    window.settle();
    EXPECT_EQ(page->list()->logModel()->rowCount(), 0);
    EXPECT_TRUE(page->emptyView()->isVisible());
    EXPECT_EQ(page->emptyView()->text(), QStringLiteral("No Logs at the moment"));

    // The chips are replaced on the scaffold and not through the page, so this also checks that
    // the page state follows the scaffold's list.
    page->scaffold()->keywords().set({QStringLiteral("error")});  // the info chip deleted
    window.settle();
    ASSERT_EQ(page->list()->logModel()->rowCount(), 1);
    EXPECT_EQ(page->list()->logModel()->logAt(0).payload, QStringLiteral("[TCP] dial failed"));
    EXPECT_FALSE(page->emptyView()->isVisible());
}

TEST_F(LogsTest, ALevelMarkTapIsAKeywordAndARowTapOpensTheDetail)
{
    add(record(LogLevel::warning, QStringLiteral("[DNS] resolve a1b2c3d4e5.xyz --> 203.0.113.77")));
    LogsView* page = openPage();
    LogListView* list = page->list();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The delegate works out the mark's place from the row and the level text, so the click lands
    // on the mark whatever the font or row height.
    const QRect mark = list->logDelegate()->levelMarkRect(row, QStringLiteral("warning"), list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mark.center());
    window.settle();
    EXPECT_EQ(page->scaffold()->keywords().value(), QStringList{QStringLiteral("warning")});

    // Twelve pixels above the row's bottom edge and halfway across, away from the level mark. The
    // row rectangle taken earlier still holds, because the only record matches the new keyword and
    // stays at the top.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.bottom() - 12));
    window.settle();
    auto* detail = window.topDialog<LogDetailDialog>();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->text().contains(QStringLiteral("203.***.***.*7"))) << detail->text().toStdString();
    EXPECT_FALSE(detail->text().contains(QStringLiteral("a1b2c3d4e5"))) << "the generated name starred";
    // The row's masked text is checked apart from the dialog's, since both are shown to the user.
    // The whole host name becomes four stars, and the text around it is kept.
    EXPECT_EQ(list->logModel()->maskedPayloadAt(0), QStringLiteral("[DNS] resolve **** --> 203.***.***.*7"));
}

TEST_F(LogsTest, QueriesMatchTheLevelNameAndIgnoreCase)
{
    add(record(LogLevel::warning, QStringLiteral("[Rule] match none")));
    add(record(LogLevel::error, QStringLiteral("[TCP] error dialing")));
    add(record(LogLevel::info, QStringLiteral("[DNS] ok")));
    // The page state works without a view. It is built after the three records are added and has
    // them at once, so no clock step is needed here.
    LogsPageState state(window.container);
    // "warn" matches only the level of the first record, "ERROR" finds the second in spite of its
    // case, the empty query keeps all three, and "dns" matches the payload "[DNS] ok".
    const std::pair<const char*, std::size_t> cases[] = {{"warn", 1}, {"ERROR", 1}, {"", 3}, {"dns", 1}, {"zzz", 0}};
    for (auto [query, count] : cases) {
        state.setQuery(QString::fromLatin1(query));
        EXPECT_EQ(state.visibleLogs().size(), count) << query;
    }
    state.setQuery(QStringLiteral("warn"));
    // The payload "[Rule] match none" does not contain "warn", so this hit can only come from the
    // level name.
    EXPECT_EQ(state.visibleLogs().front().logLevel, LogLevel::warning) << "by its level, not its payload";
}

TEST_F(LogsTest, ABurstWithin300msIsOneRefreshShowingAllOfIt)
{
    // Built before any record is added, so it starts empty and everything it shows later came
    // through the throttle.
    LogsPageState state(window.container);
    for (int i = 0; i < 5; ++i) {
        add(record(LogLevel::info, QStringLiteral("line %1").arg(i), i));
        window.clock.advance(50ms);
    }
    EXPECT_TRUE(state.logsState.value().logs.empty()) << "not before the throttle fired";
    // The loop ends at 250 ms and this step reaches 350 ms, past the 300 ms counted from the first
    // line. A timer restarted by each line would wait until 500 ms, as the last line came at 200
    // ms, and would still show nothing here.
    window.clock.advance(100ms);
    window.settle();
    EXPECT_EQ(state.refreshCount(), 1);
    EXPECT_EQ(state.logsState.value().logs.size(), 5u);
    // A line after the first refresh starts a new wait, so the count goes from 1 to 2 and the
    // sixth record appears.
    add(record(LogLevel::info, QStringLiteral("later")));
    refresh();
    EXPECT_EQ(state.refreshCount(), 2);
    EXPECT_EQ(state.logsState.value().logs.size(), 6u);
}

TEST_F(LogsTest, FollowingEndsWithADragAndTheButtonTurnsItOnAgain)
{
    for (int i = 0; i < 40; ++i)
        add(record(LogLevel::info, QStringLiteral("start %1").arg(i), i % 60));
    LogsView* page = openPage();
    QScrollBar* bar = page->list()->verticalScrollBar();
    // Without a range to scroll, the comparisons of value and maximum below would hold at 0 and
    // prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "opens at the newest record";

    add(record(LogLevel::info, QStringLiteral("newer")));
    refresh();
    window.settle();
    EXPECT_EQ(bar->value(), bar->maximum()) << "followed";
    EXPECT_EQ(page->follow()->isScrolling(), false);

    // The user drags the scroll bar's handle up.
    bar->setSliderDown(true);
    // While the slider is held down, Qt reports this as a slider move, as it does for a mouse
    // drag. A plain setValue would not look like the user's doing.
    bar->setSliderPosition(bar->maximum() / 2);
    bar->setSliderDown(false);
    window.settle();
    EXPECT_FALSE(page->state().logsState.value().autoScrollToEnd);
    // The next record makes the range longer, so the test compares with the position itself and
    // not with the maximum.
    const int kept = bar->value();
    add(record(LogLevel::info, QStringLiteral("unseen")));
    refresh();
    EXPECT_EQ(bar->value(), kept) << "not following";
    auto* fab = qobject_cast<widgets::FadeScaleSwitcher*>(page->scaffold()->floatingActionButton());
    ASSERT_TRUE(fab);
    EXPECT_EQ(fab->key(), QStringLiteral("free"));

    // The signal is emitted directly, so the test does not depend on where the button is or on the
    // switcher's animation.
    emit page->followButton()->clicked();
    window.settle();
    window.settle();
    EXPECT_TRUE(page->state().logsState.value().autoScrollToEnd);
    EXPECT_EQ(fab->key(), QStringLiteral("following"));
    EXPECT_EQ(bar->value(), bar->maximum());
}


// The widget's rectangle in its window's coordinates, in which the paint log's regions are
// compared.
QRect inWindow(const QWidget* w)
{
    return {w->mapTo(w->window(), QPoint()), w->size()};
}

TEST_F(LogsTest, ALineThatArrivesIsOneAppendAndThePageUnderTheRowsIsNotPainted)
{
    for (int i = 0; i < 40; ++i)
        add(record(LogLevel::info, QStringLiteral("start %1").arg(i), i % 60));
    LogsView* page = openPage();
    window.settle();
    QWidget* rows = page->list()->viewport();
    int inserted = 0, resets = 0;
    // Connected after the page has settled, so filling the list at the start is not counted.
    QObject::connect(page->list()->logModel(), &QAbstractItemModel::rowsInserted, page, [&] { ++inserted; });
    QObject::connect(page->list()->logModel(), &QAbstractItemModel::modelReset, page, [&] { ++resets; });
    corvanta::test::PaintLog paints(rows->window());

    add(record(LogLevel::info, QStringLiteral("newer")));
    refresh();
    window.settle();
    EXPECT_EQ(inserted, 1);
    // A reset would also show the new line, but it makes the view drop its state and lay out every
    // row again.
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(paints.region(rows).isEmpty()) << "the new row shows";
    // Only the part of the scaffold beneath the rows is checked; it may paint elsewhere.
    EXPECT_TRUE((paints.region(page->scaffold()) & inWindow(rows)).isEmpty()) << "the rows cover the page";
}

TEST_F(LogsTest, TurningFollowingOffPaintsOnlyUnderTheButton)
{
    for (int i = 0; i < 40; ++i)
        add(record(LogLevel::info, QStringLiteral("start %1").arg(i), i % 60));
    LogsView* page = openPage();
    window.settle();
    QWidget* rows = page->list()->viewport();
    corvanta::test::PaintLog paints(rows->window());
    // Set on the state and not by a drag, because a drag would scroll the rows and repaint them
    // for that reason alone.
    page->state().setAutoScrollToEnd(false);
    window.settle();
    const QRect button = inWindow(page->scaffold()->floatingActionButton());
    EXPECT_TRUE((paints.region(rows) - button).isEmpty()) << "the rows are neither filtered nor laid out again";
}

TEST_F(LogsTest, ANewLineWhileFollowingPaintsItsRowAndWhatScrollsIntoViewAndTheScreenShowsIt)
{
    struct Case {
        const char* name;
        int before;     // records on the page when the line comes
        bool scrolls;   // the rows fill the page: following brings the line in
    };
    const Case cases[] = {{"a full page", 40, true}, {"a short list", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own window and container, so the records of the full page do not reach
        // the short list.
        test::ViewsWindow own({680, 580}, &window.clock);
        // The records are added inside the factory, before the view is built, so they belong to
        // its first content and cause no later refresh.
        auto* page = own.open<LogsView>([&own, &c] {
            for (int i = 0; i < c.before; ++i)
                own.container.notifier(storage::logsProvider).add(record(LogLevel::info, QStringLiteral("start %1").arg(i), i % 60));
            return new LogsView(own.container);
        });
        own.settle();
        QWidget* rows = page->list()->viewport();
        QScrollBar* bar = page->list()->verticalScrollBar();
        ASSERT_EQ(bar->value(), bar->maximum());
        const int start = bar->value();
        int steps = 0;
        QObject::connect(bar, &QScrollBar::valueChanged, page, [&] { ++steps; });
        corvanta::test::PaintLog paints(rows->window());

        // Lets the scroll run through its steps instead of jumping to its end. The switch is
        // static and is set back before the next ASSERT, which could leave the test early and pass
        // the setting on to later tests.
        widgets::AnimationController::setJumpToEnd(false);
        own.container.notifier(storage::logsProvider).add(record(LogLevel::error, QStringLiteral("newer")));
        own.clock.advance(300ms);
        own.settle();
        // At most 20 steps of 10 ms, so a scroll that never finishes cannot hang the test.
        for (int i = 0; i < 20 && page->follow()->isScrolling(); ++i) {
            own.clock.advance(10ms);
            own.settle();
        }
        widgets::AnimationController::setJumpToEnd(true);
        ASSERT_EQ(bar->value(), bar->maximum());
        const int rowHeight = page->list()->logDelegate()->rowHeight(page->list());
        const int scrolled = bar->value() - start;
        EXPECT_EQ(scrolled, c.scrolls ? rowHeight : 0);
        // A jump would change the value once, so more than one change shows that the full page was
        // animated. The short list has no change at all.
        EXPECT_EQ(steps > 1, c.scrolls) << "animated";

        // The new row once; each step's strip (twice over the button's
        // column: the button does not move with the rows) and the rows under
        // the button. The rows in view when the line came stay as they are.
        const QSize button = page->scaffold()->floatingActionButton()->size();
        // For example, with rows 600 wide and 40 high, a button of 50 by 50 and 4 steps, the bound
        // is 24000 + 26000 + 10000 = 60000. For the short list the last two terms are 0, which
        // leaves one row.
        const double bound = double(rows->width()) * rowHeight + double(rows->width() + button.width()) * scrolled
                             + double(steps) * button.width() * button.height();
        EXPECT_LE(paints.area(rows), bound) << "whole list: " << rows->width() * rows->height();
        EXPECT_TRUE((paints.region(page->scaffold()) & inWindow(bar)).isEmpty()) << "the bar paints its own backdrop";

        // What the screen shows is what drawing the page afresh gives.
        QWidget* top = rows->window();
        // With raster painting the backing store draws into a QImage. Any other paint device makes
        // the cast null and stops the test here.
        const auto* shown = dynamic_cast<QImage*>(top->backingStore()->paintDevice());
        ASSERT_TRUE(shown);
        // QImage's comparison also looks at the format, so the fresh picture is converted to that
        // of the screen first.
        const QImage fresh = top->grab().toImage().convertToFormat(shown->format());
        // The backing image can be larger than the window, so it is cut to the window's size
        // before comparing.
        EXPECT_TRUE(shown->copy(top->rect()) == fresh);
    }
}

// Points the application's home and temp paths into a temporary directory, so an export leaves
// nothing in the user's own folders and its leftovers can be listed.
class LogExportTest : public LogsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::AppPaths::setHomeOverride(dir.filePath(QStringLiteral("home")));
        platform::AppPaths::setTempOverride(dir.filePath(QStringLiteral("tmp")));
        platform::ensurePrivateDirectory(dir.filePath(QStringLiteral("home")));
    }
    void TearDown() override
    {
        // The overrides are static and outlive the fixture, whose directory is removed with it.
        platform::AppPaths::setHomeOverride({});
        platform::AppPaths::setTempOverride({});
    }
    QStringList tempFiles() const
    {
        // Hidden files count as leftovers too. A folder that does not exist gives an empty list.
        return QDir(dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    corvanta::test::FakeFilePicker picker;
};

TEST_F(LogExportTest, TheExportHoldsHiddenRecordsAndASavedFileIsAnswered)
{
    add(record(LogLevel::info, QStringLiteral("[DNS] resolve a1b2c3d4e5.xyz --> 203.0.113.77")));
    add(record(LogLevel::error, QStringLiteral("[TCP] dial failed")));
    LogsView* page = openPage();
    page->addKeyword(QStringLiteral("error"));
    window.settle();
    ASSERT_EQ(page->list()->logModel()->rowCount(), 1);

    const QString target = dir.filePath(QStringLiteral("out.log"));
    // Queued before the click, since the export takes its target from the picker.
    picker.answers.push_back(target);
    ASSERT_TRUE(page->exportButton());
    page->exportButton()->click();
    // The first page, the logs page and the answer dialog make a depth of 3. The wait runs the
    // real event loop, as the export does not finish within the click.
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return window.nav->depth() == 3; }));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[DNS] resolve"))) << "hidden by the keyword, still exported";
    EXPECT_TRUE(text.contains(QStringLiteral("[TCP] dial failed")));
    EXPECT_TRUE(tempFiles().isEmpty());
    auto* top = window.nav->top()->widget();
    bool success = false;
    for (auto* label : top->findChildren<QLabel*>())
        success = success || label->text() == QStringLiteral("Export Success");
    EXPECT_TRUE(success);
}

TEST_F(LogExportTest, ACancelOrAFailingSaveShowsNoSuccess)
{
    add(record(LogLevel::info, QStringLiteral("one")));
    // An empty answer is the user closing the picker without choosing.
    picker.answers.push_back(std::nullopt);
    // Called without opening the logs page, so the depth stays at 1 unless a dialog is pushed.
    corvanta::test::runTask(handleLogExport(window.nav, window.container));
    EXPECT_EQ(window.nav->depth(), 1) << "a cancel shows nothing";
    EXPECT_TRUE(tempFiles().isEmpty());

    // A folder that cannot be made: its parent is a file.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // The unnamed QFile closes at the end of the statement and leaves an empty file, under which
    // no folder can be made.
    QFile(blocker).open(QIODevice::WriteOnly);
    picker.answers.push_back(blocker + QStringLiteral("/out.log"));
    corvanta::test::runTask(handleLogExport(window.nav, window.container));
    window.settle();
    EXPECT_EQ(window.nav->depth(), 1) << "no success dialog";
    EXPECT_FALSE(window.lastMessage().isEmpty()) << "the failure as a transient message";
    // The temporary copy must go when the save fails as well, not only after a success or a
    // cancel.
    EXPECT_TRUE(tempFiles().isEmpty());
}

}  // namespace
}  // namespace corvanta::views
