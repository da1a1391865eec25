#pragma once
// The first card of the dashboard's top area: the signed-in account, its
// plan, expiry and traffic and the one action it needs next; a loading and
// a failure view with Retry; the offline banner in offline mode. Each change
// of its state rebuilds the view.
//
//   views::setTopAreaCard(views::TopAreaCard::subscription,
//                         [](QWidget* p) { return new SubscriptionCard(SubscriptionCardEnvironment::standard(), p); });

#include <QPointer>
#include <QWidget>

#include "views/home/subscription_card_state.h"

class QAbstractButton;
class QVBoxLayout;

namespace corvanta::widgets {
class AnimationController;
}  // namespace corvanta::widgets

namespace corvanta::views {

class CardBar;
class CardButton;
class CardText;
class OfflineModeBanner;

class SubscriptionCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubscriptionCard)

public:
    enum class View { offline, loading, error, account };

    // Starts the card's state: the held records, else a load.
    explicit SubscriptionCard(SubscriptionCardEnvironment environment, QWidget* parent = nullptr);
    ~SubscriptionCard() override;

    SubscriptionCardState* state() const { return state_; }
    View view() const { return view_; }
    // The press and hover effect of the action button (150 ms).
    widgets::AnimationController* pressController() const { return press_; }

    // The parts of the view shown now; null where the view has none.
    OfflineModeBanner* banner() const { return banner_; }
    CardButton* retryButton() const { return retry_; }
    CardButton* actionButton() const { return action_; }
    QAbstractButton* eyeButton() const { return eye_; }
    CardText* emailText() const { return email_; }
    CardText* expiryText() const { return expiry_; }
    CardText* trafficText() const { return traffic_; }
    CardText* resetText() const { return reset_; }
    CardText* planText() const { return plan_; }
    CardBar* trafficBar() const { return bar_; }

    // The hooks a card gives its state, for a state made elsewhere (tests).
    static SubscriptionCardHooks hooksFor(QWidget* context, base::rx::Container* container);

private:
    void rebuild();
    QWidget* buildStatus(bool failed);
    QWidget* buildAccount(const SubscriptionCardValues& values);
    // The account view's parts, top to bottom.
    void addAccountHeader(QVBoxLayout* column, const SubscriptionCardValues& values);
    void addExpiryAndTraffic(QVBoxLayout* column, const SubscriptionCardValues& values);
    void addResetRow(QVBoxLayout* column);
    void addActionButton(QVBoxLayout* column, const SubscriptionCardValues& values);
    void clearParts();

    SubscriptionCardState* state_;
    widgets::AnimationController* press_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    View view_ = View::loading;

    OfflineModeBanner* banner_ = nullptr;
    CardButton* retry_ = nullptr;
    CardButton* action_ = nullptr;
    QAbstractButton* eye_ = nullptr;
    CardText* email_ = nullptr;
    CardText* plan_ = nullptr;
    CardText* expiry_ = nullptr;
    CardText* traffic_ = nullptr;
    CardText* reset_ = nullptr;
    CardBar* bar_ = nullptr;
};

// The content of the "Getting plan info..." dialog.
class PlanInfoProgress : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanInfoProgress)

public:
    explicit PlanInfoProgress(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvanta::views
