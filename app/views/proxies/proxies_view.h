#pragma once
// The proxy groups of the current mode as tabs, one grid of proxy cards per
// group. The current tab and the current profile's currentGroupName follow
// each other: a tab change stores the name after the frame, a stored name
// (or a new group list) moves or replaces the tab controller. A tab bar that
// does not fit scrolls and shows a button that lists the groups as chips.
//
//   auto* view = new ProxiesView(container);
//   view->gridFor(QStringLiteral("Proxy"))->verticalScrollBar()->setValue(240);

#include <map>
#include <memory>
#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "base/rx.h"
#include "base/scheduler.h"
#include "core/enums.h"
#include "core/reported_records.h"
#include "widgets/value_notifier.h"

class QStackedLayout;

namespace corvanta::widgets {
class CircularProgress;
class EmptyStateView;
class IconButton;
class PageView;
}  // namespace corvanta::widgets

namespace corvanta::views {

namespace rx = base::rx;

class ProxyGroupGrid;

// The current tab among length tabs; listeners hear every move.
class TabController : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabController)

public:
    TabController(int length, int index, QObject* parent = nullptr);
    int length() const { return length_; }
    int index() const { return index_; }
    // A move by the user (a tap on a tab, a swipe) or by the program.
    void setIndex(int index);
    // Animations jump here: the page changes at once.
    void animateTo(int index) { setIndex(index); }

signals:
    void changed();

private:
    int length_;
    int index_;
};

// A row of text tabs that scrolls sideways when it does not fit.
class ProxyTabBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyTabBar)

public:
    explicit ProxyTabBar(QWidget* parent = nullptr);

    void setTabs(QStringList tabs, int current);
    const QStringList& tabs() const { return tabs_; }
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    // Content width beyond the bar's own (0 when everything fits).
    int maxScrollExtent() const;
    int scrollOffset() const { return offset_; }
    int rightPadding() const { return overflow_ ? 32 : 16; }
    // In this widget's coordinates.
    QRect tabRect(int index) const;
    QSize sizeHint() const override;

signals:
    void tabTapped(int index);
    void overflowChanged(bool overflow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int tabWidth(int index) const;
    int contentWidth() const;
    void updateOverflow();
    void ensureVisible(int index);

    QStringList tabs_;
    int current_ = 0;
    int offset_ = 0;
    bool overflow_ = false;
};

class ProxiesView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxiesView)

public:
    explicit ProxiesView(rx::Container& container, QWidget* parent = nullptr);
    ~ProxiesView() override;

    TabController* tabController() const { return controller_; }
    ProxyTabBar* tabBar() const { return tabBar_; }
    widgets::IconButton* groupButton() const { return groupButton_; }
    // The group pages, one per tab, that a swipe moves between.
    widgets::PageView* pager() const { return pages_; }
    const widgets::ValueNotifier<bool>& tabBarOverflow() const { return tabBarOverflow_; }
    // The grid shown for a group (the view's key of that grid); null when none.
    ProxyGroupGrid* gridFor(const QString& groupName) const;
    bool showsEmptyState() const;
    bool showsProgress() const;
    int buildCount() const { return builds_; }

    // The tab-change step: after the frame, the group at index (the
    // controller's when none) becomes the profile's currentGroupName.
    void onTabChanged(std::optional<int> index = std::nullopt);
    // Opens the chips of all groups.
    void showProxyGroupPicker();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void syncProxiesTabController(const std::vector<QString>& names, const std::optional<QString>& current);
    void attachController(TabController* controller);
    void placeGroupButton();
    void showPage(int index);

    rx::Container& container_;
    QStackedLayout* stack_;
    widgets::EmptyStateView* empty_;
    QWidget* progress_;
    QWidget* content_;
    QWidget* barRow_;
    ProxyTabBar* tabBar_;
    QWidget* buttonBox_;
    widgets::IconButton* groupButton_;
    widgets::PageView* pages_;
    TabController* controller_ = nullptr;
    widgets::ValueNotifier<bool> tabBarOverflow_{false};
    std::map<QString, QPointer<ProxyGroupGrid>> groupGridKeys_;
    struct Built {
        std::vector<core::Group> groups;
        int columns = 0;
        core::ProxyCardType cardType{};
        std::optional<std::int64_t> profileId;
        bool operator==(const Built&) const = default;
    };
    std::optional<Built> built_;
    std::vector<base::TimerHandle> afterFrame_;
    int builds_ = 0;
    double builtScale_ = 0;
};

}  // namespace corvanta::views
