/*
 * Builds the page from a tile that shows the current profile's choice and a list of the scripts,
 * and keeps both up to date through two bindings on the container. The controls start detached
 * coroutines, which ask the user and then hand the work to ScriptsState or to the script editor.
 * None of them touches the model: a change comes back through the bindings, and showScripts and
 * showChoice redraw from it. Row numbers index scripts_, which the model mirrors in the same
 * order.
 */
#include "editors/scripts/scripts_page.h"

#include <QPointer>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "editors/scripts/editor_rows.h"
#include "editors/scripts/script_editor_page.h"
#include "editors/scripts/scripts_state.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state_view.h"
#include "widgets/list_editor.h"
#include "widgets/page_scaffold.h"
#include "widgets/setting_tile.h"
#include "widgets/sheet_props.h"
#include "widgets/text_label.h"

namespace corvanta::editors {

ScriptsPage::ScriptsPage(base::rx::Container& container, EditorServices services, QWidget* parent)
    : QWidget(parent), model_(new QStandardItemModel(this))
{
    const l10n::LocalizedMessages msgs;
    // Made before the bindings at the end, because showScripts and showChoice reach the container
    // through state_.
    state_ = new ScriptsState(container, services, ScriptsAsks::dialogs(this), this);
    // The callbacks below hold this guarded pointer, so a call that comes after the page is
    // destroyed does nothing.
    QPointer<ScriptsPage> self(this);

    choice_ = new widgets::TextLabel({}, &widgets::TextTheme::bodyMedium, &widgets::ColorScheme::onSurfaceVariant);
    choice_->setWordWrap(true);
    widgets::SettingTileOptions tileOptions;
    tileOptions.title = msgs.overrideScript();
    tileOptions.subtitleWidget = choice_;
    tileOptions.onTap = [self] {
        if (self)
            base::detach(self->chooseOverride(), "choose override");
    };
    tile_ = new widgets::SettingTile(std::move(tileOptions));

    list_ = new widgets::EditorListView;
    setUpEditorList(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new EditorRowDelegate(list_, false));
    list_->onEdit = [self](int row) {
        if (self)
            base::detach(self->editScript(row), "edit script");
    };
    list_->onDelete = [self](int row) {
        if (self)
            base::detach(self->deleteScript(row), "delete script");
    };
    empty_ = new widgets::EmptyStateView(QStringLiteral("assets/images/empty/script.svg"), msgs.goToConfigureScript());
    auto* stackHost = new QWidget;
    listStack_ = new QStackedLayout(stackHost);
    listStack_->addWidget(list_);
    listStack_->addWidget(empty_);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tile_);
    column->addWidget(new widgets::SectionHeader(msgs.script()));
    column->addWidget(stackHost, 1);

    auto* fab = new widgets::FloatingActionButton(listAddIcon);
    connect(fab, &widgets::FloatingActionButton::clicked, this, [self] {
        if (self)
            base::detach(self->addScript(), "add script");
    });
    widgets::PageScaffoldOptions o;
    o.title = msgs.overrideScript();
    o.body = body;
    o.floatingActionButton = fab;
    scaffold_ = new widgets::PageScaffold(std::move(o));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // A provider without a value counts as an empty list, so the empty view shows until scripts
    // arrive.
    container.bind(this, storage::scriptsProvider, [self](const base::rx::AsyncValue<storage::Scripts>& v) {
        if (self)
            self->showScripts(v.valueOr({}));
    });
    // The delivered profile is ignored: showChoice reads it again from the container.
    container.bind(this, storage::currentProfileProvider, [self](const std::optional<core::Profile>&) {
        if (self)
            self->showChoice();
    });
}

QString ScriptsPage::overrideText() const
{
    // The id is looked up in the page's own copy of the list. A profile on script 7 therefore
    // shows the standard text as long as scripts_ holds no script 7.
    const std::optional<std::int64_t> id = currentOverrideScriptId(state_->container());
    if (id) {
        for (const core::Script& s : scripts_)
            if (s.id == *id)
                return s.label;
    }
    return l10n::LocalizedMessages().standardModeDesc();
}

// Called from both bindings, since the text depends on the profile and on the labels in the list.
// Without a current profile the tile is disabled, as there is nothing to set the choice on.
void ScriptsPage::showChoice()
{
    choice_->setText(overrideText());
    tile_->setEnabled(state_->container().read(storage::currentProfileProvider).has_value());
}

void ScriptsPage::showScripts(const storage::Scripts& scripts)
{
    // scripts_ and the model are replaced together, so that row n stays scripts_[n]; editScript
    // and deleteScript rely on this.
    scripts_ = scripts;
    model_->clear();
    for (const core::Script& s : scripts_) {
        auto* item = new QStandardItem(s.label);
        item->setData(s.lastUpdateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")), subtitleRole);
        // Leaves out the editable and drag flags that a QStandardItem has by default, so a label
        // can't be changed in place.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        model_->appendRow(item);
    }
    listStack_->setCurrentWidget(scripts_.empty() ? empty_ : static_cast<QWidget*>(list_));
    showChoice();
}

QCoro::Task<> ScriptsPage::chooseOverride()
{
    QPointer<ScriptsPage> self(this);
    const l10n::LocalizedMessages msgs;
    // The empty id stands for standard mode and comes first: scripts 7 and 9 give the options
    // none, 7, 9.
    std::vector<std::optional<std::int64_t>> options{std::nullopt};
    for (const core::Script& s : scripts_)
        options.emplace_back(s.id);
    // A copy, because the binding may replace scripts_ while the dialog is open; the labels must
    // still match the options offered.
    const storage::Scripts scripts = scripts_;
    auto textOf = [scripts](const std::optional<std::int64_t>& id) -> QString {
        for (const core::Script& s : scripts)
            if (id && s.id == *id)
                return s.label;
        return l10n::LocalizedMessages().standardModeDesc();
    };
    const std::optional<std::int64_t> current = currentOverrideScriptId(state_->container());
    auto ask = widgets::showOptionsDialog<std::optional<std::int64_t>>(this, msgs.overrideScript(), options, current,
                                                                       textOf);
    const auto picked = co_await ask;
    // The page may be gone after the wait, so self is tested before any member is used. An empty
    // picked means no choice was made, while a picked value that is itself empty means standard.
    if (!self || !picked)
        co_return;
    auto choose = self->state_->chooseOverride(*picked);
    co_await choose;
}

QCoro::Task<> ScriptsPage::addScript()
{
    QPointer<ScriptsPage> self(this);
    // The script exists only in memory at this point; nothing here adds it to the list.
    auto making = state_->newScript();
    const std::optional<core::Script> script = co_await making;
    if (!self || !script)
        co_return;
    auto open = openScriptEditor(self, self->state_->container(), self->state_->services(), *script, true);
    co_await open;
}

QCoro::Task<> ScriptsPage::editScript(int row)
{
    // With three scripts only rows 0 to 2 pass; the test also makes the cast to an unsigned index
    // below valid.
    if (row < 0 || row >= static_cast<int>(scripts_.size()))
        co_return;
    auto open = openScriptEditor(this, state_->container(), state_->services(),
                                 scripts_[static_cast<std::size_t>(row)]);
    co_await open;
}

QCoro::Task<> ScriptsPage::deleteScript(int row)
{
    if (row < 0 || row >= static_cast<int>(scripts_.size()))
        co_return;
    // ScriptsState takes the script by value, so a list that changes during the confirmation can't
    // switch the target. The row disappears when the binding delivers the new list.
    auto removing = state_->deleteScript(scripts_[static_cast<std::size_t>(row)]);
    co_await removing;
}

QCoro::Task<> openScriptsPage(QWidget* context, base::rx::Container& container, EditorServices services)
{
    // The page factory keeps a pointer to the container, which must outlive the page; the services
    // are copied into it.
    base::rx::Container* c = &container;
    auto open = widgets::openAdaptivePage(
        context, [c, services](widgets::SheetType) { return new ScriptsPage(*c, services); }, 400);
    co_await open;
}

}  // namespace corvanta::editors
