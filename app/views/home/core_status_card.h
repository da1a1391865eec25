#pragma once
// The core's state in the home page's title bar: a status button (a restart
// after a confirmation, nothing while connecting), the application's
// version and, once a newer one is known, a badge that opens the update
// dialog. The row slides in from one width to the left.
//
//   bar.titleWidget = new CoreStatusCard(state);

#include <QAbstractButton>
#include <QWidget>

#include "core/enums.h"

namespace corvanta::widgets {
class CircularProgress;
class SlideFadeIn;
}  // namespace corvanta::widgets

namespace corvanta::views {

class DashboardPageState;
class HomeText;

// connected: a round check in the primary container; connecting: a
// spinner and "Connecting..."; disconnected: a restart icon and
// "Disconnected" on the error colour.
class CoreStatusButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreStatusButton)

public:
    static constexpr int height = 32;  // compact density
    explicit CoreStatusButton(core::CoreStatus status, QWidget* parent = nullptr);
    core::CoreStatus status() const { return status_; }
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::CoreStatus status_;
    widgets::CircularProgress* spinner_ = nullptr;
};

// The "Discover the new version" label.
class NewVersionBadge : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewVersionBadge)

public:
    explicit NewVersionBadge(QWidget* parent = nullptr);
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont font() const;
};

class CoreStatusCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreStatusCard)

public:
    explicit CoreStatusCard(DashboardPageState& state, QWidget* parent = nullptr);
    CoreStatusButton* statusButton() const { return button_; }
    NewVersionBadge* badge() const { return badge_; }
    HomeText* version() const { return version_; }
    widgets::SlideFadeIn* entrance() const { return entrance_; }

private:
    void setStatus(core::CoreStatus status);
    void setNewVersion(bool shown);

    DashboardPageState& state_;
    QWidget* row_;
    CoreStatusButton* button_ = nullptr;
    HomeText* version_;
    QWidget* badgeGap_;
    NewVersionBadge* badge_;
    widgets::SlideFadeIn* entrance_;
};

}  // namespace corvanta::views
