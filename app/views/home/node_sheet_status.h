#pragma once
// What the node-selection sheet shows while its actions run: the status line
// and the two busy flags. One set per opening of the sheet, shared with the
// actions, which may outlive it.
//
//   auto sheet = std::make_shared<NodeSheetNotifiers>();
//   sheet->status.set(NodeSheetStatus{texts.testingNodeLatency(), NodeSheetStatus::inProgress});

#include <optional>

#include <QString>

#include "l10n/text.h"
#include "widgets/value_notifier.h"

namespace corvanta::views {

struct NodeSheetStatus {
    // Kinds; any other looks like information.
    static constexpr int information = 0, success = 1, error = 2, inProgress = 3;

    l10n::Text message;  // a catalogue text follows the language while shown
    int kind = information;
    bool operator==(const NodeSheetStatus&) const = default;
};

struct NodeSheetNotifiers {
    widgets::ValueNotifier<std::optional<NodeSheetStatus>> status{std::nullopt};
    widgets::ValueNotifier<bool> isUpdating{false};
    widgets::ValueNotifier<bool> isTesting{false};
};

}  // namespace corvanta::views
