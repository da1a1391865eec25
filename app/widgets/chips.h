#pragma once
// Chips: CommonChip is an action chip with a label and a leading icon, or a
// delete chip ending in a close mark; SelectableChip is a filter chip that
// marks its selected state with a check. A catalogue label follows the
// language.
//
//   auto* sync = new CommonChip(tr("Sync"), 0xE62F, ChipType::action, this);
//   auto* group = new SelectableChip("Proxy", true, this);

#include <optional>

#include <QAbstractButton>

#include "core/widget_factory.h"
#include "l10n/text.h"

namespace corvanta::widgets {

enum class ChipType { action, delete_ };

struct ChipStyle {
    int height = 32;
    int padding = 16;
    int iconPadding = 8;
    int iconSize = 18;
    double radius = 8;
};

// The chips' common painting: outline or fill, state layer, icons, label.
class ChipBase : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChipBase)

public:
    QSize sizeHint() const override;

protected:
    ChipBase(const l10n::Text& label, QWidget* parent, ChipStyle style);
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

    virtual std::optional<core::IconCode> leadingIcon() const = 0;
    virtual std::optional<core::IconCode> trailingIcon() const { return std::nullopt; }
    virtual bool selectedLook() const { return false; }

    ChipStyle style_;
};

class CommonChip : public ChipBase {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommonChip)

public:
    CommonChip(const l10n::Text& label, std::optional<core::IconCode> icon, ChipType type, QWidget* parent = nullptr,
               ChipStyle style = {});
    ChipType type() const { return type_; }

protected:
    std::optional<core::IconCode> leadingIcon() const override { return icon_; }
    std::optional<core::IconCode> trailingIcon() const override;

private:
    std::optional<core::IconCode> icon_;
    ChipType type_;
};

class SelectableChip : public ChipBase {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectableChip)

public:
    SelectableChip(const l10n::Text& text, bool selected, QWidget* parent = nullptr, ChipStyle style = {});
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

protected:
    std::optional<core::IconCode> leadingIcon() const override;
    bool selectedLook() const override { return selected_; }

private:
    bool selected_;
};

}  // namespace corvanta::widgets
