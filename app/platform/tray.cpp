/*
 * Keeps the tray's menu items and listeners, and connects them to a desktop icon and menu. The
 * base class numbers the items, runs a clicked item's action and tells the listeners; QtTray shows
 * the items as QActions and turns activations of the icon into mouse events. Only an item's number
 * travels from a QAction back to clickMenuItem, so a late click from a replaced menu finds no item
 * and does nothing.
 */
#include "platform/tray.h"

#include <algorithm>

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "base/log.h"

namespace corvanta::platform {

TrayMenuItem TrayMenuItem::normal(QString label, std::function<void()> action)
{
    return {TrayMenuItemType::normal, std::move(label), false, false, std::move(action), 0};
}

TrayMenuItem TrayMenuItem::checkbox(QString label, bool checked, std::function<void()> action)
{
    return {TrayMenuItemType::checkbox, std::move(label), checked, false, std::move(action), 0};
}

TrayMenuItem TrayMenuItem::separator()
{
    return {TrayMenuItemType::separator, {}, false, false, {}, 0};
}

void Tray::setContextMenu(std::vector<TrayMenuItem> items)
{
    // Numbering goes on from the last menu instead of restarting: a first menu of three items gets
    // 1 to 3, the next begins at 4. A queued click on the old item 2 therefore cannot run an item
    // of the new menu.
    for (TrayMenuItem& item : items)
        item.id = nextId_++;
    items_ = std::move(items);
    showMenu(items_);
}

void Tray::addListener(TrayListener* listener)
{
    // Listeners are not owned, so one must be removed before it is destroyed. Adding it twice has
    // no effect, which keeps it to one call per event.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void Tray::removeListener(TrayListener* listener)
{
    std::erase(listeners_, listener);
}

template <typename F>
void Tray::each(F f)
{
    // A listener may remove itself while being told.
    const std::vector<TrayListener*> snapshot = listeners_;
    // Each entry of the copy is looked up again before its call: a listener removed by an earlier
    // one is skipped, and one added meanwhile waits for the next event.
    for (TrayListener* listener : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            f(*listener);
    }
}

void Tray::clickMenuItem(int id)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [id](const TrayMenuItem& i) { return i.id == id; });
    if (it == items_.end())
        return;
    // The action may set a new menu, which replaces items_.
    const TrayMenuItem item = *it;
    // An item without an action still reaches the listeners.
    if (item.action)
        item.action();
    each([&item](TrayListener& l) { l.onTrayMenuItemClick(item); });
}

void Tray::emitMouseDown()
{
    each([](TrayListener& l) { l.onTrayIconMouseDown(); });
}

void Tray::emitMouseUp()
{
    each([](TrayListener& l) { l.onTrayIconMouseUp(); });
}

void Tray::emitRightMouseDown()
{
    each([](TrayListener& l) { l.onTrayIconRightMouseDown(); });
}

void Tray::emitRightMouseUp()
{
    each([](TrayListener& l) { l.onTrayIconRightMouseUp(); });
}

QtTray::QtTray() : icon_(std::make_unique<QSystemTrayIcon>()), menu_(std::make_unique<QMenu>())
{
    // The menu stays ours: the listener pops it up on a right click, as the
    // menu-bar icon of the platform does.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // An activation reports a whole click, so down and up are sent together.
                         // Other reasons, such as a double click, send nothing.
                         if (reason == QSystemTrayIcon::Trigger) {
                             emitMouseDown();
                             emitMouseUp();
                         } else if (reason == QSystemTrayIcon::Context) {
                             emitRightMouseDown();
                             emitRightMouseUp();
                         }
                     });
}

QtTray::~QtTray() = default;

void QtTray::setIcon(const QString& path)
{
    QIcon icon;
    icon.addFile(path);
    const int dot = static_cast<int>(path.lastIndexOf(QLatin1Char('.')));
    icon.addFile(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
    // Drawn white for a dark bar; not a template image that the system tints.
    icon.setIsMask(false);
    icon_->setIcon(icon);
    // The icon first appears here; setting an icon after destroy() shows it again.
    icon_->show();
}

void QtTray::setToolTip(const QString& text)
{
    toolTip_ = text;
    refreshToolTip();
}

void QtTray::setTitle(const QString& title)
{
    title_ = title;
    refreshToolTip();
}

QString QtTray::shownToolTip() const
{
    return title_.isEmpty() ? toolTip_ : toolTip_ + QLatin1Char('\n') + title_;
}

void QtTray::refreshToolTip()
{
    icon_->setToolTip(shownToolTip());
}

void QtTray::popUpContextMenu()
{
    menu_->popup(QCursor::pos());
    // Brings the application to the front with its menu.
    menu_->activateWindow();
}

void QtTray::destroy()
{
    // Only hides both; the objects live until the tray itself is destroyed.
    menu_->hide();
    icon_->hide();
}

void QtTray::showMenu(const std::vector<TrayMenuItem>& items)
{
    // Deletes the old actions, which the menu owns, and their connections with them.
    menu_->clear();
    for (const TrayMenuItem& item : items) {
        if (item.type == TrayMenuItemType::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(item.label);
        action->setEnabled(!item.disabled);
        if (item.type == TrayMenuItemType::checkbox) {
            action->setCheckable(true);
            action->setChecked(item.checked);
            // The tick comes from the next menu, built from the changed setting.
            const bool checked = item.checked;
            // Qt flips the tick before it emits triggered, so this puts the old state back.
            // setChecked does not emit triggered, so the handler does not call itself.
            QObject::connect(action, &QAction::triggered, action, [action, checked] { action->setChecked(checked); });
        }
        // Captured by value, because the item belongs to a vector that the next menu replaces.
        const int id = item.id;
        // Queued: the action may replace this menu, which deletes the QAction.
        QObject::connect(action, &QAction::triggered, menu_.get(), [this, id] { clickMenuItem(id); },
                         Qt::QueuedConnection);
    }
}

QString trayIconPath()
{
    return QStringLiteral(":/assets/images/icon_white.png");
}

std::unique_ptr<Tray> createSystemTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The initialiser of the static runs once, so later calls return null without logging
        // again.
        static const bool logged = [] {
            base::appLog(QStringLiteral("system tray not available"), base::LogLevel::warning);
            return true;
        }();
        (void)logged;
        return nullptr;
    }
    return std::make_unique<QtTray>();
}

}  // namespace corvanta::platform
