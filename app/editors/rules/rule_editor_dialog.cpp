/*
 * Shows a list chooser and the rule editor as dialogs whose result is a QString passed through
 * their route to the awaiting caller. The editor picks one of two modes when it is built: separate
 * fields, or one raw text field for a line the fields cannot hold, and raw_ being null or not
 * tells them apart from then on. In field mode the controls write each change into fields_, which
 * save() copies, checks and formats. The type and target choosers are the same list dialog opened
 * from the editor, and their answers go back through setAction and the target field.
 */
#include "editors/rules/rule_editor_dialog.h"

#include <QListView>
#include <QPointer>
#include <QStringListModel>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/icon_button.h"
#include "widgets/route.h"
#include "widgets/setting_tile.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"

namespace corvanta::editors {

namespace {

constexpr core::IconCode expandIcon = 0xE246;  // expand_more
constexpr int choiceListHeight = 320;

// Without an enclosing route this does nothing; save() still gives its line as a return value
// then.
void closeWith(QWidget* w, const QString& value)
{
    if (widgets::Route* route = widgets::Route::of(w))
        route->closeWith<QString>(value);
}

QWidget* switchTile(const QString& title, bool value, std::function<void(bool)> onChanged)
{
    widgets::SettingTileOptions o;
    o.title = title;
    o.action = std::make_unique<widgets::SwitchTileAction>(value, std::move(onChanged));
    o.insets = QMargins(0, 0, 0, 0);
    return new widgets::SettingTile(std::move(o));
}

}  // namespace

// ---- ChoiceListDialog

ChoiceListDialog::ChoiceListDialog(const QString& title, const QStringList& texts, const QString& current,
                                   QWidget* parent)
    : QWidget(parent)
{
    auto* view = new QListView;
    // setModel does not take ownership, so the view is made the model's parent and deletes it.
    view->setModel(new QStringListModel(texts, view));
    view->setFrameShape(QFrame::NoFrame);
    // QStringListModel items are editable, so without this a double click would open a text editor
    // in the row.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; } QListView::item { padding: 10px 4px; }"));
    // 44 pixels a row plus 4, up to the cap: 3 texts give 136, 7 give 312, and 8 would give 356
    // but stay at 320 and scroll.
    view->setFixedHeight(std::min(choiceListHeight, static_cast<int>(texts.size()) * 44 + 4));
    view->setMinimumWidth(240);
    // A current text that is not in the list, such as a target typed by hand, leaves no row
    // marked.
    if (const qsizetype at = texts.indexOf(current); at >= 0)
        view->setCurrentIndex(view->model()->index(static_cast<int>(at), 0));
    connect(view, &QListView::clicked, this, [this](const QModelIndex& index) { closeWith(this, index.data().toString()); });
    list_ = view;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new widgets::DialogFrame(title, view, {}));
}

// The arguments are taken by value because the coroutine outlives the call: its frame holds the
// copies while the dialog is open.
QCoro::Task<std::optional<QString>> showChoiceListDialog(QWidget* context, QString title, QStringList texts,
                                                         QString current)
{
    auto task = widgets::showAnimatedDialog<QString>(
        context, [title, texts, current] { return new ChoiceListDialog(title, texts, current); });
    auto chosen = co_await task;
    co_return chosen;
}

// ---- RuleEditorDialog

RuleEditorDialog::RuleEditorDialog(std::optional<QString> line, QStringList targets, QWidget* parent)
    : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    QWidget* content = nullptr;
    // A new rule starts from the default fields. `fields` is empty only when a stored line was
    // given and refused, so the raw branch may dereference `line`.
    const std::optional<RuleFields> fields = line ? editableFields(*line) : std::optional<RuleFields>(RuleFields{});
    if (fields) {
        fields_ = *fields;
        content = buildFields(targets);
    } else {
        raw_ = new widgets::TextField;
        raw_->setLabel(msgs.content());
        raw_->setText(*line);
        raw_->setMinimumWidth(300);
        // The error belongs to the text that was last saved; typing removes it, and the check runs
        // again only in save().
        connect(raw_, &widgets::TextField::textChanged, this, [this] { raw_->setError(std::nullopt); });
        content = raw_;
    }
    auto* cancel = new widgets::Button(msgs.cancel(), widgets::ButtonStyle::text());
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (widgets::Route* route = widgets::Route::of(this))
            route->close();
    });
    save_ = new widgets::Button(msgs.save(), widgets::ButtonStyle::text());
    connect(save_, &QAbstractButton::clicked, this, [this] { save(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new widgets::DialogFrame(line ? msgs.editRule() : msgs.addRule(), content, {cancel, save_}));
}

// Needs fields_ filled first, since every control takes its starting value from it. Texts are set
// before their signals are connected, so filling the fields does not run the handlers.
QWidget* RuleEditorDialog::buildFields(const QStringList& targets)
{
    const l10n::LocalizedMessages msgs;
    QPointer<RuleEditorDialog> self(this);
    typeButton_ = new widgets::Button(core::ruleWord(fields_.action), widgets::ButtonStyle::outlined());
    connect(typeButton_, &QAbstractButton::clicked, this, [self] {
        if (self)
            base::detach(self->chooseType(), "choose rule type");
    });
    content_ = new widgets::TextField;
    content_->setLabel(msgs.content());
    content_->setText(fields_.content);
    connect(content_, &widgets::TextField::textChanged, this, [this](const QString& t) {
        fields_.content = t;
        content_->setError(std::nullopt);
    });
    target_ = new widgets::TextField;
    target_->setLabel(msgs.ruleTarget());
    target_->setText(fields_.target);
    auto* pick = new widgets::IconButton(expandIcon);
    // `targets` is copied into the handler, because the reference ends with the constructor and
    // the click comes later.
    connect(pick, &QAbstractButton::clicked, this, [self, targets] {
        if (self)
            base::detach(self->chooseTarget(targets), "choose rule target");
    });
    target_->setTrailingWidget(pick);
    // After construction fields_.target is written only here, so a target picked from the list
    // also relies on this handler: chooseTarget sets the field's text and nothing else.
    connect(target_, &widgets::TextField::textChanged, this, [this](const QString& t) {
        fields_.target = t;
        target_->setError(std::nullopt);
    });
    srcTile_ = switchTile(QStringLiteral("src"), fields_.src, [this](bool on) { fields_.src = on; });
    noResolveTile_ = switchTile(msgs.noResolve(), fields_.noResolve, [this](bool on) { fields_.noResolve = on; });

    auto* box = new QWidget;
    box->setMinimumWidth(300);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(widgets::spacing::m);
    column->addWidget(typeButton_, 0, Qt::AlignLeft);
    column->addWidget(content_);
    column->addWidget(target_);
    column->addWidget(srcTile_);
    column->addWidget(noResolveTile_);
    // Comes last, as it needs the button and both tiles to exist.
    showType();
    return box;
}

// Brings the button text and the two switches in line with fields_.action. In raw mode none of
// these widgets exist, hence the early return. Hiding a switch leaves its value in fields_, so it
// is still set when the user goes back to a type that takes it.
void RuleEditorDialog::showType()
{
    if (!typeButton_)
        return;
    typeButton_->setText(core::ruleWord(fields_.action));
    const bool takes = core::ruleActionTakesOptions(fields_.action);
    srcTile_->setVisible(takes);
    noResolveTile_->setVisible(takes);
}

void RuleEditorDialog::setAction(core::RuleAction action)
{
    fields_.action = action;
    showType();
    // Showing or hiding the switches changes the height the content needs, so the window is told
    // that its size hint is out of date.
    if (QWidget* top = window())
        top->updateGeometry();
}

// The list deals only in texts, so the word shown is also the key: ruleWord makes it and
// ruleActionFromWord turns the chosen one back into an action.
QCoro::Task<> RuleEditorDialog::chooseType()
{
    QPointer<RuleEditorDialog> self(this);
    QStringList words;
    for (core::RuleAction a : core::editableRuleActions())
        words << core::ruleWord(a);
    auto ask = showChoiceListDialog(this, QString(), words, core::ruleWord(fields_.action));
    const std::optional<QString> word = co_await ask;
    // The editor may be destroyed while the list is open; `self` is then null and no member may be
    // touched.
    if (self && word)
        self->setAction(core::ruleActionFromWord(*word));
}

// The list is only an offer: the choice replaces the field's text, and the user can still type any
// other target.
QCoro::Task<> RuleEditorDialog::chooseTarget(QStringList targets)
{
    QPointer<RuleEditorDialog> self(this);
    auto ask = showChoiceListDialog(this, l10n::LocalizedMessages().ruleTarget(), targets, fields_.target);
    const std::optional<QString> target = co_await ask;
    if (self && target)
        self->target_->setText(*target);
}

// setError is called on every attempt, with none when a part passes, so an error from an earlier
// attempt disappears once its cause is gone. Raw text is given back exactly as typed, while field
// mode builds the line from a checked copy.
std::optional<QString> RuleEditorDialog::save()
{
    std::optional<QString> line;
    if (raw_) {
        const QString text = raw_->text();
        raw_->setError(checkRawRule(text));
        if (!raw_->error())
            line = text;
    } else {
        // Flags a type does not take are never written.
        RuleFields f = fields_;
        // Cleared in the copy only, so a failed save leaves the switch values in fields_ as the
        // user set them.
        if (!core::ruleActionTakesOptions(f.action))
            f.src = f.noResolve = false;
        const RuleFieldErrors errors = checkRuleFields(f);
        content_->setError(errors.content);
        target_->setError(errors.target);
        if (errors.ok())
            line = ruleLineOf(f);
    }
    // `line` is a local, so returning it after the route has closed reads nothing from the dialog.
    if (line)
        closeWith(this, *line);
    return line;
}

// The builder captures copies of both arguments, so it does not depend on the caller's objects
// while the dialog is up.
QCoro::Task<std::optional<QString>> showRuleEditorDialog(QWidget* context, std::optional<QString> line,
                                                         QStringList targets)
{
    auto task = widgets::showAnimatedDialog<QString>(
        context, [line, targets] { return new RuleEditorDialog(line, targets); });
    auto chosen = co_await task;
    co_return chosen;
}

}  // namespace corvanta::editors
