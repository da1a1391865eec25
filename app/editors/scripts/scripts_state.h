#pragma once
// The override-script editors' state, without pixels: the current profile's
// override choice, the script list's add and delete, and the editor's save,
// which runs a script once before anything is stored. The dialogs are a
// seam, so tests drive the actions with fakes.
//
//   ScriptsState state(container, services, ScriptsAsks::dialogs(page));
//   co_await state.chooseOverride(script.id);       // the current profile uses it
//   auto error = co_await saveScript(container, services, script, text);   // none: stored

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/rx.h"
#include "core/profile.h"
#include "core/script.h"
#include "editors/scripts/editor_services.h"

class QWidget;

namespace corvanta::editors {

namespace rx = base::rx;

// pleaseEnterScriptName for a blank name.
std::optional<QString> checkScriptName(const QString& name);

// What a script is tried on when no profile configuration can be read.
base::Json sampleScriptConfig();

// The current profile's configuration as a script sees it; the sample when
// there is no current profile or the core cannot read it.
QCoro::Task<base::Json> scriptTrialConfig(rx::Container& container, core::ProfileConfigCore& profileCore);

// Runs text once over the trial configuration; only when that succeeds is
// the file written and the script put in the list (and, when the current
// profile uses it, the profile applied). Gives the error text, none when
// stored; on an error nothing changed.
QCoro::Task<std::optional<QString>> saveScript(rx::Container& container, EditorServices services,
                                               core::Script script, QString text);

// The script the current profile runs, none in standard mode.
std::optional<std::int64_t> currentOverrideScriptId(rx::Container& container);

struct ScriptsAsks {
    // A name for a new script, none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> askName;
    std::function<QCoro::Task<bool>(QString text)> confirmDelete;

    static ScriptsAsks dialogs(QWidget* context);
};

class ScriptsState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptsState)

public:
    ScriptsState(rx::Container& container, EditorServices services, ScriptsAsks asks, QObject* parent = nullptr);

    rx::Container& container() const { return container_; }
    const EditorServices& services() const { return services_; }

    // The current profile uses scriptId (none: standard); the profile is
    // applied when it changed. Nothing without a current profile.
    QCoro::Task<> chooseOverride(std::optional<std::int64_t> scriptId);
    // A new script (not stored until its first save), none when cancelled.
    QCoro::Task<std::optional<core::Script>> newScript();
    // After the confirmation: the profiles using it go back to standard,
    // then its row and its file go. Whether it was deleted.
    QCoro::Task<bool> deleteScript(core::Script script);

private:
    rx::Container& container_;
    EditorServices services_;
    ScriptsAsks asks_;
    // Keeps the script list loaded while the state lives.
    rx::Subscription scriptsWatch_;
};

}  // namespace corvanta::editors
