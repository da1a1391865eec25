#pragma once
// The override-scripts page: which script the current profile runs
// (standard or one of the scripts), the script list with add, edit and
// delete. Opened from the scripts card of the Feature sheet.
//
//   base::detach(openScriptsPage(card, container, services));

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "storage/daos.h"
#include "editors/scripts/editor_services.h"

class QStandardItemModel;
class QStackedLayout;

namespace corvanta::widgets {
class EditorListView;
class PageScaffold;
class SettingTile;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::editors {

class ScriptsState;

class ScriptsPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptsPage)

public:
    ScriptsPage(base::rx::Container& container, EditorServices services, QWidget* parent = nullptr);

    ScriptsState& state() const { return *state_; }
    widgets::SettingTile* overrideTile() const { return tile_; }
    // The shown choice: standardModeDesc or the script's label.
    QString overrideText() const;
    widgets::EditorListView* list() const { return list_; }
    QStandardItemModel* model() const { return model_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    const storage::Scripts& scripts() const { return scripts_; }

    // The actions of the page's controls.
    QCoro::Task<> chooseOverride();
    QCoro::Task<> addScript();
    QCoro::Task<> editScript(int row);
    QCoro::Task<> deleteScript(int row);

private:
    void showScripts(const storage::Scripts& scripts);
    void showChoice();

    ScriptsState* state_;
    storage::Scripts scripts_;
    widgets::SettingTile* tile_;
    widgets::TextLabel* choice_;
    QStandardItemModel* model_;
    widgets::EditorListView* list_;
    QWidget* empty_;
    QStackedLayout* listStack_;
    widgets::PageScaffold* scaffold_;
};

// The page adaptively (a side sheet of 400, a page in the mobile view).
QCoro::Task<> openScriptsPage(QWidget* context, base::rx::Container& container, EditorServices services = {});

}  // namespace corvanta::editors
