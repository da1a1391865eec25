#pragma once
// The account centre's collapsible gift-card section: a code field with its
// clear button and the Redeem button. The client configuration's "exchange"
// shows it (not 0) and picks the endpoint (2: the code endpoint, else the
// classic one). After a redemption it calls onRedeemed, which the account
// centre uses to make the account views reload; the section reloads nothing
// itself.
//
//   auto* gift = new GiftCardSection(giftCardEnabled(), [c] {
//       c->notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
//   });

#include <functional>

#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace corvanta::account {
class PanelApiService;
}

namespace corvanta::widgets {
class Button;
class IconButton;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class ContentIcon;

// "exchange" of the current client configuration is not 0 (none counts 0).
bool giftCardEnabled();

class GiftCardSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GiftCardSection)

public:
    // panel: the shared panel service when null. Not enabled: an empty,
    // hidden widget.
    GiftCardSection(bool enabled, std::function<void()> onRedeemed, account::PanelApiService* panel = nullptr,
                    QWidget* parent = nullptr);

    bool isEnabled() const { return enabled_; }
    bool isExpanded() const { return isExpanded_; }
    bool isSubmitting() const { return isSubmitting_; }
    void setExpanded(bool expanded);

    // The button's action and Enter's; ignored while one runs.
    QCoro::Task<> submitGiftCard();

    QWidget* header() const { return header_; }
    QWidget* content() const { return content_; }
    widgets::TextField* codeField() const { return field_; }
    widgets::IconButton* clearButton() const { return clear_; }
    widgets::Button* redeemButton() const { return redeem_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncField();
    void syncBusy();

    bool enabled_;
    std::function<void()> onRedeemed_;
    account::PanelApiService* panel_;
    bool isExpanded_ = false;
    bool isSubmitting_ = false;
    QWidget* header_ = nullptr;
    ContentIcon* expandIcon_ = nullptr;
    QWidget* content_ = nullptr;
    widgets::TextField* field_ = nullptr;
    widgets::IconButton* clear_ = nullptr;
    widgets::Button* redeem_ = nullptr;
};

}  // namespace corvanta::commerce
