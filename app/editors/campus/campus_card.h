#pragma once
// The Feature sheet's campus-network card: its switch shows on while the
// patch holds a campus list. Turning it on asks first (campusNetworkNote),
// then enables with the progress text on the card; turning it off disables.
// The outcome is a transient message. A tap anywhere on the card works the
// switch.
//
//   views::registerFeatureCard(core::DashboardWidget::campusNetwork, &editors::createCampusNetworkFeatureCard);

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "editors/campus/campus_mode.h"

namespace corvanta::widgets {
class AppCard;
class Switch;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::editors {

class CampusNetworkCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CampusNetworkCard)

public:
    explicit CampusNetworkCard(CampusServices services, QWidget* parent = nullptr);

    widgets::AppCard* card() const { return card_; }
    widgets::Switch* toggle() const { return switch_; }
    // The progress text; empty while idle.
    QString progressText() const;
    bool busy() const { return busy_; }

    // What the switch does: on asks first.
    QCoro::Task<> turn(bool on);
    // Shows the progress of turning on or off (screenshots, tests).
    void showProgress(bool turningOn);

private:
    void showIdle();

    CampusServices services_;
    std::shared_ptr<CampusMode> mode_;
    widgets::AppCard* card_;
    widgets::Switch* switch_;
    widgets::TextLabel* progress_;
    bool on_ = false;
    bool busy_ = false;
};

QWidget* createCampusNetworkFeatureCard(QWidget* parent);

}  // namespace corvanta::editors
