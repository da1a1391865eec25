#pragma once
// The Feature sheet's landing-proxy card: "Proxy chains" and the active
// landing proxy's name (or "none"); a tap opens LandingProxyPage and the
// line follows what the page stored.
//
//   views::registerFeatureCard(core::DashboardWidget::landingProxyButton, &editors::createLandingProxyFeatureCard);

#include <QWidget>

#include "editors/landing/landing_proxy_page.h"

namespace corvanta::widgets {
class AppCard;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::editors {

class LandingProxyCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LandingProxyCard)

public:
    explicit LandingProxyCard(LandingServices services, QWidget* parent = nullptr);

    widgets::AppCard* card() const { return card_; }
    QString line() const;
    // Reads the stored list again.
    QCoro::Task<> refresh();
    QCoro::Task<> open();

private:
    LandingServices services_;
    widgets::AppCard* card_;
    widgets::TextLabel* line_;
};

QWidget* createLandingProxyFeatureCard(QWidget* parent);

}  // namespace corvanta::editors
