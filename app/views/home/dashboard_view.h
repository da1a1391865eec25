#pragma once
// The home page after sign-in: the core status in the title bar with the
// "Notice center" and "Feature" actions, a rounded top area (notices, the
// subscription card, the node card) and the connection section under it,
// in one scrolling column.
//
//   window::registerNavigationPage(core::PageLabel::dashboard, [](QWidget* p) {
//       return new DashboardView(*globalState().container, DashboardServices::standard(), p);
//   });

#include <vector>

#include <QWidget>

#include "base/rx.h"
#include "views/home/dashboard_page_state.h"

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace corvanta::widgets {
class NoticeBanner;
class PageScaffold;
}  // namespace corvanta::widgets

namespace corvanta::views {

class CoreStatusCard;
class HomeStatusSection;

// The rounded surface holding the notice banner and the two top-area cards
// (each left out while nobody set its slot).
class DashboardTopArea : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardTopArea)

public:
    static constexpr double radius = 18;
    explicit DashboardTopArea(DashboardPageState& state, QWidget* parent = nullptr);
    void setPadding(double padding);
    double padding() const { return padding_; }
    widgets::NoticeBanner* banner() const { return banner_; }
    QWidget* subscriptionCard() const { return subscription_; }
    QWidget* nodeCard() const { return node_; }
    // The surface's look in the current theme (the column paints the shadow).
    QColor background() const;
    QColor border() const;
    QColor shadow() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
    double padding_ = 0;
    widgets::NoticeBanner* banner_;
    QWidget* subscription_ = nullptr;
    QWidget* node_ = nullptr;
};

DashboardTopArea* buildDashboardTopArea(DashboardPageState& state, bool wide, double spacing);
// "Notice center", then "Feature" (an edit icon in a fade-scale switcher).
std::vector<QWidget*> buildDashboardActions(DashboardPageState& state);

class DashboardView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardView)

public:
    DashboardView(rx::Container& c, DashboardServices services = {}, QWidget* parent = nullptr);
    ~DashboardView() override;

    DashboardPageState* state() const { return state_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    DashboardTopArea* topArea() const { return topArea_; }
    HomeStatusSection* statusSection() const { return status_; }
    CoreStatusCard* coreStatusCard() const { return coreStatus_; }
    QAbstractButton* noticeCenterAction() const { return noticeAction_; }
    QAbstractButton* featureAction() const { return featureAction_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The spacing unit (8 scaled by the text scale) and the width class in use.
    double spacing() const { return spacing_; }
    bool isWide() const { return wide_; }
    int statusGap() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyWidth(double contentWidth);

    rx::Container& c_;
    DashboardPageState* state_;
    widgets::PageScaffold* scaffold_;
    QScrollArea* scroll_;
    DashboardTopArea* topArea_;
    QWidget* gap_;
    HomeStatusSection* status_;
    CoreStatusCard* coreStatus_;
    QAbstractButton* noticeAction_ = nullptr;
    QAbstractButton* featureAction_ = nullptr;
    double contentWidth_ = 0;
    double spacing_ = 8;
    bool wide_ = false;
};

}  // namespace corvanta::views
