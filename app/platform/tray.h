#pragma once
// The icon in the desktop's tray: its image, tooltip, title, context menu and
// the clicks on it. The real one is a QSystemTrayIcon with a QMenu; tests use
// a recording fake. Desktops without a tray get none (createSystemTray).
//
//   tray->setIcon(trayIconPath());
//   tray->setContextMenu({TrayMenuItem::normal(QStringLiteral("Show"), show), TrayMenuItem::separator()});
//   tray->addListener(&listener);     // mouse down on the icon, menu clicks

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace corvanta::platform {

enum class TrayMenuItemType { normal, checkbox, separator };

struct TrayMenuItem {
    TrayMenuItemType type = TrayMenuItemType::normal;
    QString label;
    bool checked = false;
    bool disabled = false;
    std::function<void()> action;
    int id = 0;  // given by the tray when the menu is set

    static TrayMenuItem normal(QString label, std::function<void()> action);
    static TrayMenuItem checkbox(QString label, bool checked, std::function<void()> action);
    static TrayMenuItem separator();
};

class TrayListener {
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayIconMouseUp() {}
    virtual void onTrayIconRightMouseDown() {}
    virtual void onTrayIconRightMouseUp() {}
    // After the item's action has run.
    virtual void onTrayMenuItemClick(const TrayMenuItem&) {}
};

class Tray {
public:
    virtual ~Tray() = default;

    virtual void setIcon(const QString& path) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // This platform's tray has no text beside the icon: the real tray shows
    // the title as the tooltip's second line.
    virtual void setTitle(const QString& title) = 0;
    // Numbers the items (ids from 1) and shows them.
    void setContextMenu(std::vector<TrayMenuItem> items);
    virtual void popUpContextMenu() = 0;
    virtual void destroy() = 0;

    const std::vector<TrayMenuItem>& menuItems() const { return items_; }

    void addListener(TrayListener* listener);
    void removeListener(TrayListener* listener);

    // Finds the item by its id, runs its action, then tells the listeners.
    // An unknown id does nothing.
    void clickMenuItem(int id);

protected:
    virtual void showMenu(const std::vector<TrayMenuItem>& items) = 0;
    void emitMouseDown();
    void emitMouseUp();
    void emitRightMouseDown();
    void emitRightMouseUp();

private:
    template <typename F>
    void each(F f);

    std::vector<TrayMenuItem> items_;
    std::vector<TrayListener*> listeners_;
    int nextId_ = 1;
};

class QtTray final : public Tray {
public:
    QtTray();
    ~QtTray() override;
    QtTray(const QtTray&) = delete;
    QtTray& operator=(const QtTray&) = delete;

    void setIcon(const QString& path) override;
    void setToolTip(const QString& text) override;
    void setTitle(const QString& title) override;
    void popUpContextMenu() override;
    void destroy() override;

    // What the desktop shows: the tooltip, and the title under it.
    QString shownToolTip() const;
    QMenu* menu() const { return menu_.get(); }

protected:
    void showMenu(const std::vector<TrayMenuItem>& items) override;

private:
    void refreshToolTip();

    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    QString toolTip_;
    QString title_;
};

// The path of the tray's image, "assets/images/icon_white.png" among the
// app's resources (its 2x version beside it).
QString trayIconPath();

// A tray over the desktop's, or none when the desktop has no tray (logged
// once per process).
std::unique_ptr<Tray> createSystemTray();

}  // namespace corvanta::platform
