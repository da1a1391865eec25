/*
 * Edits one script and lets the page go only when its text is stored or given up. openScriptEditor
 * gets the text and opens the page; save hands the editor's text to saveScript and, on success,
 * makes it the new reference for isDirty. The pop guard asks mayLeave, which may itself save.
 * saving_ ties these together: while it is set, the button starts no second save and the page
 * cannot be left.
 */
#include "editors/scripts/script_editor_page.h"

#include <QVBoxLayout>

#include "core/override_script.h"
#include "editors/scripts/scripts_state.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/code_editor.h"
#include "widgets/dialogs.h"
#include "widgets/page_pop_guard.h"
#include "widgets/page_scaffold.h"
#include "widgets/route.h"
#include "widgets/sheet_props.h"
#include "window/message_host.h"

namespace corvanta::editors {

QString newScriptTemplate()
{
    return QStringLiteral("function main(config) {\n  return config;\n}\n");
}

ScriptEditorPage::ScriptEditorPage(base::rx::Container& container, EditorServices services, core::Script script,
                                   QString text, QWidget* parent)
    : QWidget(parent),
      container_(container),
      services_(services.orProcessWide()),
      script_(std::move(script)),
      storedText_(text),
      stored_(script_.lastUpdateTime.isValid())
{
    const l10n::LocalizedMessages msgs;
    editor_ = new widgets::CodeEditor;
    editor_->setPlainText(text);
    widgets::PageScaffoldOptions o;
    o.title = script_.label;
    QPointer<ScriptEditorPage> self(this);
    // The button is made when the factory is called, so save_ is null until then and also after
    // the button is destroyed; save tests it each time.
    o.actions.push_back(core::WidgetFactory([self, text = msgs.save()](QWidget* parent) -> QWidget* {
        auto* button = new widgets::Button(text, widgets::ButtonStyle::text(), parent);
        if (self) {
            self->save_ = button;
            connect(button, &QAbstractButton::clicked, self, [self] {
                if (self && !self->saving_)
                    base::detach(self->save(), "save script");
            });
        }
        return button;
    }));
    o.body = editor_;
    scaffold_ = new widgets::PageScaffold(std::move(o));
    guard_ = new widgets::PagePopGuard(scaffold_, [self]() -> QCoro::Task<bool> {
        // With the page gone there is no text left to protect, so leaving is allowed.
        if (!self)
            co_return true;
        auto ask = self->mayLeave();
        const bool may = co_await ask;
        co_return may;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(guard_);
}

widgets::Button* ScriptEditorPage::saveButton() const
{
    return save_;
}

bool ScriptEditorPage::isDirty() const
{
    return !stored_ || editor_->toPlainText() != storedText_;
}

QCoro::Task<bool> ScriptEditorPage::save(bool close)
{
    QPointer<ScriptEditorPage> self(this);
    saving_ = true;
    if (save_)
        save_->setBusy(true);
    // The text is taken once before the wait. What is typed during the run is not in it, so the
    // editor then differs from storedText_ and stays dirty.
    const QString text = editor_->toPlainText();
    auto saving = saveScript(container_, services_, script_, text);
    const std::optional<QString> error = co_await saving;
    // The page can be destroyed during the run. The result is still reported, but no member may be
    // touched.
    if (!self)
        co_return !error;
    saving_ = false;
    if (save_)
        save_->setBusy(false);
    // storedText_ and stored_ stay as they were, so the page remains dirty and open for a
    // correction.
    if (error) {
        window::showCommonMessage(this, *error);
        co_return false;
    }
    // Updated before closing, so that a leave check compares with the text just stored and not
    // with the earlier one.
    storedText_ = text;
    stored_ = true;
    if (close) {
        if (widgets::Route* route = widgets::Route::of(this))
            route->close();
    }
    co_return true;
}

// No answer means stay, false means discard and leave, true means save and leave only if that
// succeeds.
QCoro::Task<bool> ScriptEditorPage::mayLeave()
{
    if (saving_)
        co_return false;
    if (!isDirty())
        co_return true;
    QPointer<ScriptEditorPage> self(this);
    const l10n::LocalizedMessages msgs;
    auto ask = widgets::showConfirmDialog(this, msgs.tip(), msgs.saveChanges());
    const std::optional<bool> answer = co_await ask;
    if (!self || !answer)
        co_return false;
    if (!*answer)
        co_return true;  // discarded
    // Saves without closing, because the leave that asked this question goes on by itself once
    // true is returned.
    auto saving = self->save(false);
    const bool saved = co_await saving;
    co_return saved;
}

QCoro::Task<> openScriptEditor(QWidget* context, base::rx::Container& container, EditorServices services,
                               core::Script script, bool isNew)
{
    QPointer<QWidget> ctx(context);
    QString text = newScriptTemplate();
    // A stored script whose text cannot be found opens empty, not with the template. A read that
    // throws shows its message and opens no page.
    if (!isNew) {
        try {
            auto read = core::scriptText(script);
            const std::optional<QString> stored = co_await read;
            text = stored.value_or(QString());
        } catch (const std::exception& e) {
            if (ctx)
                window::showCommonMessage(ctx, QString::fromUtf8(e.what()));
            co_return;
        }
    }
    // The context widget may have been destroyed while the file was read.
    if (!ctx)
        co_return;
    base::rx::Container* c = &container;
    auto open = widgets::openAdaptivePage(
        ctx, [c, services, script, text](widgets::SheetType) { return new ScriptEditorPage(*c, services, script, text); },
        400, true);
    co_await open;
}

}  // namespace corvanta::editors
