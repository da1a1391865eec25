/*
 * Shows the traffic log as one of four stacked panes: spinner, error, empty or list. The
 * constructor builds the panes, connects the state's two signals and starts the first load. Later
 * loads come from the app-bar refresh, Retry or a pull; they change only the state, and its
 * signals lead back to sync() and syncRefresh(). The pane therefore follows from the state's
 * flags, error and records alone.
 */
#include "commerce/traffic/traffic_detail_page.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/page_look.h"
#include "commerce/traffic/traffic_log_list.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"

namespace corvanta::commerce {

using widgets::Button;
using widgets::ButtonStyle;
using widgets::CircularProgress;
using widgets::ColorScheme;
using widgets::IconButton;
using widgets::RefreshIndicator;
using widgets::SheetProps;
using widgets::SheetType;
using widgets::TextTheme;
using widgets::openAdaptivePage;

namespace {

constexpr core::IconCode emptyIcon = 0xEFA4;

}  // namespace

QCoro::Task<> openTrafficDetailPage(QWidget* context, TrafficServices services)
{
    // The builder holds its own copy of services, so it does not depend on this function's
    // argument; the page receives a further copy.
    auto task = openAdaptivePage(
        context, [services](SheetType type) { return new TrafficDetailPage(type, services); }, trafficDetailPageWidth);
    co_await task;
}

// The state is a child of the page and dies with it. A load still waiting at that moment finds its
// QPointer null and stops.
TrafficDetailPage::TrafficDetailPage(SheetType type, TrafficServices services, QWidget* parent)
    : QWidget(parent)
    , state_(new TrafficDetailPageState(std::move(services), this))
{
    setObjectName(QStringLiteral("trafficDetail"));
    const l10n::LocalizedMessages m;
    refresh_ = new IconButton(refreshIcon);
    refresh_->setObjectName(QStringLiteral("refresh"));
    widgets::setToolTip(refresh_, m.refresh());
    // This goes through refreshTrafficLog() and not straight to the load, which is what gives the
    // button its busy time and refuses a second click.
    connect(refresh_, &IconButton::clicked, this, [this] { base::detach(state_->refreshTrafficLog(), "traffic log"); });

    body_ = new QStackedWidget;
    // Loading.
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new CircularProgress, 0, Qt::AlignCenter);
    // The panes must be added in the order of the View enumerators, because sync() uses the enum
    // value as the stack index: loading 0, error 1, empty 2, list 3.
    body_->addWidget(loading);
    // Error: icon, the panel's text, Retry.
    auto* error = new QWidget;
    error->setObjectName(QStringLiteral("trafficError"));
    auto* errorColumn = new QVBoxLayout(error);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->setSpacing(0);
    errorColumn->addStretch(1);
    errorColumn->addWidget(new ContentIcon(errorIcon, 64, &ColorScheme::error), 0, Qt::AlignHCenter);
    errorColumn->addSpacing(16);
    errorText_ = new ContentLabel(QString(), &TextTheme::bodyMedium, QFont::Normal, &ColorScheme::onSurface);
    errorText_->setObjectName(QStringLiteral("errorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorColumn->addWidget(errorText_);
    errorColumn->addSpacing(24);
    retry_ = new Button(m.retry(), ButtonStyle::elevated());
    retry_->setObjectName(QStringLiteral("retry"));
    retry_->setIconCode(refreshIcon);
    // Retry loads directly, without the refresh flag. The load reports itself as loading at once,
    // so the spinner pane replaces this button while it runs.
    connect(retry_, &Button::clicked, this, [this] { base::detach(state_->loadTrafficLog(), "traffic log"); });
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    body_->addWidget(error);
    // Empty.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("noTrafficRecord"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(0);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new ContentIcon(emptyIcon, 64, &ColorScheme::onSurface, 0.5), 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(16);
    emptyColumn->addWidget(new ContentLabel(m.noTrafficRecord(), &TextTheme::bodyLarge, QFont::Normal,
                                            &ColorScheme::onSurfaceVariant),
                           0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    body_->addWidget(empty);
    // The list under pull-to-refresh.
    list_ = new TrafficLogList;
    // The callback belongs to the indicator and may be called late, so it checks that the page
    // still exists. Its task ends together with the load.
    pull_ = new RefreshIndicator(list_, [self = QPointer<TrafficDetailPage>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->state_->loadTrafficLog();
        co_await task;
    });
    body_->addWidget(pull_);

    auto* frame = new SheetProps(type, body_, m.trafficDetail(), {refresh_});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);

    // Connect before loading: the load emits changed() before it first waits, and that signal
    // would otherwise be missed.
    connect(state_, &TrafficDetailPageState::changed, this, &TrafficDetailPage::sync);
    connect(state_, &TrafficDetailPageState::refreshingChanged, this, &TrafficDetailPage::syncRefresh);
    sync();
    base::detach(state_->loadTrafficLog(), "traffic log");
}

void TrafficDetailPage::syncRefresh()
{
    refresh_->setBusy(state_->isRefreshing());
    refresh_->setEnabled(!state_->isRefreshing());
}

void TrafficDetailPage::sync()
{
    syncRefresh();
    // The order of the tests matters, since a failed or running load keeps the earlier records.
    // With 30 old records and a failed refresh the error pane shows, not the list.
    if (state_->isLoading())
        view_ = View::loading;
    else if (state_->errorMessage())
        view_ = View::error;
    else if (state_->trafficLogs().empty())
        view_ = View::empty;
    else
        view_ = View::list;
    // The message is read only in the error view, where the optional is known to hold a value.
    if (view_ == View::error)
        errorText_->setText(*state_->errorMessage());
    // An empty answer is passed on too, so that old rows leave the model. While loading or after
    // an error the model is left alone.
    if (view_ == View::list || view_ == View::empty)
        list_->setRecords(state_->trafficLogs());
    body_->setCurrentIndex(int(view_));
}

}  // namespace corvanta::commerce
