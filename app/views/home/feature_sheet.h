#pragma once
// The Feature sheet: the dashboard widgets this platform offers, each as its
// live card filling one row of a four-column grid. The TUN, system-proxy and
// intranet-IP cards are built here; the others come from dashboard_slots.h
// and show disabled with their titles while nobody registered them.
//
//   co_await showDashboardFeatureSheet(this, container);

#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/enums.h"
#include "core/widget_factory.h"
#include "l10n/text.h"

class QGridLayout;

namespace corvanta::widgets {
class AppCard;
class Switch;
}  // namespace corvanta::widgets

namespace corvanta::views {

namespace rx = base::rx;

// Offered on this platform, and neither the outbound-mode nor the
// traffic-usage card (the home page has its own mode selector).
bool isSelectableDashboardWidget(core::DashboardWidget widget);
// The selectable widgets in declaration order.
std::vector<core::DashboardWidget> featureSheetWidgets();

// The card of widget: the built-in or registered one, else a disabled card
// with its title.
QWidget* buildFeatureCard(core::DashboardWidget widget, rx::Container& c, QWidget* parent = nullptr);
l10n::Text featureCardTitle(core::DashboardWidget widget);

// The sheet's body: a padded scroll view holding a grid of four columns,
// every card spanning all four at one row's height.
class FeatureSheetContent : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeatureSheetContent)

public:
    static constexpr int columns = 4;
    static constexpr int padding = 16;
    static constexpr int gap = 8;

    explicit FeatureSheetContent(std::vector<QWidget*> cards, QWidget* parent = nullptr);
    const std::vector<QWidget*>& cards() const { return cards_; }
    QGridLayout* grid() const { return grid_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyHeights();

    std::vector<QWidget*> cards_;
    QGridLayout* grid_;
};

QCoro::Task<> showDashboardFeatureSheet(QWidget* context, rx::Container& c);

// The dashboard card frame: a header (icon, title) over one content line,
// tappable unless disabled.
widgets::AppCard* newFeatureCard(core::IconCode icon, const l10n::Text& title, QWidget* line,
                                 QWidget* parent = nullptr);

// The TUN and system-proxy cards: a switch on the setting; a tap opens their
// option sheets. The intranet-IP card: the local address (a spinner while
// none) with a copy action.
QWidget* newTunCard(rx::Container& c, QWidget* parent = nullptr);
QWidget* newSystemProxyCard(rx::Container& c, QWidget* parent = nullptr);
QWidget* newIntranetIpCard(rx::Container& c, QWidget* parent = nullptr);

QCoro::Task<> showTunOptionsSheet(QWidget* context, rx::Container& c);
QCoro::Task<> showSystemProxyOptionsSheet(QWidget* context, rx::Container& c);

}  // namespace corvanta::views
