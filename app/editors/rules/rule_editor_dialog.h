#pragma once
// The dialog that adds or edits one rule: type (from editableRuleActions),
// content, target (typed, or chosen from DIRECT, REJECT and the groups) and
// the "src" and noResolve switches where the type takes them. A stored line
// the fields cannot hold opens as one raw text field. Closes with the line.
//
//   auto line = co_await showRuleEditorDialog(this, existing, {"DIRECT", "REJECT", "Proxy"});

#include <optional>

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "editors/rules/rule_fields.h"

namespace corvanta::widgets {
class Button;
class SettingTile;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::editors {

// A scrolling list of texts; a tap closes the route with the text.
class ChoiceListDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceListDialog)

public:
    ChoiceListDialog(const QString& title, const QStringList& texts, const QString& current, QWidget* parent = nullptr);
    QWidget* list() const { return list_; }

private:
    QWidget* list_;
};

QCoro::Task<std::optional<QString>> showChoiceListDialog(QWidget* context, QString title, QStringList texts,
                                                         QString current);

class RuleEditorDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleEditorDialog)

public:
    // line: the stored rule, none for a new one; targets: what the target offers.
    RuleEditorDialog(std::optional<QString> line, QStringList targets, QWidget* parent = nullptr);

    bool isRaw() const { return raw_ != nullptr; }
    RuleFields fields() const { return fields_; }
    void setAction(core::RuleAction action);
    widgets::TextField* contentField() const { return content_; }
    widgets::TextField* targetField() const { return target_; }
    widgets::TextField* rawField() const { return raw_; }
    widgets::Button* typeButton() const { return typeButton_; }
    QWidget* srcTile() const { return srcTile_; }
    QWidget* noResolveTile() const { return noResolveTile_; }
    widgets::Button* saveButton() const { return save_; }

    // The line when the fields pass their checks (the route closes with
    // it); otherwise the errors are shown and none is given.
    std::optional<QString> save();

private:
    QWidget* buildFields(const QStringList& targets);
    QCoro::Task<> chooseType();
    QCoro::Task<> chooseTarget(QStringList targets);
    void showType();

    RuleFields fields_;
    widgets::TextField* raw_ = nullptr;
    widgets::TextField* content_ = nullptr;
    widgets::TextField* target_ = nullptr;
    widgets::Button* typeButton_ = nullptr;
    QWidget* srcTile_ = nullptr;
    QWidget* noResolveTile_ = nullptr;
    widgets::Button* save_ = nullptr;
};

QCoro::Task<std::optional<QString>> showRuleEditorDialog(QWidget* context, std::optional<QString> line,
                                                         QStringList targets);

}  // namespace corvanta::editors
