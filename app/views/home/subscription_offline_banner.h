#pragma once
// What the subscription card shows instead of itself while the app runs in
// offline mode: an orange notice and the button that tries the panel again.
//
//   auto* banner = new OfflineModeBanner(state, this);   // follows state->fields().isReconnecting

#include <QPointer>
#include <QWidget>

namespace corvanta::views {

class CardButton;
class SubscriptionCardState;

class OfflineModeBanner : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineModeBanner)

public:
    // The orange of the banner (material orange).
    static QColor orange();

    OfflineModeBanner(SubscriptionCardState* state, QWidget* parent = nullptr);

    CardButton* reconnectButton() const { return button_; }

private:
    QPointer<SubscriptionCardState> state_;
    CardButton* button_;
};

}  // namespace corvanta::views
