#pragma once
// The account centre, the navigation page of the profile entry: the
// subscription header, the help-and-support tiles with their badges and the
// account-management card with the logout confirmation. A load rebuilds
// the page; a badge repaints its own tile and the eye the e-mail line, so
// the gift-card code being typed and the scroll position stay.
//
//   window::registerNavigationPage(core::PageLabel::profile, [](QWidget* p) { return new AccountCenterView(p); });

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/account_centre/account_centre_state.h"
#include "commerce/account_centre/account_tiles.h"
#include "core/widget_factory.h"
#include "storage/account_state.h"

class QVBoxLayout;

namespace corvanta::widgets {
class AnimationController;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class AccountHeaderCard;

class AccountCenterView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountCenterView)

public:
    enum class Body { loading, error, empty, account };

    explicit AccountCenterView(QWidget* parent = nullptr);
    AccountCenterView(AccountCentreEnvironment environment, QWidget* parent = nullptr);
    ~AccountCenterView() override;

    AccountCenterState* state() const { return state_; }
    Body body() const { return body_; }
    widgets::AnimationController* pressController() const { return press_; }
    AccountHeaderCard* header() const { return header_; }
    QAbstractButton* retryButton() const { return retry_; }
    QAbstractButton* logoutButton() const { return logout_; }
    std::vector<AccountTileButton*> tiles() const;
    AccountTileButton* tile(const QString& key) const;

    // The logout confirmation; Yes runs logoutAccount.
    void showLogoutConfirm();
    // A snack bar of 4 seconds while the page is shown.
    void showAccountSnack(const QString& text);

    static AccountCentreHooks hooksFor(QWidget* context, base::rx::Container* container);

private:
    void rebuild();
    QWidget* buildAccount();
    // The failure text, its retry and the tiles.
    QWidget* buildError(const QString& message);
    QWidget* buildAccountTiles();
    void addTiles(QVBoxLayout* column);
    // The orders and tickets tiles follow their own counts.
    void bindBadges(AccountTileButton* orders, AccountTileButton* tickets);
    QWidget* buildLogoutCard();

    AccountCenterState* state_;
    widgets::AnimationController* press_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    Body body_ = Body::loading;
    AccountHeaderCard* header_ = nullptr;
    QAbstractButton* retry_ = nullptr;
    QAbstractButton* logout_ = nullptr;
    QWidget* tileCard_ = nullptr;
};

// The account centre as the page of the profile navigation entry.
void registerAccountCenterPage();

}  // namespace corvanta::commerce
