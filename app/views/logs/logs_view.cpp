/*
 * Builds the logs page around one LogsPageState: the search text, the keywords and the follow
 * button write into it, and its listener calls showState(), which brings the rows, the empty
 * picture, the following of the end and the button into line. showRows() remembers the state its
 * rows came from, so that new records under the same filter need not cause the whole list to be
 * filtered again. A clicked row opens the record in a dialog, and the export runs as a detached
 * coroutine that may outlive the page.
 */
#include "views/logs/logs_view.h"

#include <QFontDatabase>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "shell/file_operations.h"
#include "shell/log_masking.h"
#include "views/logs/log_list.h"
#include "views/logs/logs_page_state.h"
#include "widgets/app_scrollbar.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state_view.h"
#include "widgets/fade_scale_switcher.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/page_scaffold.h"
#include "widgets/route.h"
#include "widgets/scroll_to_end_box.h"
#include "widgets/text_label.h"
#include "window/safe_run.h"

namespace corvanta::views {

using namespace widgets;

namespace {

constexpr core::IconCode exportIcon = 0xEFF2;      // download
constexpr core::IconCode followingIcon = 0xE097;   // arrow_downward
constexpr core::IconCode notFollowingIcon = 0xE246;  // expand_more

}  // namespace

// ---- LogDetailDialog ----

QString logDetailText(const core::Log& log)
{
    // The three values go in with one arg() call, so a "%1" that happens to stand in a payload
    // stays as text instead of being filled by a later argument.
    return QStringLiteral("[%1] %2\n%3").arg(logLevelName(log.logLevel), log.dateTime, shell::maskCoreLogLine(log.payload));
}

LogDetailDialog::LogDetailDialog(const core::Log& log, QWidget* parent) : QWidget(parent), text_(logDetailText(log))
{
    const l10n::LocalizedMessages msgs;
    auto* content = new TextLabel(text_, &TextTheme::bodyMedium, &ColorScheme::onSurface);
    content->setWordWrap(true);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    content->setFont(mono);
    content->setProperty("corvantaMonospace", true);
    content->setMinimumWidth(320);
    auto* confirm = new Button(msgs.confirm(), ButtonStyle::text());
    connect(confirm, &QAbstractButton::clicked, this, [this] {
        // A dialog that stands in no route has nothing to close, and the click does nothing. The
        // nullopt closes the route without an answer.
        if (Route* route = Route::of(this))
            route->close(std::nullopt);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DialogFrame(logLevelName(log.logLevel), content, {confirm}));
}

QCoro::Task<> handleLogExport(QWidget* context, base::rx::Container& container)
{
    // The page can be destroyed while the export waits, so the widget is held by a QPointer and
    // looked at again only after the wait. The container is held by plain reference and pointer
    // and must outlive the export.
    QPointer<QWidget> ctx(context);
    const l10n::LocalizedMessages msgs;
    base::rx::Container* c = &container;
    auto run = window::safeRun([c] { return shell::exportLogsToFile(*c); }, {.title = msgs.exportLogs()});
    const std::optional<bool> saved = co_await run;
    // An empty result and a plain false both end here; only a true goes on to the success message.
    if (saved != true)
        co_return;
    auto tell = showConfirmDialog(ctx ? ctx.data() : nullptr, msgs.tip(), msgs.exportSuccess());
    co_await tell;
}

// ---- LogsView ----

LogsView::LogsView(base::rx::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), state_(new LogsPageState(container, this))
{
    const l10n::LocalizedMessages msgs;
    list_ = new LogListView;
    auto* scrolled = new AppScrollbar(list_);
    // The bar stands on the page's surface, the colour the rows paint too.
    if (auto* bar = qobject_cast<KitScrollBar*>(list_->verticalScrollBar()))
        bar->setBackdrop(&ColorScheme::surface);
    // A message with a message inside: formed again after each language change.
    empty_ = new EmptyStateView(QStringLiteral("assets/images/empty/log.svg"), l10n::Text::composed([] {
                                    const l10n::LocalizedMessages m;
                                    return m.nullTip(m.logs());
                                }));
    auto* body = new QWidget;
    stack_ = new QStackedLayout(body);
    stack_->addWidget(scrolled);
    stack_->addWidget(empty_);

    follow_ = new ScrollToEndBox(list_, this);
    LogsPageState* state = state_;
    // Goes through the state and not straight to the box, so that showState() switches off the box
    // and swaps the button together.
    follow_->onCancelToEnd = [state] { state->setAutoScrollToEnd(false); };
    fab_ = new FadeScaleSwitcher;

    PageScaffoldOptions o;
    o.title = msgs.logs();
    QPointer<LogsView> self(this);
    // The scaffold is handed a factory, not a button: export_ stays null until the factory has
    // run, and names the button built last if it runs again. The QPointer covers a run or a click
    // after the page is gone.
    o.actions.push_back(core::WidgetFactory([self](QWidget* parent) -> QWidget* {
        auto* button = new IconButton(exportIcon, IconButtonStyle::standard(), parent);
        widgets::setToolTip(button, l10n::LocalizedMessages().exportLogs());
        if (self) {
            self->export_ = button;
            connect(button, &QAbstractButton::clicked, self, [self] {
                if (self)
                    base::detach(handleLogExport(self, self->container_), "handleLogExport");
            });
        }
        return button;
    }));
    o.body = body;
    o.floatingActionButton = fab_;
    core::AppBarSearchState search;
    search.onSearch = [state](const QString& query) { state->setQuery(query); };
    search.autoAddSearch = true;
    o.searchState = search;
    o.onKeywordsUpdate = [state](const QStringList& keywords) { state->setKeywords(keywords); };
    scaffold_ = new PageScaffold(std::move(o));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    connect(list_, &LogListView::levelClicked, this, [this](const QString& level) { addKeyword(level); });
    connect(list_, &LogListView::rowClicked, this, [this](int row) {
        // Copied out of the model before the dialog is made: rows may be dropped from the front
        // while it is open, and the row number would then mean another record.
        const core::Log log = list_->logModel()->logAt(row);
        base::detach(showAnimatedDialog<bool>(this, [log] { return new LogDetailDialog(log); }), "LogDetailDialog");
    });
    state_->logsState.listen(this, [this](const core::LogsState&) { showState(); });
    // Shows what the state already holds from its construction, without waiting for a first
    // change.
    showState();
}

FloatingActionButton* LogsView::followButton() const
{
    return qobject_cast<FloatingActionButton*>(fab_->child());
}

void LogsView::addKeyword(const QString& levelName)
{
    // The level is added to the keywords of the scaffold around the list, not to LogsPageState. A
    // level already among them leaves the list untouched, so repeated taps add no duplicates.
    PageScaffold* frame = findPageScaffoldState(list_);
    if (!frame)
        return;
    QStringList keywords = frame->keywords().value();
    if (keywords.contains(levelName))
        return;
    keywords << levelName;
    frame->keywords().set(keywords);
}

void LogsView::showState()
{
    const core::LogsState& s = state_->logsState.value();
    // Must be read before setEnable() below overwrites it: it is true only on the step from not
    // following to following.
    const bool resumed = s.autoScrollToEnd && !follow_->enabled();
    follow_->setEnable(s.autoScrollToEnd);
    if (showRows(s)) {
        // The stack holds the list at 0 and the empty picture at 1, in the order they were added.
        // The count is that of the filtered rows, so a search without a hit shows the picture as
        // well.
        stack_->setCurrentIndex(list_->logModel()->rowCount() == 0 ? 1 : 0);
        // The view lays its rows out on a timer of its own; the scroll range
        // must include the new rows before following the end reads it.
        list_->doItemsLayout();
    }
    showFollowButton(s.autoScrollToEnd);
    // Turned on again: back to the newest record at once.
    if (resumed)
        follow_->dataChanged();
}

// Whether the rows changed. Under the same filter only the records that
// came and went are filtered again.
bool LogsView::showRows(const core::LogsState& s)
{
    // On the first call rowsFrom_ is empty, so the filter counts as changed and all rows are
    // built. autoScrollToEnd is not compared: switching it alone leaves the rows as they are.
    const bool sameFilter = rowsFrom_ && rowsFrom_->keywords == s.keywords && rowsFrom_->query == s.query;
    if (sameFilter && rowsFrom_->logs == s.logs)
        return false;
    const std::optional<std::size_t> dropped =
        sameFilter ? logsDroppedBefore(rowsFrom_->logs, s.logs) : std::nullopt;
    if (dropped) {
        // With old records a b c d, new ones c d e and 2 dropped, gone is 2 and kept is 2, so out
        // holds a b and in holds e.
        const std::vector<core::Log>& old = rowsFrom_->logs;
        const auto gone = static_cast<std::ptrdiff_t>(*dropped);
        const auto kept = static_cast<std::ptrdiff_t>(old.size() - *dropped);
        const core::LogsState out{{old.begin(), old.begin() + gone}, s.keywords, s.query};
        const core::LogsState in{{s.logs.begin() + kept, s.logs.end()}, s.keywords, s.query};
        // The model holds only records that passed the filter, so the number of rows to drop is
        // the filtered size of out, not *dropped: if only b matches of a and b, one row goes.
        list_->logModel()->dropAndAppend(core::filterLogs(out).size(), core::filterLogs(in));
    } else {
        list_->logModel()->setLogs(core::filterLogs(s));
    }
    // Replaced last, because old above refers to the list inside it.
    rowsFrom_ = s;
    return true;
}

void LogsView::showFollowButton(bool following)
{
    const QString key = following ? QStringLiteral("following") : QStringLiteral("free");
    // The key stands for the icon shown. Every state change comes through here, and those that
    // leave the following as it was, such as new records, keep the present button.
    if (fab_->key() == key)
        return;
    auto* button = new FloatingActionButton(following ? followingIcon : notFollowingIcon);
    LogsPageState* state = state_;
    // The state is the connection's context object, so Qt drops the connection when the state is
    // destroyed, even if the button lives longer.
    connect(button, &FloatingActionButton::clicked, state, [state] { state->toggleAutoScrollToEnd(); });
    fab_->setChild(key, button);
}

void LogsView::showEvent(QShowEvent*)
{
    // The page opens at its end, on the newest record.
    if (!shown_) {
        // Later shows leave the scroll position where it was.
        shown_ = true;
        list_->scrollToBottom();
    }
}

}  // namespace corvanta::views
