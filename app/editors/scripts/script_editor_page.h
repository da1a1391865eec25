#pragma once
// The editor of one override script: its text in a monospace editor and
// Save, which stores the text only after a successful test run. Leaving with
// unsaved text asks first (save, discard, or stay).
//
//   co_await openScriptEditor(this, container, services, script);   // its stored text

#include <optional>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/script.h"
#include "editors/scripts/editor_services.h"

namespace corvanta::widgets {
class Button;
class CodeEditor;
class PagePopGuard;
class PageScaffold;
}  // namespace corvanta::widgets

namespace corvanta::editors {

// What a new script starts with: the function the run calls.
QString newScriptTemplate();

class ScriptEditorPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptEditorPage)

public:
    ScriptEditorPage(base::rx::Container& container, EditorServices services, core::Script script,
                     QString text, QWidget* parent = nullptr);

    const core::Script& script() const { return script_; }
    widgets::CodeEditor* editor() const { return editor_; }
    widgets::Button* saveButton() const;
    widgets::PagePopGuard* guard() const { return guard_; }
    // The text differs from the stored one (a new script is always unsaved).
    bool isDirty() const;
    bool isSaving() const { return saving_; }

    // Runs and stores the text; an error is shown and the text stays. With
    // close, a stored text closes the page. Whether it was stored.
    QCoro::Task<bool> save(bool close = true);

private:
    QCoro::Task<bool> mayLeave();

    base::rx::Container& container_;
    EditorServices services_;
    core::Script script_;
    QString storedText_;
    bool stored_;
    bool saving_ = false;
    widgets::CodeEditor* editor_;
    QPointer<widgets::Button> save_;
    widgets::PagePopGuard* guard_;
    widgets::PageScaffold* scaffold_;
};

// Reads the script's file (the template for a script not stored yet) and
// opens the editor as a page; completes when the page is left.
QCoro::Task<> openScriptEditor(QWidget* context, base::rx::Container& container, EditorServices services,
                               core::Script script, bool isNew = false);

}  // namespace corvanta::editors
