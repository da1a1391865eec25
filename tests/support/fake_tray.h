#pragma once
// A tray that records every call in order ("setIcon <path>", "setTitle <text>",
// "setContextMenu", "popUpContextMenu", "destroy") and keeps what it was
// given; tests click the icon and the menu through it.

#include <QStringList>

#include "platform/tray.h"

namespace corvanta::test {

class FakeTray final : public platform::Tray {
public:
    QStringList calls;
    QString icon;
    QString toolTip;
    std::optional<QString> title;  // none until set
    int menusShown = 0;

    void setIcon(const QString& path) override
    {
        icon = path;
        calls << QStringLiteral("setIcon ") + path;
    }
    void setToolTip(const QString& text) override
    {
        toolTip = text;
        calls << QStringLiteral("setToolTip ") + text;
    }
    void setTitle(const QString& text) override
    {
        title = text;
        calls << QStringLiteral("setTitle ") + text;
    }
    void popUpContextMenu() override { calls << QStringLiteral("popUpContextMenu"); }
    void destroy() override { calls << QStringLiteral("destroy"); }

    void leftClick()
    {
        emitMouseDown();
        emitMouseUp();
    }
    void rightClick()
    {
        emitRightMouseDown();
        emitRightMouseUp();
    }
    // Clicks the item with this label; false when the menu has none.
    bool click(const QString& label)
    {
        for (const platform::TrayMenuItem& item : menuItems()) {
            if (item.label == label) {
                clickMenuItem(item.id);
                return true;
            }
        }
        return false;
    }

protected:
    void showMenu(const std::vector<platform::TrayMenuItem>&) override
    {
        ++menusShown;
        calls << QStringLiteral("setContextMenu");
    }
};

}  // namespace corvanta::test
