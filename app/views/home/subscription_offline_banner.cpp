/*
 * Builds an orange notice that stands in for the subscription card, with an icon, two lines of
 * text and a reconnect button inside one framed column. The constructor reads the card state once
 * to choose between the idle and the busy button. A click goes back to that same state, which runs
 * the reconnect as a detached coroutine, so the banner neither waits for it nor handles its
 * result.
 */
#include "views/home/subscription_offline_banner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/coro.h"
#include "views/home/subscription_card_parts.h"
#include "views/home/subscription_card_state.h"

namespace corvanta::views {

namespace {

using widgets::Theme;
using widgets::withAlpha;

constexpr core::IconCode offlineIcon = 0xE6EB;

CardFrameStyle bannerStyle()
{
    CardFrameStyle s;
    s.radius = 18;
    s.padding = 20;
    s.background = [](const Theme& t) {
        if (!t.dark())
            return t.colors.surface;
        // A dark scheme may leave surfaceContainer unset, which shows as an invalid colour; the
        // plain surface then stands in.
        return t.colors.surfaceContainer.isValid() ? t.colors.surfaceContainer : t.colors.surface;
    };
    s.border = fixedColor(withAlpha(OfflineModeBanner::orange(), 0.3));
    s.shadow = fixedColor(withAlpha(OfflineModeBanner::orange(), 0.1));
    s.shadowDepth = 4;
    return s;
}

}  // namespace

QColor OfflineModeBanner::orange()
{
    return QColor(255, 152, 0);
}

OfflineModeBanner::OfflineModeBanner(SubscriptionCardState* state, QWidget* parent)
    : QWidget(parent), state_(state)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new CardFrame(bannerStyle(), this);
    outer->addWidget(frame);

    auto* column = new QVBoxLayout(frame);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconBadge(offlineIcon, 20, 10, fixedColor(orange()), fixedColor(withAlpha(orange(), 0.15))),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new CardText(QStringLiteral("离线模式"), 15, QFont::Bold, fixedColor(orange())));
    texts->addWidget(
        new CardText(QStringLiteral("当前为离线模式运行中"), 13, QFont::Normal, role(&widgets::ColorScheme::onSurface, 0.7)));
    row->addLayout(texts, 1);
    column->addLayout(row);
    column->addSpacing(16);

    CardButtonStyle buttonStyle;
    buttonStyle.background = fixedColor(orange());
    buttonStyle.foreground = fixedColor(Qt::white);
    buttonStyle.verticalPadding = 12;
    buttonStyle.radius = 12;
    buttonStyle.labelSize = 14;
    buttonStyle.labelWeight = QFont::DemiBold;
    // State must not be null here, though the click handler allows for it going later. Label,
    // icon, spinner and enabled flag all come from this one reading, so they agree; a later change
    // shows in a banner built after it.
    const bool busy = state->fields().isReconnecting;
    button_ = new CardButton(busy ? QStringLiteral("正在连接...") : QStringLiteral("重新连接"),
                             busy ? std::nullopt : std::optional<core::IconCode>(cardRefreshIcon), buttonStyle);
    button_->setSpinner(busy, 16);
    button_->setEnabled(!busy);
    column->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // The QPointer turns null when the state is destroyed, so a click after that does nothing.
        if (state_)
            base::detach(state_->reconnectFromOffline(), "reconnectFromOffline");
    });
}

}  // namespace corvanta::views
