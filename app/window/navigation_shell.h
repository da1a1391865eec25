#pragma once
// The home screen's entries, the page switch, and the side navigation that
// shows the entries beside the page on the wider layouts.
//
//   c.set(storage::navigationSourceProvider, shellNavigation());
//   auto* home = new SideNavigation(c, pageArea);     // the mobile view: pageArea alone

#include <map>
#include <memory>
#include <vector>

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "base/rx.h"
#include "core/navigation_item.h"
#include "storage/navigation_state.h"

namespace corvanta::widgets {
class AnimationController;
class IconButton;
}  // namespace corvanta::widgets

namespace corvanta::window {

// The six entries in their order. An entry's page is the one registered for
// its label, else a placeholder; the same entry keeps the same builder from
// call to call, so equal switches give equal lists.
std::vector<core::NavigationItem> buildNavigationItems(bool moreAvailable = false, bool logsEnabled = false);

// The one source the state layer builds the entries with (made on first use).
std::shared_ptr<const storage::NavigationSource> shellNavigation();

// The text an entry shows: the message named after its label, the profile
// entry's description instead.
QString navigationLabelText(const core::NavigationItem& item);

// currentPageLabelProvider becomes label.
void switchToPage(base::rx::Container& container, core::PageLabel label);
// viewSizeProvider becomes size once the current frame is done (not during
// the layout that measured it).
void updateViewSize(base::rx::Container& container, QSizeF size);

// One destination per entry, icon over label; the selected one on a pill.
class NavigationRail : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationRail)

public:
    // The rail is this wide at least, wider when a label of the current
    // language needs it.
    static constexpr int compactWidth = 80;

    explicit NavigationRail(QWidget* parent = nullptr);

    void setItems(std::vector<core::NavigationItem> items, int selected);
    // Animated over 200 ms from the current look.
    void setShowLabels(bool show, bool animate = true);
    bool showsLabels() const { return showLabels_; }
    int selectedIndex() const { return selected_; }
    int count() const { return static_cast<int>(items_.size()); }
    // Destination i's area, in rail coordinates.
    QRect destinationRect(int index) const;
    QString labelText(int index) const;
    int railWidth() const { return railWidth_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void destinationSelected(int index);
    void railWidthChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int destinationHeight() const;
    int indexAt(QPoint pos) const;
    void readLabels();

    std::vector<core::NavigationItem> items_;
    QStringList labels_;
    int selected_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
    bool showLabels_ = true;
    int railWidth_ = compactWidth;
    widgets::AnimationController* labelLook_;
};

// The page area with the rail beside it; the mobile view shows the page area
// alone (the views bring their own navigation there).
class SideNavigation : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideNavigation)

public:
    SideNavigation(base::rx::Container& container, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Null in the mobile view.
    QWidget* sideColumn() const { return side_->isHidden() ? nullptr : side_; }
    NavigationRail* rail() const { return rail_; }
    widgets::IconButton* labelButton() const { return labelButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(const core::NavigationState& state);
    void fitRail();
    void reportSideWidth();

    base::rx::Container& container_;
    QWidget* child_;
    QWidget* side_;
    NavigationRail* rail_;
    QWidget* railScroll_ = nullptr;
    widgets::IconButton* labelButton_;
    bool reportPending_ = false;
};

// The page of the current label (built once per label, kept while the area
// lives), for the entries' builders.
class PageArea : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageArea)

public:
    explicit PageArea(base::rx::Container& container, QWidget* parent = nullptr);

    QWidget* currentPage() const { return current_; }
    core::PageLabel currentLabel() const { return label_; }

private:
    void showLabel(core::PageLabel label);

    base::rx::Container& container_;
    std::map<core::PageLabel, QPointer<QWidget>> pages_;
    QWidget* current_ = nullptr;
    core::PageLabel label_ = core::PageLabel::dashboard;
};

}  // namespace corvanta::window
