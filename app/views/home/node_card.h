#pragma once
// The dashboard's node card: the node the traffic leaves through, with its
// delay, and the way in to choosing one. A tap opens the node-selection
// sheet (the group tabs, "Latency test", "Renew subscription" and a status
// line), or, for an account that cannot select, a snack bar leading to the
// plans. The sheet closes itself 200 ms after the first group's selection
// changed.
//
//   views::setTopAreaCard(views::TopAreaCard::node, [](QWidget* p) { return new NodeCard(container, p); });

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "account/subscription_sync.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "core/reported_records.h"
#include "l10n/text.h"
#include "storage/account_state.h"
#include "views/home/node_sheet_status.h"

namespace corvanta::widgets {
class AppCard;
class DraggableSheet;
}  // namespace corvanta::widgets

namespace corvanta::views {

namespace rx = base::rx;

class ProxiesView;

// Below 400 logical pixels the card and sheet take their narrow sizes.
bool isNarrowWidth(int screenWidth);
// The group the card shows: the first named "GLOBAL" or containing it in
// upper case, else the first; none for no groups.
std::optional<QString> nodeCardGroupName(const std::vector<QString>& names);
// The card's node text for the selection of the shown group.
l10n::Text nodeCardText(bool hasNodes, bool canSelect, const storage::AccountStatus& account,
                        const std::optional<QString>& selection, const std::vector<core::Group>& groups);
// Where the grid scrolls to show the row of index: row × height + (row − 1) × 8 + 16.
int selectedNodeOffset(int index, int columns, double cardHeight);

class NodeCardContent : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NodeCardContent)

public:
    NodeCardContent(rx::Container& container, std::optional<QString> currentGroupName, bool hasNodes, bool canSelect,
                    bool isNarrow, QWidget* parent = nullptr);
    QString nodeText() const;
    // The badge shown (null without a selection to show it for).
    QWidget* delayBadge() const { return badge_; }

private:
    void refresh();

    rx::Container& container_;
    std::optional<QString> group_;
    bool hasNodes_, canSelect_, isNarrow_;
    QWidget* textBox_ = nullptr;
    QWidget* badgeSlot_ = nullptr;
    QWidget* badge_ = nullptr;
    std::optional<QString> badgeFor_;
};

// Calls onSelected once after each change of the first listed group's
// selection to a new, non-empty name.
class SelectionWatcher : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionWatcher)

public:
    SelectionWatcher(rx::Container& container, std::function<void()> onSelected, QWidget* child,
                     QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

private:
    void track();
    void changed(const std::optional<QString>& previous, const std::optional<QString>& next);

    rx::Container& container_;
    std::function<void()> onSelected_;
    QWidget* child_;
    std::optional<QString> trackedGroupName_;
    std::optional<QString> rememberedSelection_;
    bool pending_ = false;
    rx::Subscription selection_;
};

class NodeCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NodeCard)

public:
    explicit NodeCard(rx::Container& container, QWidget* parent = nullptr);
    ~NodeCard() override;

    bool canSelect() const { return canSelect_; }
    bool hasNodes() const { return hasNodes_; }
    std::optional<QString> shownGroupName() const { return groupName_; }
    NodeCardContent* content() const { return content_; }
    widgets::AppCard* card() const { return card_; }
    // The open sheet's parts (null when none is open).
    ProxiesView* tabsView() const;
    std::shared_ptr<NodeSheetNotifiers> sheetNotifiers() const { return sheet_.lock(); }

    void tap();
    void showNodeSelection();
    void scrollToSelectedNode();
    bool scrolledToSelected() const { return scrolledToSelected_; }

    // The manual subscription update's services (the process's unless set).
    static void setSyncServices(std::function<account::SyncServices()> services);

private:
    void rebuild();
    QWidget* nodeSelectionSheet(widgets::DraggableSheet* sheet, std::shared_ptr<NodeSheetNotifiers> notifiers);

    rx::Container& container_;
    widgets::AppCard* card_;
    NodeCardContent* content_ = nullptr;
    bool canSelect_ = false;
    bool hasNodes_ = false;
    bool isNarrow_ = false;
    std::optional<QString> groupName_;
    bool scrolledToSelected_ = false;
    QPointer<ProxiesView> tabsKey_;
    std::weak_ptr<NodeSheetNotifiers> sheet_;
    base::TimerHandle scrollTimer_;
};

// The sheet's "Renew subscription": the manual subscription update, its
// notices shown as the sheet's status; writes only while card lives.
QCoro::Task<> renewNodeSubscription(rx::Container& container, QPointer<QObject> card,
                                    std::shared_ptr<NodeSheetNotifiers> sheet, account::SyncServices services);

}  // namespace corvanta::views
