/*
 * Turns the rule page's actions into writes of the global rules. Add, edit and delete first ask
 * through the RulesAsks callbacks, then write through the rules notifier and call markChanged; a
 * move is written without asking. No list is cached: each action reads the provider, and the page
 * learns the result from the same provider. The writes are started but not awaited here, so a
 * caller that needs them stored must wait itself.
 */
#include "editors/rules/rules_state.h"

#include <QPointer>

#include "core/snowflake_id.h"
#include "l10n/localized_messages.h"
#include "editors/rules/rule_editor_dialog.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "widgets/dialogs.h"

namespace corvanta::editors {

// Groups named Proxy, DIRECT and Proxy give DIRECT, REJECT, Proxy: a name already in the list is
// skipped, and the order of first appearance is kept.
QStringList ruleTargets(rx::Container& container)
{
    QStringList targets{QStringLiteral("DIRECT"), QStringLiteral("REJECT")};
    for (const core::Group& g : container.read(storage::groupsProvider))
        if (!targets.contains(g.name))
            targets << g.name;
    return targets;
}

RulesAsks RulesAsks::dialogs(QWidget* context)
{
    // The callbacks may be kept longer than the widget; the guarded pointer then reads null
    // instead of dangling.
    QPointer<QWidget> ctx(context);
    RulesAsks asks;
    asks.editRule = [ctx](std::optional<QString> line, QStringList targets) -> QCoro::Task<std::optional<QString>> {
        auto task = showRuleEditorDialog(ctx, std::move(line), std::move(targets));
        auto chosen = co_await task;
        co_return chosen;
    };
    asks.confirmDelete = [ctx](QString text) -> QCoro::Task<bool> {
        auto task = widgets::showConfirmDialog(ctx, l10n::LocalizedMessages().delete_(), text);
        const std::optional<bool> ok = co_await task;
        // A dialog closed without an answer gives no value and counts as a refusal.
        co_return ok == true;
    };
    return asks;
}

RulesState::RulesState(rx::Container& container, RulesAsks asks, QObject* parent)
    : QObject(parent), container_(container), asks_(std::move(asks))
{
    rulesWatch_ = container_.listen(storage::globalRulesProvider, [](const auto&) {});
}

// The flag is set before the callback, so onChanged already sees changed() true. It is never
// cleared: a change that is later undone still counts.
void RulesState::markChanged()
{
    changed_ = true;
    if (onChanged)
        onChanged();
}

storage::Rules RulesState::rules() const
{
    return container_.read(storage::globalRulesProvider).valueOr({});
}

QCoro::Task<> RulesState::addRule()
{
    QPointer<RulesState> self(this);
    auto ask = asks_.editRule(std::nullopt, ruleTargets(container_));
    const std::optional<QString> line = co_await ask;
    // The page may be closed while the dialog is open, and the state goes with it, so self is
    // tested before any member is used.
    if (!self || !line)
        co_return;
    core::Rule rule;
    rule.id = core::snowflakeId();
    rule.value = *line;
    container_.notifier(storage::globalRulesProvider).saveGlobalRule(rule);
    markChanged();
}

QCoro::Task<> RulesState::editRule(int row)
{
    const storage::Rules list = rules();
    if (row < 0 || row >= static_cast<int>(list.size()))
        co_return;
    QPointer<RulesState> self(this);
    // The rule is copied before the dialog opens. If the list changes meanwhile, the save still
    // goes to this rule by its id, not to whatever now stands at the row.
    core::Rule rule = list[static_cast<std::size_t>(row)];
    auto ask = asks_.editRule(rule.value, ruleTargets(container_));
    const std::optional<QString> line = co_await ask;
    // An unchanged line writes nothing and does not mark a change, so closing the page applies no
    // profile for it.
    if (!self || !line || *line == rule.value)
        co_return;
    rule.value = *line;
    container_.notifier(storage::globalRulesProvider).saveGlobalRule(rule);
    markChanged();
}

QCoro::Task<> RulesState::deleteRule(int row)
{
    const storage::Rules list = rules();
    if (row < 0 || row >= static_cast<int>(list.size()))
        co_return;
    QPointer<RulesState> self(this);
    // Deletion also goes by the id of the copied rule, so a list reordered during the question
    // cannot redirect it.
    const core::Rule rule = list[static_cast<std::size_t>(row)];
    auto ask = asks_.confirmDelete(l10n::LocalizedMessages().deleteTip(rule.value));
    const bool confirmed = co_await ask;
    if (!self || !confirmed)
        co_return;
    container_.notifier(storage::globalRulesProvider).deleteGlobalRules({rule.id});
    markChanged();
}

// With four rules, (1, 1) and (1, 2) both leave rule 1 where it is, (1, 0) moves it to the front
// and (1, 4) to the end. That is why newIndex may equal the size while oldIndex may not.
void RulesState::moveRule(int oldIndex, int newIndex)
{
    const int size = static_cast<int>(rules().size());
    // A drop back where the rule stood moves nothing.
    if (oldIndex == newIndex || oldIndex + 1 == newIndex || oldIndex < 0 || oldIndex >= size || newIndex < 0
        || newIndex > size)
        return;
    container_.notifier(storage::globalRulesProvider).reorderGlobalRules(oldIndex, newIndex);
    markChanged();
}

}  // namespace corvanta::editors
