#pragma once
// The login item as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/corvanta.desktop
// (~/.config when the variable is unset or not absolute). The entry is ours when
// it carries our marker key; only ours is ever replaced or removed.
//
//   LoginItem item(LoginItem::defaultEntryPath(), LoginItem::runningProgram());
//   item.setEnabled(true);   // LoginItemError with the reason when it fails

#include <optional>
#include <stdexcept>

#include <QHash>
#include <QString>
#include <QStringList>

namespace corvanta::host {

class LoginItemError : public std::runtime_error {
public:
    explicit LoginItemError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

class LoginItem {
public:
    LoginItem(QString entryPath, QString program);

    static QString defaultEntryPath();
    // The canonical path of the running executable.
    static QString runningProgram();

    // True when the entry exists, is ours, starts program and is not switched
    // off (Hidden=true, X-GNOME-Autostart-enabled=false).
    bool isEnabled() const;
    // Writes the entry atomically (owner-only, folders created owner-only) or
    // removes it when it is ours; a foreign entry is never touched.
    void setEnabled(bool enabled);

    const QString& entryPath() const { return entryPath_; }

private:
    void write();
    void remove();

    QString entryPath_;
    QString program_;
};

// The keys of the [Desktop Entry] group, string escapes undone; nullopt when
// the text has no such group.
std::optional<QHash<QString, QString>> readDesktopEntry(const QByteArray& text);

// An Exec value (string escapes already undone) split into arguments by the
// Desktop Entry quoting rules, with %% made %; empty when the quoting is broken.
QStringList splitExec(const QString& exec);

// The program as the Exec value of an entry file: quoted, % doubled, then the
// string value's backslash escaping. Refuses control characters (LoginItemError).
QString execLine(const QString& program);

// The whole entry: fixed keys and the quoted program only.
QByteArray desktopEntryText(const QString& program);

}  // namespace corvanta::host
