#pragma once
// The added-rules page: the global rules in their order, dragged to
// reorder, tapped to edit, with add and delete. Closing it after a change
// applies the profile (without force: the setup sees the new rules).
//
//   base::detach(openRulesPage(card, container, services));

#include <functional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "editors/scripts/editor_services.h"
#include "widgets/list_editor.h"

class QStackedLayout;
class QStandardItemModel;

namespace corvanta::widgets {
class PageScaffold;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::editors {

class RulesState;

// The rule list: a drop reports the dragged row and the drop position, the
// position counted before the row is taken out; the model itself is never
// moved by the view (it follows the state).
class RulesListView : public widgets::EditorListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RulesListView)

public:
    explicit RulesListView(QWidget* parent = nullptr);
    std::function<void(int from, int to)> onMove;
    // The position a drop at pos (viewport coordinates) gives: before the
    // row under it in its upper half, after it in its lower half, at the
    // end below the last row.
    int dropIndexAt(QPoint pos) const;
    // The end of a drag of the current (dragged) row at pos.
    void dropAt(QPoint pos);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int dragRow_ = -1;
};

class RulesPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RulesPage)

public:
    explicit RulesPage(base::rx::Container& container, QWidget* parent = nullptr);

    RulesState& state() const { return *state_; }
    RulesListView* list() const { return list_; }
    QStandardItemModel* model() const { return model_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    // The script-mode notice (overrideInvalidTip), shown only then.
    widgets::TextLabel* scriptModeTip() const { return tip_; }

private:
    void showRules();

    RulesState* state_;
    QStandardItemModel* model_;
    RulesListView* list_;
    QWidget* empty_;
    QStackedLayout* stack_;
    widgets::TextLabel* tip_;
    widgets::PageScaffold* scaffold_;
};

// The page adaptively (a side sheet of 400, a page in the mobile view); the
// profile is applied after it closed when a rule changed.
QCoro::Task<> openRulesPage(QWidget* context, base::rx::Container& container, EditorServices services = {});

}  // namespace corvanta::editors
