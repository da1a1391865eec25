/*
 * Builds the account centre's list of tiles and draws each as a button. buildAccountTileSpecs()
 * decides from the client configuration, the available actions, the badges and the user's records
 * which tiles exist and in what order; a tile that is turned off is left out, not disabled. Each
 * spec then belongs to one AccountTileButton, which paints from it, refreshes its texts on a
 * language change and runs its onTap with itself as the starting widget. Later counts come in
 * through setBadge(), so a new number needs no new list.
 */
#include "commerce/account_centre/account_tiles.h"

#include <memory>

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "account/panel_host_resolver.h"
#include "base/coro.h"
#include "commerce/account_centre/account_centre_paint.h"
#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/invite/invite_page.h"
#include "commerce/knowledge/knowledge_pages.h"
#include "commerce/money.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using account_paint::paintText;
using account_paint::pixelFont;
using account_paint::textWidth;
using widgets::ColorScheme;
using widgets::Theme;
using widgets::withAlpha;

// Zero and negative counts give an empty text, which makes the paint leave out the pill. 99 shows
// as it is, 100 becomes "99+".
QString accountBadgeText(std::int64_t count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

AccountTileButton::AccountTileButton(AccountTileSpec spec, QWidget* parent) : QAbstractButton(parent), spec_(std::move(spec))
{
    // Reads spec_ and not the parameter, whose contents have been moved away.
    setObjectName(spec_.key);
    setText(spec_.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    widgets::onLocaleChange(this, [this] {
        const bool title = spec_.title.refresh();
        if (title)
            setText(spec_.title);
        // The subtitle's refresh() stands left of the || so that it runs every time. The other way
        // round, a changed title would skip it and leave the subtitle in the old language.
        if (spec_.subtitle.refresh() || title)
            update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A spec without an action gives a tile that ignores clicks.
        if (spec_.onTap)
            spec_.onTap(this);
    });
}

void AccountTileButton::setBadge(std::int64_t badge, bool dot)
{
    // Equal values end here, so repeated badge updates cause no repaint.
    if (spec_.badge == badge && spec_.dot == dot)
        return;
    spec_.badge = badge;
    spec_.dot = dot;
    update();
}

// 52 high; the fixed vertical policy holds a layout to it.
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
    // Hover and press tint lies over the surface but under the outline and the content.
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
        // The dot sticks out 3 beyond the icon's top right corner.
        p.drawEllipse(QRectF(icon.right() + 3 - 8, icon.top() - 3, 8, 8));
    }
    x = icon.right() + 12;
    // From here the row is filled from the right: end is the left edge of what is already taken,
    // and the title gets the rest. In a 360 wide tile x is 48.5 and end 327.5. A subtitle of 100
    // takes 101 + 8, leaving end at 218.5; a badge text of 12 takes 26 + 8, leaving 184.5; the
    // title then has 184.5 - 8 - 48.5 = 128.
    double end = box.right() - 16 - 16;  // the chevron
    const QFont titleFont = theme.text.titleMedium.withWeight(QFont::Medium).font();
    const QFont subFont = theme.text.bodyMedium.withWeight(QFont::Medium).font();
    const QString badge = accountBadgeText(spec_.badge);
    if (!spec_.subtitle.isEmpty()) {
        // At most half of the free width, so a long subtitle leaves room for the title.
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
        // Mirrors the chevron about its own centre, so it points the other way without leaving its
        // place.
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
    // Null while no configuration is known. Tiles governed by a switch are then shown, while those
    // that need a text from it are not.
    const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
    const auto textOn = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    std::vector<AccountTileSpec> tiles;
    const auto external = [&](AccountTile tile, bool present, AccountTileSpec spec) {
        AccountTileAction action = accountTileAction(tile);
        // A tile without a registered action is dropped even when the configuration allows it and
        // even when its spec brings its own onTap.
        if (!present || !action)
            return;
        // Fills in the registered action only where the spec has none, which lets the tickets tile
        // keep its wrapper.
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
                      // Clears the reply mark in the shared badge state before the page opens;
                      // this button's own dot changes only through setBadge(). Without a container
                      // the tickets still open.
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
    // Added whatever the configuration says. The balance and the messages are captured by value,
    // so the subtitle can be composed again in another language after fields is gone. Without user
    // records it is empty and not drawn.
    tiles.push_back({QStringLiteral("invite"), 0xE486, m.inviteCodeManagement(), 0, false,
                     fields.userInfo ? l10n::Text::composed([m, balance = fields.userInfo->commissionBalance] {
                         return m.commissionBalance() + QStringLiteral(":") + formatBalance(balance);
                     })
                                     : l10n::Text(),
                     [](QWidget* from) { base::detach(openInvitePage(from), "invite page"); }});
    if (!config || config->knowledgeCenter != 0) {
        // The page opens as a coroutine, and a click handler cannot wait for it, so it is detached
        // under a name.
        tiles.push_back({QStringLiteral("knowledge"), 0xE3DD, m.knowledgeCenter(), 0, false, {},
                         [](QWidget* from) { base::detach(openKnowledgeCenter(from), "knowledge centre"); }});
    }
    return tiles;
}

}  // namespace corvanta::commerce
