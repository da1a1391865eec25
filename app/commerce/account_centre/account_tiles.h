#pragma once
// The rows of the account centre's help-and-support card: what each row
// shows (icon, title, badge or dot, subtitle) and does, the painted row, and
// the rows present for the client configuration.
//
//   for (AccountTileSpec& spec : buildAccountTileSpecs(fields, badges, this))
//       column->addWidget(new AccountTileButton(std::move(spec)));

#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QString>

#include "commerce/account_centre/account_centre_state.h"
#include "core/widget_factory.h"
#include "l10n/text.h"
#include "storage/account_state.h"

namespace corvanta::commerce {

// One row of the help-and-support card.
struct AccountTileSpec {
    QString key;  // object name, for tests
    core::IconCode icon = 0;
    l10n::Text title;
    std::int64_t badge = 0;  // shown above 0, "99+" above 99
    bool dot = false;        // shown only without a badge
    l10n::Text subtitle;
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
    // A new count or dot repaints this row in place; the same one nothing.
    void setBadge(std::int64_t badge, bool dot);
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

}  // namespace corvanta::commerce
