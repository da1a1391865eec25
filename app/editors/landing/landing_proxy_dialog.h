#pragma once
// Adds or edits one landing proxy: name, address and port, the protocol
// (socks5 or http), user name and a masked password. Save checks every
// field; a refusal stays in the dialog under its field and nothing is
// stored. The dialog closes with the edited item (the id and unknown keys
// of an edited one kept).
//
//   std::optional<LandingProxy> item = co_await showLandingProxyDialog(this, existing);

#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "editors/landing/landing_proxy_store.h"

namespace corvanta::widgets {
class Button;
class SegmentedButton;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::editors {

class LandingProxyDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LandingProxyDialog)

public:
    // none: a new item.
    explicit LandingProxyDialog(std::optional<LandingProxy> initial, QWidget* parent = nullptr);

    widgets::TextField* labelField() const { return label_; }
    widgets::TextField* addressField() const { return address_; }
    widgets::TextField* portField() const { return port_; }
    widgets::TextField* userField() const { return user_; }
    widgets::TextField* passwordField() const { return password_; }
    widgets::SegmentedButton* protocolButton() const { return protocol_; }
    widgets::Button* saveButton() const { return save_; }

    // The item the fields describe, or the first refusal (shown under its
    // field); closes the route with the item when it passes.
    std::optional<LandingProxy> confirm();

private:
    widgets::TextField* fieldOf(LandingField field) const;

    LandingProxy base_;
    widgets::TextField* label_;
    widgets::TextField* address_;
    widgets::TextField* port_;
    widgets::TextField* user_;
    widgets::TextField* password_;
    widgets::SegmentedButton* protocol_;
    widgets::Button* save_;
};

QCoro::Task<std::optional<LandingProxy>> showLandingProxyDialog(QWidget* context, std::optional<LandingProxy> initial);

}  // namespace corvanta::editors
