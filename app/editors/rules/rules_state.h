#pragma once
// The added-rules page's state: the global rules in their order, add and
// edit through the rule dialog, delete after a confirmation, and the moves
// of a drag. Whether anything changed tells the opener to apply the profile.
//
//   RulesState state(container, RulesAsks::dialogs(page));
//   co_await state.addRule();
//   state.moveRule(0, 3);   // a drag's indexes, handed on unchanged

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "storage/daos.h"

class QWidget;

namespace corvanta::editors {

namespace rx = base::rx;

// DIRECT and REJECT, then the current group names.
QStringList ruleTargets(rx::Container& container);

struct RulesAsks {
    // The rule dialog over line (none: a new rule); the line, none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> line, QStringList targets)> editRule;
    std::function<QCoro::Task<bool>(QString text)> confirmDelete;

    static RulesAsks dialogs(QWidget* context);
};

class RulesState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RulesState)

public:
    RulesState(rx::Container& container, RulesAsks asks, QObject* parent = nullptr);

    // The list shown (empty while loading).
    storage::Rules rules() const;
    bool changed() const { return changed_; }
    // Called after every change the page made.
    std::function<void()> onChanged;

    QCoro::Task<> addRule();
    QCoro::Task<> editRule(int row);
    QCoro::Task<> deleteRule(int row);
    // A drag from oldIndex to newIndex, the position counted before the rule
    // is taken out; reorderGlobalRules gets both as they are.
    void moveRule(int oldIndex, int newIndex);

private:
    void markChanged();

    rx::Container& container_;
    RulesAsks asks_;
    bool changed_ = false;
    // Keeps the rule list loaded while the state lives.
    rx::Subscription rulesWatch_;
};

}  // namespace corvanta::editors
