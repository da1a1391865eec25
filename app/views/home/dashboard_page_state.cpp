/*
 * Loads the notices and runs the home page's actions through a table of replaceable functions,
 * whose gaps are filled from the application controller and the panel account. The constructor can
 * start the notice load, which fills the shared notice memory, tells the banner and then may set a
 * timer for a pop-up. The page can be destroyed while a task or timer waits, so code that goes on
 * using the state afterwards holds a QPointer to it and checks that first.
 */
#include "views/home/dashboard_page_state.h"

#include <QWidget>

#include "account/commerce_endpoints.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "shell/function_tags.h"
#include "storage/account_state.h"
#include "storage/config_providers.h"
#include "storage/state_notifiers.h"
#include "views/home/dashboard_notices.h"
#include "views/home/feature_sheet.h"
#include "views/home/notice_center_opener.h"
#include "widgets/dialogs.h"
#include "widgets/notice_popup_dialog.h"
#include "widgets/sheet_props.h"
#include "window/app_controller.h"
#include "window/message_host.h"

namespace corvanta::views {

namespace {

// A notice's text field for the pop-up: absent or null gives fallback.
QString popupText(const base::Json& notice, const char* key, const QString& fallback)
{
    auto it = notice.find(key);
    if (it == notice.end() || it->is_null())
        return fallback;
    // During a load this ends in the catch of loadDashboardNotices, which logs it; the banner's
    // notices are stored by then and stay.
    if (!it->is_string())
        throw std::runtime_error(std::string("notice ") + key + " is not a text");
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

DashboardServices DashboardServices::standard()
{
    DashboardServices s;
    // The functions look up their target when called, not when the table is built. Only
    // hasNewVersion below reaches the controller at once.
    s.getClientConfig = []() { return account::initPanelHostResolver().getClientConfig(); };
    s.fetchNotices = []() { return account::fetchNotices(account::initPanelApiService()); };
    s.updateStatus = [](bool start) { return window::appController().updateStatus(start); };
    s.changeMode = [](core::Mode mode) { window::appController().changeMode(mode); };
    s.restartCore = []() { return window::appController().restartCore(); };
    s.showUpdateDialog = []() {
        window::AppController& app = window::appController();
        // The offer is read as the dialog opens, so it is the latest one at that moment.
        return app.showUpdateDialog(app.latestUpdateOffer());
    };
    s.updateNetworkSetting = []() { window::appController().updateNetworkSetting(); };
    s.hasNewVersion = &window::appController().hasNewVersion;
    return s;
}

DashboardServices DashboardServices::completed() const
{
    DashboardServices out = *this;
    const bool needsStandard = !getClientConfig || !fetchNotices || !updateStatus || !changeMode || !restartCore
                               || !showUpdateDialog || !updateNetworkSetting || !hasNewVersion;
    // With every entry given, standard() is not called, so a full set of fakes needs no
    // application controller.
    if (!needsStandard)
        return out;
    const DashboardServices s = standard();
    if (!out.getClientConfig)
        out.getClientConfig = s.getClientConfig;
    if (!out.fetchNotices)
        out.fetchNotices = s.fetchNotices;
    if (!out.updateStatus)
        out.updateStatus = s.updateStatus;
    if (!out.changeMode)
        out.changeMode = s.changeMode;
    if (!out.restartCore)
        out.restartCore = s.restartCore;
    if (!out.showUpdateDialog)
        out.showUpdateDialog = s.showUpdateDialog;
    if (!out.updateNetworkSetting)
        out.updateNetworkSetting = s.updateNetworkSetting;
    if (!out.hasNewVersion)
        out.hasNewVersion = s.hasNewVersion;
    return out;
}

DashboardPageState::DashboardPageState(rx::Container& c, DashboardServices services, QWidget* context,
                                       bool loadNotices)
    : QObject(context), c_(c), services_(services.completed()), context_(context)
{
    if (loadNotices)
        base::detach(loadDashboardNotices(), "dashboard notices");
}

DashboardPageState::~DashboardPageState()
{
    // Drops a pop-up that is still waiting for its delay.
    noticeTimer_.cancel();
}

bool DashboardPageState::isWide(double contentWidth)
{
    // isWide_ is empty until the first call, which therefore always computes. A width of exactly
    // 800 is not wide.
    if (lastContentWidth_ == contentWidth && isWide_)
        return *isWide_;
    isWide_ = contentWidth > wideWidth;
    lastContentWidth_ = contentWidth;
    return *isWide_;
}

QCoro::Task<> DashboardPageState::loadDashboardNotices()
{
    QPointer<DashboardPageState> self(this);
    DashboardNoticeMemory& memory = dashboardNoticeMemory();
    // A page created later in the run shows the kept notices without the delay or a request. The
    // memory is filled only with a non-empty list, so a load that found nothing visible is tried
    // again by the next page.
    if (!memory.notices.empty()) {
        emit noticesChanged();
        co_return;
    }
    // Copied into the coroutine, so the functions stay alive while it waits even if the state and
    // its services_ are destroyed.
    const auto getConfig = services_.getClientConfig;
    const auto fetch = services_.fetchNotices;
    try {
        auto waiting = base::sleepFor(noticeDelay);
        co_await waiting;
        if (!self)
            co_return;
        auto resolving = getConfig();
        const account::ClientConfig config = co_await resolving;
        // Any value of notice but 1 ends the load before the list is requested.
        if (!self || config.notice != 1)
            co_return;
        auto fetching = fetch();
        const std::vector<base::Json> notices = co_await fetching;
        if (!self || notices.empty())
            co_return;
        std::vector<base::Json> visible = visibleNotices(notices);
        if (!visible.empty()) {
            // Stored and announced before the pop-up is looked at, so a malformed pop-up notice
            // cannot keep the banner from updating.
            memory.notices = std::move(visible);
            emit self->noticesChanged();
        }
        // Gets the unfiltered list, as isPopupNotice checks the visibility itself.
        self->showPopupNotice(notices);
    } catch (const std::exception& e) {
        // The banner keeps what it had.
        base::appLog(QStringLiteral("load notices failed: ") + QString::fromUtf8(e.what()), base::LogLevel::warning);
    }
}

void DashboardPageState::showPopupNotice(const std::vector<base::Json>& notices)
{
    DashboardNoticeMemory& memory = dashboardNoticeMemory();
    if (memory.popupNoticeShown)
        return;
    auto first = std::find_if(notices.begin(), notices.end(), isPopupNotice);
    // No candidate, or no page to show it over, also counts as a decision: later calls in this run
    // return at the top.
    if (first == notices.end() || !context_) {
        memory.popupNoticeShown = true;
        return;
    }
    // Both texts are read before the timer is touched, so a notice that throws here leaves a
    // waiting pop-up as it was.
    const QString title = popupText(*first, "title", l10n::LocalizedMessages().noticeCenter());
    const QString content = popupText(*first, "content", QString());
    noticeTimer_.cancel();
    QPointer<DashboardPageState> self(this);
    noticeTimer_ = base::scheduler().singleShot(popupDelay, [self, title, content] {
        if (!self || !self->context_)
            return;
        base::detach(widgets::showNoticePopup(self->context_, title, content), "notice pop-up");
        // Set only once the pop-up has been started; a timer cancelled during its delay leaves the
        // flag alone.
        dashboardNoticeMemory().popupNoticeShown = true;
    });
}

void DashboardPageState::tapPowerButton(bool started)
{
    if (started) {
        // The lambda holds a copy of the function and not the state, so stopping does not depend
        // on the page still being there. Starting does, and checks self.
        auto stop = services_.updateStatus;
        shell::throttler().call(
            core::FunctionTag::updateStatus, [stop] { base::detach(stop(false), "stop the run"); }, true, tapWindow);
        return;
    }
    // Checked ahead of the throttler, so a refused tap shows its message at once and never reaches
    // the throttled call.
    const storage::AccountStatus status = c_.read(storage::accountStatusProvider);
    if (!status.ok) {
        window::showGlobalMessage(status.message.value_or(l10n::LocalizedMessages().noPlan()));
        return;
    }
    QPointer<DashboardPageState> self(this);
    shell::throttler().call(
        core::FunctionTag::updateStatus,
        [self] {
            if (self)
                self->startRun();
        },
        true, tapWindow);
}

// updateNetworkSetting turns the proxy setting over instead of setting it, so it may be called
// only while the setting is off; otherwise starting a run would switch the proxy off.
void DashboardPageState::startRun()
{
    // Read and turned over in one turn of the loop: it is still off when the
    // controller turns it.
    if (!c_.read(storage::networkSettingProvider).systemProxy)
        services_.updateNetworkSetting();
    base::detach(services_.updateStatus(true), "start the run");
}

void DashboardPageState::selectMode(core::Mode mode)
{
    if (mode == c_.read(storage::patchClashConfigProvider).mode)
        return;
    services_.changeMode(mode);
}

QCoro::Task<> DashboardPageState::confirmCoreRestart()
{
    const core::CoreStatus status = c_.read(storage::coreStatusProvider);
    if (status == core::CoreStatus::connecting || !context_)
        co_return;
    const l10n::LocalizedMessages msgs;
    // A connected core gets the ordinary question; here the only other status left is
    // disconnected, which gets the forced one.
    const QString text = status == core::CoreStatus::connected ? msgs.restartCoreTip() : msgs.forceRestartCoreTip();
    QPointer<DashboardPageState> self(this);
    auto restart = services_.restartCore;
    auto asking = widgets::showConfirmDialog(context_, msgs.tip(), text);
    const std::optional<bool> confirmed = co_await asking;
    // An empty answer is unequal to true as well, so a dialog that returns no choice counts as a
    // refusal.
    if (!self || confirmed != true)
        co_return;
    auto restarting = restart();
    co_await restarting;
}

void DashboardPageState::openNoticeCenter()
{
    if (!context_)
        return;
    // The builder is captured by value because the page is built after this method may have
    // returned. It reads the notice memory at each build and so shows what is kept at that time.
    NoticeCenterBuilder builder = noticeCenterPage();
    base::detach(widgets::openAdaptivePage(
                     context_,
                     [builder](widgets::SheetType type) { return builder(type, dashboardNoticeMemory().notices); }, 400),
                 "notice center");
}

void DashboardPageState::openFeatureSheet()
{
    if (context_)
        base::detach(showDashboardFeatureSheet(context_, c_), "feature sheet");
}

}  // namespace corvanta::views
