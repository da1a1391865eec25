#pragma once
// The account centre, the navigation page of the profile entry: the
// subscription header, the help-and-support tiles with their badges and the
// account-management card with the logout confirmation. Each change of its
// state rebuilds the page.
//
//   window::registerNavigationPage(core::PageLabel::profile, [](QWidget* p) { return new AccountCenterView(p); });

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/account_centre/account_centre_state.h"
#include "core/widget_factory.h"
#include "storage/account_state.h"

class QVBoxLayout;

namespace corvanta::widgets {
class AnimationController;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

// One row of the help-and-support card.
struct AccountTileSpec {
    QString key;  // object name, for tests
    core::IconCode icon = 0;
    QString title;
    std::int64_t badge = 0;  // shown above 0, "99+" above 99
    bool dot = false;        // shown only without a badge
    QString subtitle;
    std::function<void(QWidget* from)> onTap;
};

// The badge text of a count, "" for none.
QString accountBadgeText(std::int64_t count);

class AccountTileButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountTileButton)

public:
    explicit AccountTileButton(AccountTileSpec spec, QWidget* parent = nullptr);
    const AccountTileSpec& spec() const { return spec_; }
    bool showsDot() const { return spec_.dot && spec_.badge <= 0; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AccountTileSpec spec_;
    bool hover_ = false;
};

// The tiles present for the client configuration now, in order (the gift
// card and its own row are not among them).
std::vector<AccountTileSpec> buildAccountTileSpecs(const AccountCentreFields& fields,
                                                   const storage::AccountBadge& badges, QWidget* context);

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
    void rebuildTiles();
    QWidget* buildAccount();
    QWidget* buildAccountTiles();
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
    QVBoxLayout* tileColumn_ = nullptr;
};

// The account centre as the page of the profile navigation entry.
void registerAccountCenterPage();

}  // namespace corvanta::commerce
