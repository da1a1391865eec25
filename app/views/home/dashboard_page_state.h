#pragma once
// The home page's state: the width class of its content, the notices it
// loads once per creation and the one pop-up per run, and the actions its
// controls run (start and stop, the outbound mode, the core restart). No
// pixels: the view binds to it, tests drive it with fakes.
//
//   auto* state = new DashboardPageState(container, DashboardServices::standard(), view);
//   state->tapPowerButton(started);        // throttled, 1 s

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "account/records/client_config.h"
#include "base/json.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "core/enums.h"
#include "widgets/value_notifier.h"

class QWidget;

namespace corvanta::views {

namespace rx = base::rx;

// What the page reaches outside its state; standard() gives the panel's and
// the application controller's.
struct DashboardServices {
    std::function<QCoro::Task<account::ClientConfig>()> getClientConfig;
    std::function<QCoro::Task<std::vector<base::Json>>()> fetchNotices;
    std::function<QCoro::Task<>(bool start)> updateStatus;
    std::function<void(core::Mode)> changeMode;
    std::function<QCoro::Task<>()> restartCore;
    std::function<QCoro::Task<>()> showUpdateDialog;
    // Turns the system proxy setting over.
    std::function<void()> updateNetworkSetting;
    widgets::ValueNotifier<bool>* hasNewVersion = nullptr;

    static DashboardServices standard();
    // Every empty entry taken from standard().
    DashboardServices completed() const;
};

class DashboardPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardPageState)

public:
    static constexpr base::Millis noticeDelay{500};
    static constexpr base::Millis popupDelay{500};
    static constexpr base::Millis tapWindow{1000};
    static constexpr double wideWidth = 800;  // wider than this is wide

    // context: the page (dialogs and messages open over it). Starts the
    // notice loading, not awaited.
    DashboardPageState(rx::Container& c, DashboardServices services, QWidget* context, bool loadNotices = true);
    ~DashboardPageState() override;

    rx::Container& container() const { return c_; }
    const DashboardServices& services() const { return services_; }
    QWidget* context() const { return context_; }

    // contentWidth > 800, cached for the last width.
    bool isWide(double contentWidth);

    // ---- notices ----
    QCoro::Task<> loadDashboardNotices();
    // Throws for a candidate whose title or content is neither absent nor a text.
    void showPopupNotice(const std::vector<base::Json>& notices);
    bool popupPending() const { return noticeTimer_.isActive(); }

    // ---- actions ----
    // started: stop; else start when the account may, through the 1 s throttle.
    void tapPowerButton(bool started);
    // Calls changeMode only for another mode.
    void selectMode(core::Mode mode);
    // Nothing while connecting; otherwise asks and restarts on confirmation.
    QCoro::Task<> confirmCoreRestart();
    void openNoticeCenter();
    void openFeatureSheet();

signals:
    // dashboardNotices changed: the banner shows them again.
    void noticesChanged();

private:
    void startRun();

    rx::Container& c_;
    DashboardServices services_;
    QPointer<QWidget> context_;
    std::optional<double> lastContentWidth_;
    std::optional<bool> isWide_;
    base::TimerHandle noticeTimer_;
};

}  // namespace corvanta::views
