#pragma once
// The account centre's subscription header: the e-mail with its eye control
// and the plan on the left, the expiry label over the date chip on the
// right, the traffic box with its bar (and the day of the next reset), and
// the action button (buy, renew or reset) with its press scale. Its height
// follows the rows it shows.
//
//   header_ = new AccountHeaderCard(state_, press_, list);   // refreshes from the state

#include <QRect>
#include <QRectF>
#include <QWidget>

#include "commerce/account_centre/account_centre_state.h"

class QAbstractButton;
class QPainter;

namespace corvanta::widgets {
class AnimationController;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class AccountActionButton;
class EyeButton;

class AccountHeaderCard : public QWidget {
public:
    AccountHeaderCard(AccountCenterState* state, widgets::AnimationController* press, QWidget* parent);
    AccountActionButton* actionButton() const { return action_; }
    QAbstractButton* eyeButton() const;

    void refresh();
    static int trafficBoxHeight(const AccountHeaderValues& v) { return 4 + 22 + 2 + 4 + (v.showsResetRow ? 21 : 0) + 4; }
    static int heightFor(const AccountHeaderValues& v)
    {
        return 6 + 42 + 5 + trafficBoxHeight(v) + (v.showsAction ? 5 + 34 : 0) + 6 + 5;
    }
    QString emailShown() const { return values_.email; }
    const AccountHeaderValues& values() const { return values_; }

protected:
    void resizeEvent(QResizeEvent*) override { layoutChildren(); }
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Inset like the plain cards below it, so the edges line up and the
    // gaps between the three cards are equal; the shadow fits the margin.
    static constexpr double margin = 2.5;
    QRectF cardRect() const { return QRectF(rect()).adjusted(margin, margin, -margin, -margin); }
    void layoutChildren();
    // The e-mail as the eye now says, repainted in the one line it takes.
    void refreshEmail();
    // The card's rounded surface with its shadow and outline.
    void paintCardFrame(QPainter& p, const QRectF& card);
    // The right column at right, from y: the expiry label over the date
    // chip; gives the column's width.
    double paintExpiry(QPainter& p, double right, double y);
    // The left column from left, leftWidth wide, from y: the e-mail (it
    // places the eye control after it) over the plan.
    void paintIdentity(QPainter& p, double left, double leftWidth, double y);
    // The traffic box: the used and total traffic over the bar, and the
    // day of the next reset.
    void paintTraffic(QPainter& p, const QRectF& box);

    AccountCenterState* state_;
    EyeButton* eye_;
    AccountActionButton* action_;
    AccountHeaderValues values_;
    int eyeX_ = 0;
    QRect emailLine_;  // the e-mail and the eye, as last painted
};

}  // namespace corvanta::commerce
