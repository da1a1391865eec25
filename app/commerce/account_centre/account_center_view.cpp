#include "commerce/account_centre/account_center_view.h"

#include <memory>

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "account/account_texts.h"
#include "account/change_password_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "commerce/invite/invite_page.h"
#include "commerce/knowledge/knowledge_pages.h"
#include "commerce/money.h"
#include "core/enums.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "widgets/animation_controller.h"
#include "widgets/app_card.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/curves.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/route.h"
#include "widgets/sheet_props.h"
#include "widgets/theme.h"
#include "window/app_controller.h"
#include "window/navigation_shell.h"
#include "window/page_registry.h"

namespace corvanta::commerce {

using namespace std::chrono_literals;
using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

namespace {

constexpr auto pressDuration = 150ms;
constexpr double pressedScale = 0.95;
const QColor warningOrange(251, 140, 0);

QFont pixelFont(const QWidget* w, int px, QFont::Weight weight)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

void paintText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(font);
    p.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align), shown);
}

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// An icon on its tinted circle; gives the circle's width.
double paintCircledIcon(QPainter& p, QPointF topLeft, core::IconCode icon, int size, int pad, const QColor& color,
                        const QColor& tint)
{
    const double d = size + 2 * pad;
    const QRectF circle(topLeft, QSizeF(d, d));
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(circle);
    widgets::paintIcon(p, icon, circle.adjusted(pad, pad, -pad, -pad), color);
    return d;
}

QColor trafficColor(const AccountHeaderValues& v, const ColorScheme& c)
{
    switch (v.trafficLevel) {
    case TrafficLevel::critical:
        return c.error;
    case TrafficLevel::warning:
        return warningOrange;
    case TrafficLevel::normal:
        break;
    }
    return c.primary;
}

core::IconCode actionIcon(AccountAction action)
{
    switch (action) {
    case AccountAction::buyPlan:
        return 0xE59C;
    case AccountAction::buyResetPackage:
        return 0xE514;
    default:
        return 0xE0C1;
    }
}

// A label in a colour role of the theme it is in, taken again at each
// polish and paint so a theme switch reaches it; the font stays as set.
class ThemedLabel : public QLabel {
public:
    ThemedLabel(const QString& text, QColor ColorScheme::*role, QWidget* parent = nullptr)
        : QLabel(text, parent), role_(role)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
            sync();
        return QLabel::event(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        sync();
        QLabel::paintEvent(event);
    }

private:
    void sync()
    {
        const QColor c = widgets::colorSchemeOf(this).*role_;
        if (palette().color(QPalette::WindowText) == c)
            return;
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        setPalette(p);
    }

    QColor ColorScheme::*role_;
};

}  // namespace

QString accountBadgeText(std::int64_t count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// ---- the header ----

// The header's action button with its press scale.
class AccountActionButton : public QAbstractButton {
public:
    AccountActionButton(widgets::AnimationController* press, QWidget* parent) : QAbstractButton(parent), press_(press)
    {
        setCursor(Qt::PointingHandCursor);
        connect(press, &widgets::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
        connect(this, &QAbstractButton::pressed, press, &widgets::AnimationController::forward);
        connect(this, &QAbstractButton::released, press, &widgets::AnimationController::reverse);
    }
    void setColors(QColor background, QColor foreground, QColor accent)
    {
        background_ = background;
        foreground_ = foreground;
        accent_ = accent;
        update();
    }
    void setIconCode(core::IconCode icon) { icon_ = icon; }
    double currentScale() const
    {
        return 1.0 - (1.0 - pressedScale) * widgets::curves::easeInOut(press_->value());
    }
    QSize sizeHint() const override { return {200, 34}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = currentScale();
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(s, s);
        p.translate(-width() / 2.0, -height() / 2.0);
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -2.5);
        QPainterPath path;
        path.addRoundedRect(box, 14, 14);
        // Elevation 2: a soft shadow below.
        p.fillPath(path.translated(0, 1), QColor(0, 0, 0, 30));
        p.fillPath(path, background_);
        p.setPen(QPen(withAlpha(accent_, 0.3), 1));
        p.drawPath(path);
        const QFont f = pixelFont(this, 14, QFont::DemiBold);
        QFont spaced = f;
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        const double w = 16 + 8 + textWidth(spaced, text());
        const double x = std::max(box.left() + 8, box.center().x() - w / 2);
        widgets::paintIcon(p, icon_, QRectF(x, box.center().y() - 8, 16, 16), foreground_);
        paintText(p, QRectF(x + 24, box.top(), box.right() - x - 32, box.height()), text(), spaced, foreground_);
    }

private:
    widgets::AnimationController* press_;
    QColor background_, foreground_, accent_;
    core::IconCode icon_ = 0xE0C1;
};

// The eye control beside the e-mail.
class EyeButton : public QAbstractButton {
public:
    explicit EyeButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(22, 22);
    }
    bool shown = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& c = widgets::colorSchemeOf(this);
        widgets::paintIcon(p, shown ? 0xE6BD : 0xE6BE, QRectF(4, 4, 14, 14), withAlpha(c.onSurfaceVariant, 0.8));
    }
};

class AccountHeaderCard : public QWidget {
public:
    AccountHeaderCard(AccountCenterState* state, widgets::AnimationController* press, QWidget* parent)
        : QWidget(parent), state_(state), eye_(new EyeButton(this)), action_(new AccountActionButton(press, this))
    {
        setObjectName(QStringLiteral("accountHeader"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(eye_, &QAbstractButton::clicked, state, &AccountCenterState::toggleShowEmail);
        connect(action_, &QAbstractButton::clicked, this, [this] {
            const AccountHeaderValues v = state_->values();
            base::detach(state_->onSubscriptionAction(v.currentPlanId, v.nearExpiry, v.daysLeft), "subscription action");
        });
        refresh();
    }
    AccountActionButton* actionButton() const { return action_; }
    QAbstractButton* eyeButton() const { return eye_; }

    void refresh()
    {
        values_ = state_->values();
        eye_->shown = state_->fields().showFullEmail;
        action_->setVisible(values_.showsAction);
        action_->setText(accountActionText(values_));
        action_->setIconCode(actionIcon(values_.action));
        setFixedHeight(heightFor(values_));
        layoutChildren();
        update();
    }
    static int trafficBoxHeight(const AccountHeaderValues& v) { return 4 + 22 + 2 + 4 + (v.showsResetRow ? 21 : 0) + 4; }
    static int heightFor(const AccountHeaderValues& v)
    {
        return 6 + 42 + 5 + trafficBoxHeight(v) + (v.showsAction ? 5 + 34 : 0) + 6 + 5;
    }
    QString emailShown() const { return values_.email; }
    const AccountHeaderValues& values() const { return values_; }

protected:
    void resizeEvent(QResizeEvent*) override { layoutChildren(); }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            layoutChildren();
    }

    void paintEvent(QPaintEvent*) override
    {
        const Theme& theme = Theme::of(this);
        const ColorScheme& c = theme.colors;
        const bool dark = theme.dark();
        const AccountHeaderValues& v = values_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = cardRect();
        QPainterPath path;
        path.addRoundedRect(card, 16, 16);
        p.fillPath(path.translated(0, 2), QColor(0, 0, 0, dark ? 26 : 13));
        p.fillPath(path, dark ? c.surface : c.surfaceContainer);
        p.setPen(QPen(withAlpha(c.outlineVariant, dark ? 0.2 : 0.3), 1));
        p.drawPath(path);

        const QColor tint = withAlpha(c.primary, dark ? 0.15 : 0.1);
        const double left = card.left() + 12, right = card.right() - 12;
        double y = card.top() + 6;
        // Right column: the label and the date chip.
        const QFont labelFont = pixelFont(this, 11, QFont::Medium);
        const QFont chipFont = pixelFont(this, 11, QFont::DemiBold);
        const double chipW = textWidth(chipFont, v.expiryText) + 16;
        const double labelW = 16 + textWidth(labelFont, l10n::LocalizedMessages().expirationTime());
        const double rightW = std::max(chipW, labelW);
        widgets::paintIcon(p, 0xE23E, QRectF(right - labelW, y + 2, 12, 12), withAlpha(c.onSurfaceVariant, 0.7));
        paintText(p, QRectF(right - labelW + 16, y, labelW, 16), l10n::LocalizedMessages().expirationTime(), labelFont,
                  c.onSurfaceVariant);
        const QColor chipColor = v.chipWarns ? c.error : c.primary;
        const QRectF chip(right - chipW, y + 20, chipW, 20);
        QPainterPath chipPath;
        chipPath.addRoundedRect(chip, 12, 12);
        p.fillPath(chipPath, withAlpha(chipColor, dark ? 0.15 : 0.1));
        paintText(p, chip, v.expiryText, chipFont, chipColor, Qt::AlignCenter);
        // Left column: e-mail and plan.
        const double leftW = right - rightW - 8 - left;
        paintCircledIcon(p, {left, y}, 0xE491, 13, 4, c.primary, tint);
        const QFont emailFont = pixelFont(this, 14, QFont::DemiBold);
        const double emailX = left + 21 + 6;
        const double emailMax = std::max(0.0, leftW - 21 - 6 - 24);
        const double emailW = std::min(emailMax, textWidth(emailFont, v.email) + 1);
        paintText(p, QRectF(emailX, y, emailW, 21), v.email, emailFont, c.onSurface);
        eyeX_ = int(emailX + emailW + 2);
        paintCircledIcon(p, {left + 2, y + 25}, 0xE699, 11, 3, c.primary, tint);
        paintText(p, QRectF(left + 2 + 17 + 5, y + 25, std::max(0.0, leftW - 24), 17), v.planName,
                  pixelFont(this, 12, QFont::Medium), c.primary);
        y += 42 + 5;
        // The traffic box.
        const QRectF box(left, y, right - left, trafficBoxHeight(v));
        QPainterPath boxPath;
        boxPath.addRoundedRect(box, 12, 12);
        p.fillPath(boxPath, dark ? withAlpha(c.surfaceContainerHighest, 0.4) : withAlpha(c.surfaceContainer, 0.15));
        p.setPen(QPen(c.outlineVariant, 1));
        p.drawPath(boxPath);
        const QColor traffic = trafficColor(v, c);
        double by = y + 4;
        paintCircledIcon(p, {box.left() + 8, by}, 0xE1B5, 14, 4, c.primary, tint);
        paintText(p, QRectF(box.left() + 8 + 22 + 6, by, 120, 22), l10n::LocalizedMessages().alreadyTraffic(),
                  pixelFont(this, 12, QFont::Medium), c.onSurfaceVariant);
        const QString figures = account::formatTrafficGb(v.usedTraffic) + QStringLiteral(" / ")
            + account::formatTrafficGb(v.totalTraffic);
        paintText(p, QRectF(box.left() + 120, by, box.width() - 128, 22), figures, pixelFont(this, 12, QFont::DemiBold),
                  traffic, Qt::AlignRight | Qt::AlignVCenter);
        by += 22 + 2;
        const QRectF track(box.left() + 8, by, box.width() - 16, 4);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 2, 2);
        p.fillPath(trackPath, dark ? withAlpha(c.surfaceContainerHighest, 0.6) : withAlpha(c.surfaceContainer, 0.4));
        if (v.trafficProgress > 0) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * v.trafficProgress, 4), 2, 2);
            p.fillPath(fill, traffic);
        }
        by += 4;
        if (v.showsResetRow) {
            by += 5;
            const QColor muted = withAlpha(c.onSurfaceVariant, 0.8);
            widgets::paintIcon(p, 0xE556, QRectF(box.left() + 8, by + 2, 12, 12), muted);
            paintText(p, QRectF(box.left() + 24, by, box.width() - 32, 16),
                      l10n::LocalizedMessages().trafficResetDate(QString::number(*v.resetDay)), labelFont, muted);
        }
        if (eye_->x() != eyeX_)
            layoutChildren();
    }

private:
    // Inset like the plain cards below it, so the edges line up and the
    // gaps between the three cards are equal; the shadow fits the margin.
    static constexpr double margin = 2.5;
    QRectF cardRect() const { return QRectF(rect()).adjusted(margin, margin, -margin, -margin); }
    void layoutChildren()
    {
        const ColorScheme& c = widgets::colorSchemeOf(this);
        const QRectF card = cardRect();
        eye_->move(eyeX_ > 0 ? eyeX_ : int(card.left() + 40), int(card.top() + 6));
        const int top = int(card.top() + 6 + 42 + 5 + trafficBoxHeight(values_) + 5);
        action_->setGeometry(int(card.left() + 12), top, int(card.width() - 24), 34);
        const bool warn = values_.expiryWarning() && values_.action != AccountAction::buyPlan;
        const QColor accent = warn ? c.error : c.primary;
        action_->setColors(warn ? c.errorContainer : c.primaryContainer,
                           warn ? c.onErrorContainer : c.onPrimaryContainer, accent);
    }

    AccountCenterState* state_;
    EyeButton* eye_;
    AccountActionButton* action_;
    AccountHeaderValues values_;
    int eyeX_ = 0;
};

// ---- tiles ----

AccountTileButton::AccountTileButton(AccountTileSpec spec, QWidget* parent) : QAbstractButton(parent), spec_(std::move(spec))
{
    setObjectName(spec_.key);
    setText(spec_.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (spec_.onTap)
            spec_.onTap(this);
    });
}

QSize AccountTileButton::sizeHint() const { return {300, 14 + 24 + 14}; }

void AccountTileButton::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AccountTileButton::leaveEvent(QEvent* event)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AccountTileButton::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::of(this);
    const ColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, c.surfaceContainer.isValid() ? c.surfaceContainer : c.surface);
    widgets::paintStateLayer(p, path, c.onSurface, hover_, isDown());
    p.setPen(QPen(withAlpha(c.outline, 0.1), 1));
    p.drawPath(path);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double cy = box.center().y();
    double x = box.left() + 16;
    const QRectF icon(x, cy - 10, 20, 20);
    widgets::paintIcon(p, spec_.icon, icon, c.onSurfaceVariant);
    if (showsDot()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.error);
        p.drawEllipse(QRectF(icon.right() + 3 - 8, icon.top() - 3, 8, 8));
    }
    x = icon.right() + 12;
    double end = box.right() - 16 - 16;  // the chevron
    const QFont titleFont = theme.text.titleMedium.withWeight(QFont::Medium).font();
    const QFont subFont = theme.text.bodyMedium.withWeight(QFont::Medium).font();
    const QString badge = accountBadgeText(spec_.badge);
    if (!spec_.subtitle.isEmpty()) {
        const double w = std::min(textWidth(subFont, spec_.subtitle) + 1, (end - x) / 2);
        paintText(p, QRectF(end - 8 - w, box.top(), w, box.height()), spec_.subtitle, subFont,
                  withAlpha(c.onSurfaceVariant, 0.8), Qt::AlignRight | Qt::AlignVCenter);
        end -= 8 + w;
    }
    if (!badge.isEmpty()) {
        const QFont badgeFont = pixelFont(this, 11, QFont::Bold);
        const double w = textWidth(badgeFont, badge) + 14;
        const QRectF pill(end - 8 - w, cy - 9, w, 18);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, 10, 10);
        p.fillPath(pillPath, c.error);
        paintText(p, pill, badge, badgeFont, Qt::white, Qt::AlignCenter);
        end -= 8 + w;
    }
    paintText(p, QRectF(x, box.top(), std::max(0.0, end - 8 - x), box.height()), spec_.title, titleFont,
              c.onSurfaceVariant);
    const QRectF chevron(box.right() - 16 - 16, cy - 8, 16, 16);
    if (rtl) {
        p.save();
        p.translate(chevron.center());
        p.scale(-1, 1);
        p.translate(-chevron.center());
    }
    widgets::paintIcon(p, 0xE09C, chevron, withAlpha(c.onSurfaceVariant, 0.6));
    if (rtl)
        p.restore();
}

std::vector<AccountTileSpec> buildAccountTileSpecs(const AccountCentreFields& fields,
                                                   const storage::AccountBadge& badges, QWidget* context)
{
    const l10n::LocalizedMessages m;
    const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
    const auto textOn = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    std::vector<AccountTileSpec> tiles;
    const auto external = [&](AccountTile tile, bool present, AccountTileSpec spec) {
        AccountTileAction action = accountTileAction(tile);
        if (!present || !action)
            return;
        if (!spec.onTap)
            spec.onTap = action;
        tiles.push_back(std::move(spec));
    };
    external(AccountTile::orders, true,
             {QStringLiteral("orders"), 0xE50D, m.orders(), badges.orderCount, false, {}, {}});
    external(AccountTile::trafficDetail, !config || config->trafficDetails != 0,
             {QStringLiteral("trafficDetail"), 0xE1B5, m.trafficDetail(), 0, false, {}, {}});
    {
        AccountTileAction open = accountTileAction(AccountTile::tickets);
        QPointer<QWidget> at(context);
        external(AccountTile::tickets, !config || config->onlineTicket != 0,
                 {QStringLiteral("tickets"), 0xE620, m.myTickets(), badges.ticketCount, badges.hasTicketReply, {},
                  [open](QWidget* from) {
                      if (base::rx::Container* c = storage::globalState().container.get())
                          c->notifier(storage::accountBadgeState).setHasTicketReply(false);
                      if (open)
                          open(from);
                  }});
    }
    external(AccountTile::customerService, config && textOn(config->crisp),
             {QStringLiteral("customerService"), 0xF0EE, m.onlineCustomerService(), 0, false, {}, {}});
    external(AccountTile::website, config && textOn(config->hostSource),
             {QStringLiteral("website"), 0xE366, m.officialWebsite(), 0, false, {}, {}});
    external(AccountTile::group, config && textOn(config->customer),
             {QStringLiteral("group"), 0xF0586, m.joinGroup(), 0, false, {}, {}});
    tiles.push_back({QStringLiteral("invite"), 0xE486, m.inviteCodeManagement(), 0, false,
                     fields.userInfo ? m.commissionBalance() + QStringLiteral(":")
                             + formatBalance(fields.userInfo->commissionBalance)
                                     : QString(),
                     [](QWidget* from) { base::detach(openInvitePage(from), "invite page"); }});
    if (!config || config->knowledgeCenter != 0) {
        tiles.push_back({QStringLiteral("knowledge"), 0xE3DD, m.knowledgeCenter(), 0, false, {},
                         [](QWidget* from) { base::detach(openKnowledgeCenter(from), "knowledge centre"); }});
    }
    return tiles;
}

// ---- the page ----

AccountCentreHooks AccountCenterView::hooksFor(QWidget* context, base::rx::Container* container)
{
    QPointer<QWidget> at(context);
    AccountCentreHooks hooks;
    hooks.showSnackBar = [at](const QString& text, std::chrono::milliseconds duration, bool error) {
        if (!at)
            return;
        if (!error) {
            widgets::showSnackBar(at, text, duration);
            return;
        }
        widgets::SnackBarOptions options;
        options.backgroundColor = widgets::colorSchemeOf(at).error;
        options.floating = false;
        widgets::showSnackBar(at, text, duration, options);
    };
    hooks.showPlanLoading = [at]() -> std::function<void()> {
        if (!at)
            return {};
        auto dialog = std::make_shared<QPointer<QWidget>>();
        base::detach(widgets::showAnimatedDialog<int>(
                         at,
                         [dialog] {
                             auto* content = new QWidget;
                             content->setObjectName(QStringLiteral("planLoading"));
                             auto* column = new QVBoxLayout(content);
                             column->setContentsMargins(24, 24, 24, 24);
                             column->setSpacing(16);
                             column->addWidget(new widgets::CircularProgress, 0, Qt::AlignCenter);
                             auto* label = new ThemedLabel(l10n::LocalizedMessages().gettingPlanInfo(), &ColorScheme::onSurface);
                             QFont f = label->font();
                             f.setWeight(QFont::Medium);
                             label->setFont(f);
                             column->addWidget(label, 0, Qt::AlignCenter);
                             auto* frame = new widgets::DialogFrame(QString(), content, {});
                             *dialog = frame;
                             return frame;
                         },
                         false),
                     "plan loading");
        return [dialog] {
            if (*dialog) {
                if (widgets::Route* route = widgets::Route::of(*dialog))
                    route->close();
            }
        };
    };
    hooks.openPlanDetail = [at](const account::PurchasePlan& plan) {
        if (at)
            planDetailOpener()(at, plan);
    };
    hooks.switchToPlans = [container] {
        if (container)
            window::switchToPage(*container, core::PageLabel::plans);
    };
    hooks.profileIds = [container] {
        std::vector<std::int64_t> ids;
        if (container) {
            for (const core::Profile& profile : container->read(storage::profilesProvider))
                ids.push_back(profile.id);
        }
        return ids;
    };
    hooks.deleteProfile = [](std::int64_t id) { return window::appController().deleteProfile(id); };
    hooks.updateTray = [] { base::detach(window::appController().updateTray(), "updateTray"); };
    hooks.openLogin = [at] {
        widgets::Navigator* nav = at ? widgets::Navigator::rootOf(at) : widgets::Navigator::root();
        if (!nav)
            return;
        // routeNamed builds a route; the probe is only asked whether one exists.
        const std::unique_ptr<widgets::Route> probe(nav->routeNamed(QStringLiteral("/login")));
        if (probe)
            base::detach(nav->pushNamedAndRemoveUntil(QStringLiteral("/login")), "login");
    };
    return hooks;
}

AccountCenterView::AccountCenterView(QWidget* parent) : AccountCenterView(AccountCentreEnvironment::standard(), parent)
{
}

AccountCenterView::AccountCenterView(AccountCentreEnvironment environment, QWidget* parent)
    : QWidget(parent),
      state_(new AccountCenterState(environment, hooksFor(this, environment.container), this)),
      press_(new widgets::AnimationController(pressDuration, this)),
      layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("accountCenter"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(state_, &AccountCenterState::changed, this, &AccountCenterView::rebuild);
    if (environment.container) {
        environment.container->bind(
            this, storage::accountBadgeState, [this](const storage::AccountBadge&) { rebuildTiles(); }, false);
    }
    rebuild();
    state_->start();
}

AccountCenterView::~AccountCenterView() = default;

std::vector<AccountTileButton*> AccountCenterView::tiles() const
{
    std::vector<AccountTileButton*> out;
    if (tileCard_) {
        for (AccountTileButton* t : tileCard_->findChildren<AccountTileButton*>())
            out.push_back(t);
    }
    return out;
}

AccountTileButton* AccountCenterView::tile(const QString& key) const
{
    return tileCard_ ? tileCard_->findChild<AccountTileButton*>(key) : nullptr;
}

void AccountCenterView::showAccountSnack(const QString& text)
{
    if (isVisible())
        widgets::showSnackBar(this, text, accountSnackTime);
}

void AccountCenterView::rebuild()
{
    const l10n::LocalizedMessages m;
    const AccountCentreFields& f = state_->fields();
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    header_ = nullptr;
    retry_ = nullptr;
    logout_ = nullptr;
    tileCard_ = nullptr;
    tileColumn_ = nullptr;
    if (f.isLoading) {
        body_ = Body::loading;
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->addWidget(new widgets::CircularProgress, 0, Qt::AlignCenter);
        content_ = box;
        layout_->addWidget(box);
        return;
    }
    QWidget* body = nullptr;
    if (f.errorMessage) {
        body_ = Body::error;
        body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->addStretch(1);
        auto* text = new ThemedLabel(*f.errorMessage, &ColorScheme::error);
        text->setObjectName(QStringLiteral("errorText"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addSpacing(16);
        auto* retry = new widgets::Button(m.retry(), widgets::ButtonStyle::elevated());
        retry->setIconCode(0xE514);
        connect(retry, &QAbstractButton::clicked, this,
                [this] { base::detach(state_->loadAccountData(true), "loadAccountData"); });
        retry_ = retry;
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (!f.userInfo || !f.subscribeInfo) {
        body_ = Body::empty;
        body = new ThemedLabel(m.noMessage(), &ColorScheme::onSurface);
        body->setObjectName(QStringLiteral("noMessage"));
        static_cast<QLabel*>(body)->setAlignment(Qt::AlignCenter);
    } else {
        body_ = Body::account;
        body = buildAccount();
    }
    widgets::PageScaffoldOptions o;
    o.title = m.my();
    o.body = body;
    o.actions = {[this](QWidget* parent) -> QWidget* {
        auto* action = new widgets::IconButton(0xE514, widgets::IconButtonStyle::standard(), parent);
        action->setObjectName(QStringLiteral("refresh"));
        action->setToolTip(l10n::LocalizedMessages().refresh());
        connect(action, &QAbstractButton::clicked, this,
                [this] { base::detach(state_->loadAccountData(true), "loadAccountData"); });
        return action;
    }};
    auto* scaffold = new widgets::PageScaffold(std::move(o));
    content_ = scaffold;
    layout_->addWidget(scaffold);
}

QWidget* AccountCenterView::buildAccount()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(2);
    header_ = new AccountHeaderCard(state_, press_, list);
    column->addWidget(header_);
    column->addWidget(buildAccountTiles());
    column->addWidget(buildLogoutCard());
    column->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    return new widgets::RefreshIndicator(scroll, [self = QPointer<AccountCenterView>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->state_->loadAccountData(true);
        co_await task;
    });
}

// A card's title row: icon, 8 and the title in the small title style, bold.
static QWidget* cardTitle(core::IconCode icon, int size, const QColor& color, const QString& title)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* i = new widgets::MaterialIcon(icon, size);
    i->setColor(color);
    h->addWidget(i);
    auto* label = new ThemedLabel(title, &ColorScheme::onSurface);
    label->setFont(widgets::TextTheme().titleSmall.withWeight(QFont::Bold).font());
    h->addWidget(label, 1);
    return row;
}

QWidget* AccountCenterView::buildAccountTiles()
{
    const l10n::LocalizedMessages m;
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, nullptr, false,
                                      widgets::AppCardStyle{12, 12, 2, 2});
    card->setObjectName(QStringLiteral("helpAndSupport"));
    card->contentLayout()->setSpacing(0);
    card->contentLayout()->addWidget(cardTitle(0xE621, 20, widgets::colorSchemeOf(this).primary, m.helpAndSupport()));
    card->contentLayout()->addSpacing(12);
    auto* tiles = new QWidget;
    tileColumn_ = new QVBoxLayout(tiles);
    tileColumn_->setContentsMargins(0, 0, 0, 0);
    tileColumn_->setSpacing(4);
    card->contentLayout()->addWidget(tiles);
    tileCard_ = card;
    rebuildTiles();
    return card;
}

void AccountCenterView::rebuildTiles()
{
    if (!tileColumn_)
        return;
    while (QLayoutItem* item = tileColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const l10n::LocalizedMessages m;
    storage::AccountBadge badges;
    if (state_->environment().container)
        badges = state_->environment().container->read(storage::accountBadgeState);
    std::vector<AccountTileSpec> specs = buildAccountTileSpecs(state_->fields(), badges, this);
    for (AccountTileSpec& spec : specs)
        tileColumn_->addWidget(new AccountTileButton(std::move(spec)));
    const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
    if (GiftCardFactory gift = giftCardFactory()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("gift_card_manager"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 4, 0, 0);
        base::rx::Container* container = state_->environment().container;
        if (QWidget* section = gift(box, config && config->exchange != 0, [container] {
                if (container)
                    container->notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
            }))
            v->addWidget(section);
        tileColumn_->addWidget(box);
    }
    tileColumn_->addWidget(new AccountTileButton({QStringLiteral("changePassword"), 0xF0536, m.changePassword(), 0,
                                                  false, {}, [](QWidget* from) {
                                                      base::detach(widgets::openAdaptivePage(
                                                                       from,
                                                                       [](widgets::SheetType t) -> QWidget* {
                                                                           return new account::ChangePasswordPage(t);
                                                                       },
                                                                       450),
                                                                   "change password");
                                                  }}));
    if (ToolsPageFactory tools = toolsPageFactory()) {
        tileColumn_->addWidget(new AccountTileButton(
            {QStringLiteral("tools"), 0xE57F, m.tools() + m.settings(), 0, false, {}, [tools](QWidget* from) {
                 // The tools page is a scaffold of its own ("Tools" with its
                 // back action): a sheet frame around it would show two bars.
                 base::detach(widgets::openAdaptivePage(
                                  from, [tools](widgets::SheetType) -> QWidget* { return tools(nullptr); }, 350),
                              "tools");
             }}));
    }
}

QWidget* AccountCenterView::buildLogoutCard()
{
    const l10n::LocalizedMessages m;
    const ColorScheme& c = widgets::colorSchemeOf(this);
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, nullptr, false,
                                      widgets::AppCardStyle{12, 12, 2, 2});
    card->setObjectName(QStringLiteral("accountManagement"));
    card->contentLayout()->setSpacing(8);
    card->contentLayout()->addWidget(cardTitle(0xE3B3, 18, c.error, m.accountManagement()));
    widgets::ButtonStyle style = widgets::ButtonStyle::elevated();
    style.background = c.error;
    style.foreground = c.onError;
    style.height = 44;
    style.radius = 12;
    auto* button = new widgets::Button(m.logout(), style);
    button->setIconCode(0xE3B3);
    button->setObjectName(QStringLiteral("logout"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QAbstractButton::clicked, this, &AccountCenterView::showLogoutConfirm);
    logout_ = button;
    card->contentLayout()->addWidget(button);
    return card;
}

void AccountCenterView::showLogoutConfirm()
{
    const l10n::LocalizedMessages m;
    QPointer<AccountCenterState> state(state_);
    const ColorScheme c = widgets::colorSchemeOf(this);
    base::detach(widgets::showAnimatedDialog<int>(this,
                                                  [state, m, c] {
                                                      auto* content = new ThemedLabel(m.logoutConfirm(), &ColorScheme::onSurfaceVariant);
                                                      content->setWordWrap(true);
                                                      auto* cancel = new widgets::Button(
                                                          m.cancel(), widgets::ButtonStyle::text());
                                                      cancel->setObjectName(QStringLiteral("cancel"));
                                                      widgets::ButtonStyle yesStyle;
                                                      yesStyle.background = c.error;
                                                      yesStyle.foreground = c.onError;
                                                      auto* yes = new widgets::Button(m.confirmLogout(), yesStyle);
                                                      yes->setObjectName(QStringLiteral("confirmLogout"));
                                                      auto* frame = new widgets::DialogFrame(m.logout(), content,
                                                                                             {cancel, yes});
                                                      frame->setObjectName(QStringLiteral("logoutDialog"));
                                                      QObject::connect(cancel, &QAbstractButton::clicked, frame,
                                                                       [frame] {
                                                                           if (auto* r = widgets::Route::of(frame))
                                                                               r->close();
                                                                       });
                                                      QObject::connect(
                                                          yes, &QAbstractButton::clicked, frame, [frame, yes, state] {
                                                              yes->setEnabled(false);
                                                              if (state)
                                                                  base::detach(state->logoutAccount(frame),
                                                                               "logoutAccount");
                                                          });
                                                      return frame;
                                                  }),
                 "logout confirm");
}

void registerAccountCenterPage()
{
    window::registerNavigationPage(core::PageLabel::profile,
                                  [](QWidget* parent) -> QWidget* { return new AccountCenterView(parent); });
}

}  // namespace corvanta::commerce
