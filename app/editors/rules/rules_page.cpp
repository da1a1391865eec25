/*
 * Shows the global rules as a list that follows the stored state. A tap, delete or drop goes from
 * RulesListView through its callbacks to RulesState, whose write comes back through the bound
 * rules provider and makes showRules rebuild the model. The view never edits the model, so model
 * row n stays rule n of the last delivery. openRulesPage opens the page, notes through onChanged
 * whether a write was started, and applies the profile after the page has closed.
 */
#include "editors/rules/rules_page.h"

#include <QDropEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "editors/rules/rules_state.h"
#include "editors/scripts/editor_rows.h"
#include "editors/scripts/scripts_state.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "widgets/empty_state_view.h"
#include "widgets/page_scaffold.h"
#include "widgets/sheet_props.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::editors {

namespace {

// Returns once the writes started before it are stored and the live queries
// they woke have delivered (the database thread and the loop keep order), so
// the setup state read next sees them.
QCoro::Task<> afterStartedWrites(storage::AppDatabase* db)
{
    // The first pass waits behind the writes themselves, the second behind the queries those
    // writes woke. The value read is of no use; the read only holds a place in the database
    // thread's order.
    for (int pass = 0; pass < 2; ++pass) {
        auto barrier = db->read([](storage::Connection&) { return 0; });
        co_await barrier;
    }
}

// No current profile counts as not being in script mode.
bool inScriptMode(base::rx::Container& container)
{
    const std::optional<core::Profile> profile = container.read(storage::currentProfileProvider);
    return profile && profile->overwriteType == core::OverwriteType::script;
}
}  // namespace

// ---- RulesListView

RulesListView::RulesListView(QWidget* parent) : widgets::EditorListView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

// For a row spanning y 56 to 111 the center is 83: a drop at 83 gives the row's own index, a drop
// at 84 the next one. Without a model the answer is 0.
int RulesListView::dropIndexAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return model() ? model()->rowCount() : 0;
    return pos.y() > visualRect(index).center().y() ? index.row() + 1 : index.row();
}

void RulesListView::startDrag(Qt::DropActions supportedActions)
{
    // Qt runs the whole drag inside the base call, so dropEvent arrives before it returns. The row
    // is noted first because the current index may change during the drag, and is reset afterwards
    // so that a later dropAt falls back to the current row.
    dragRow_ = currentIndex().row();
    widgets::EditorListView::startDrag(supportedActions);
    dragRow_ = -1;
}

void RulesListView::dragMoveEvent(QDragMoveEvent* event)
{
    // The rows carry no drop flag (see showRules), so the base may refuse the position. Accepting
    // after it keeps its scrolling and indicator work and still lets the drop arrive.
    widgets::EditorListView::dragMoveEvent(event);
    event->acceptProposedAction();
}

// The base dropEvent is not called. Qt removes the dragged rows from the model after a drag that
// ends as a move, which would take out a row the state still holds.
void RulesListView::dropEvent(QDropEvent* event)
{
    // Not a move for the view: the rows follow the state, which moves the rule.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Ends the view's dragging state by hand, as the base handler is skipped.
    setState(QAbstractItemView::NoState);
    dropAt(event->position().toPoint());
}

// Dragging row 0 to the lower half of row 2 reports onMove(0, 3), the target counted with row 0
// still in place. With neither a dragged nor a current row, from is -1 and nothing is reported.
void RulesListView::dropAt(QPoint pos)
{
    const int from = dragRow_ >= 0 ? dragRow_ : currentIndex().row();
    const int to = dropIndexAt(pos);
    viewport()->update();
    if (from >= 0 && onMove)
        onMove(from, to);
}

// ---- RulesPage

RulesPage::RulesPage(base::rx::Container& container, QWidget* parent)
    : QWidget(parent), model_(new QStandardItemModel(this))
{
    const l10n::LocalizedMessages msgs;
    // The state is a child of the page, so the raw pointer in the list and button callbacks stays
    // valid as long as those widgets can call it.
    state_ = new RulesState(container, RulesAsks::dialogs(this), this);
    RulesState* state = state_;
    QPointer<RulesPage> self(this);

    list_ = new RulesListView;
    setUpEditorList(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new EditorRowDelegate(list_, true));
    list_->onEdit = [state](int row) { base::detach(state->editRule(row), "edit rule"); };
    list_->onDelete = [state](int row) { base::detach(state->deleteRule(row), "delete rule"); };
    list_->onMove = [state](int from, int to) { state->moveRule(from, to); };
    empty_ = new widgets::EmptyStateView(QStringLiteral("assets/images/empty/rule.svg"),
                                         msgs.nullTip(msgs.addedRules()));
    auto* stackHost = new QWidget;
    stack_ = new QStackedLayout(stackHost);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);

    tip_ = new widgets::TextLabel(msgs.overrideInvalidTip(), &widgets::TextTheme::bodyMedium,
                                  &widgets::ColorScheme::error);
    tip_->setWordWrap(true);
    tip_->setContentsMargins(widgets::spacing::l, widgets::spacing::s, widgets::spacing::l, widgets::spacing::s);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tip_);
    column->addWidget(stackHost, 1);

    auto* fab = new widgets::FloatingActionButton(listAddIcon);
    connect(fab, &widgets::FloatingActionButton::clicked, this,
            [state] { base::detach(state->addRule(), "add rule"); });
    widgets::PageScaffoldOptions o;
    o.title = msgs.editGlobalRules();
    o.body = body;
    o.floatingActionButton = fab;
    scaffold_ = new widgets::PageScaffold(std::move(o));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // The delivered value is ignored: showRules reads the list through the state, which turns a
    // list not yet loaded into an empty one.
    container.bind(this, storage::globalRulesProvider, [self](const base::rx::AsyncValue<storage::Rules>&) {
        if (self)
            self->showRules();
    });
    base::rx::Container* c = &container;
    container.bind(this, storage::currentProfileProvider, [self, c](const std::optional<core::Profile>&) {
        if (self)
            self->tip_->setVisible(inScriptMode(*c));
    });
}

// Rebuilds every row, so the selection and current row are lost with each delivery. The order must
// stay that of rules(), since RulesState finds a rule by its row number.
void RulesPage::showRules()
{
    const storage::Rules rules = state_->rules();
    model_->clear();
    for (const core::Rule& rule : rules) {
        auto* item = new QStandardItem(rule.value);
        // Replaces the default flags: without the editable flag no text is changed in place, and
        // without the drop flag a rule cannot be dropped onto another.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        model_->appendRow(item);
    }
    stack_->setCurrentWidget(rules.empty() ? empty_ : static_cast<QWidget*>(list_));
}

QCoro::Task<> openRulesPage(QWidget* context, base::rx::Container& container, EditorServices services)
{
    services = services.orProcessWide();
    // Shared with the page's callback, so the answer can still be read here once the page is gone.
    auto changed = std::make_shared<bool>(false);
    base::rx::Container* c = &container;
    auto open = widgets::openAdaptivePage(
        context,
        [c, changed](widgets::SheetType) {
            auto* page = new RulesPage(*c);
            page->state().onChanged = [changed] { *changed = true; };
            return page;
        },
        400);
    co_await open;
    // The writes were only started by the page. Applying before they are stored and delivered
    // could compare the setup with the old rules and find nothing to do.
    if (*changed) {
        auto stored = afterStartedWrites(c->read(storage::appDatabaseProvider));
        co_await stored;
        auto apply = services.applyProfile();
        co_await apply;
    }
}

}  // namespace corvanta::editors
