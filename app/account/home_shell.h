#pragma once
// The screen after sign-in ("/home"): one page per visible navigation item,
// switched by the page label; the bottom bar in the mobile view, the side
// navigation elsewhere; the "Getting line..." overlay while the first sync
// runs; the back action. The shell owns the subscription sync.
//
//   registerRoutePage(QStringLiteral("/home"), [](QWidget* p) { return new HomeFrame(container, p); });

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "account/subscription_sync.h"
#include "base/rx.h"
#include "core/navigation_item.h"

class QLabel;

namespace corvanta::widgets {
class AnimationController;
class PageView;
struct Theme;
}  // namespace corvanta::widgets

namespace corvanta::account {

// The backdrop and its card; a tap beside the card runs onDismiss.
class CheckingSubscriptionOverlay : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckingSubscriptionOverlay)

public:
    explicit CheckingSubscriptionOverlay(std::function<void()> onDismiss, QWidget* parent = nullptr);
    QWidget* card() const { return card_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> onDismiss_;
    QWidget* card_;
    QLabel* text_ = nullptr;
};

// The bottom bar's look, made from the theme: the bar itself is transparent
// and flat (its container paints the surface), labels always shown.
struct HomeNavigationBarTheme {
    struct IconStyle {
        int size = 24;
        QColor color;
        bool operator==(const IconStyle&) const = default;
    };
    struct LabelStyle {
        int size = 11;
        int weight = 400;
        double letterSpacing = 0;
        QColor color;
        bool operator==(const LabelStyle&) const = default;
    };

    int height = 65;
    QColor backgroundColor = Qt::transparent;
    int elevation = 0;
    QColor indicatorColor = Qt::transparent;
    bool alwaysShowLabels = true;
    std::chrono::milliseconds animationDuration{300};
    IconStyle selectedIcon, icon;
    LabelStyle selectedLabel, label;

    static HomeNavigationBarTheme of(const widgets::Theme& theme);
    bool operator==(const HomeNavigationBarTheme&) const = default;
};

// The mobile view's bottom bar: one destination per item, the selected one
// in its badge, which moves over the bar's 300 ms.
class HomeNavigationBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeNavigationBar)

public:
    static constexpr int barHeight = 65;
    explicit HomeNavigationBar(QWidget* parent = nullptr);
    void setItems(std::vector<core::NavigationItem> items, int selected);
    int selectedIndex() const { return selected_; }
    QRect destinationRect(int index) const;
    // 0 when the selection just changed, 1 once the badge has moved.
    double selectionProgress() const;
    QSize sizeHint() const override;

signals:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<core::NavigationItem> items_;
    int selected_ = 0;
    int previous_ = -1;
    widgets::AnimationController* selection_;
};

struct HomeShellServices {
    SyncServices sync;
    std::function<QCoro::Task<>()> windowClose;  // the controller's handleWindowClose
    // The first frame's request; false leaves it to the caller (tests).
    bool requestOnFirstFrame = true;
};

// The page view and the sync's state.
class HomeShell : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeShell)

public:
    using PageBuilder = std::function<QWidget*(int index)>;
    static HomeShellServices defaultServices();

    HomeShell(base::rx::Container& container, PageBuilder pageBuilder, HomeShellServices services,
              QWidget* parent = nullptr);
    ~HomeShell() override;

    SubscriptionSync& sync() { return *sync_; }
    int currentIndex() const;
    QWidget* pageAt(int index) const;
    int pageCount() const;
    // Whether the last switch was animated.
    bool lastSwitchAnimated() const { return lastAnimated_; }
    CheckingSubscriptionOverlay* overlay() const { return overlay_; }
    widgets::PageView* pageView() const { return view_; }
    // The overlay covers host (the frame with its rail or bar) instead of
    // the page area alone.
    void setOverlayHost(QWidget* host);

    void jumpToPage(core::PageLabel label, bool jumpOnly = false);
    int initialPageIndex() const;
    // Pops the current page's navigator, else the window-close handling.
    QCoro::Task<> handleBack();

    static constexpr std::chrono::milliseconds pageChangeDuration{300};

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildPages();
    void updateOverlay();
    QWidget* overlayHost() const;

    base::rx::Container& container_;
    PageBuilder pageBuilder_;
    HomeShellServices services_;
    std::unique_ptr<SubscriptionSync> sync_;
    widgets::PageView* view_;
    QPointer<QWidget> overlayHost_;
    CheckingSubscriptionOverlay* overlay_ = nullptr;
    std::vector<core::NavigationItem> items_;
    bool lastAnimated_ = false;
    std::vector<base::rx::Subscription> subscriptions_;
};

// The frame around the shell: side navigation or bottom bar, the hover
// wrapper and the back guard, on the theme's surface, whose colour moves
// over 200 ms when the theme changes.
class HomeFrame : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeFrame)

public:
    HomeFrame(base::rx::Container& container, HomeShellServices services, QWidget* parent = nullptr);
    explicit HomeFrame(QWidget* parent = nullptr);

    HomeShell* shell() const { return shell_; }
    HomeNavigationBar* bottomBar() const { return bar_; }
    // The surface colour painted now.
    QColor surfaceColor() const { return shown_; }
    widgets::AnimationController* surfaceAnimation() const { return surface_; }
    static constexpr std::chrono::milliseconds surfaceDuration{200};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    base::rx::Container& container_;
    HomeShell* shell_;
    HomeNavigationBar* bar_;
    QWidget* side_;
    widgets::AnimationController* surface_;
    QColor from_, target_, shown_;
    base::rx::Subscription navigation_;
};

// "/home" (the composition root calls it).
void registerHomePage();

}  // namespace corvanta::account
