#pragma once
// The settings pages: application, basic configuration (with the ports
// dialog), network, DNS and the advanced-configuration overview that leads
// to the last two. Each page's tiles are bound to one field each.
//
//   auto* page = new BasicConfigView(container);

#include <array>
#include <functional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "l10n/text.h"
#include "views/settings/setting_tiles.h"
#include "views/settings/setting_validators.h"

namespace corvanta::widgets {
class AnimatedSize;
class TextField;
class IconButton;
class ExpandArrowIcon;
}  // namespace corvanta::widgets

namespace corvanta::views {

// A page of tiles: its title bar over buildSettingsList of the rows.
class SettingsPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)

public:
    SettingsPage(const l10n::Text& title, std::vector<QWidget*> rows, std::vector<core::WidgetFactory> actions = {},
                 QWidget* parent = nullptr);
    const std::vector<QWidget*>& rows() const { return rows_; }

private:
    std::vector<QWidget*> rows_;
};

std::vector<QWidget*> applicationTiles(rx::Container& c);
std::vector<QWidget*> basicConfigTiles(rx::Container& c);
std::vector<QWidget*> networkTiles(rx::Container& c);
// The network page's two groups, untitled: the dashboard's option sheets.
std::vector<QWidget*> systemProxyOptionTiles(rx::Container& c);
std::vector<QWidget*> tunOptionTiles(rx::Container& c);
std::vector<QWidget*> dnsTiles(rx::Container& c);

QWidget* newApplicationSettingsView(rx::Container& c);
QWidget* newBasicConfigView(rx::Container& c);
QWidget* newNetworkSettingsView(rx::Container& c);
QWidget* newDnsSettingsView(rx::Container& c);
QWidget* newConfigOverviewView(rx::Container& c);

// The whole DNS back to its defaults after a confirmation; overrideDns stays.
QCoro::Task<> resetDnsSettings(QWidget* context, rx::Container& c);
// The hosts the editor shows: all but the protected campus entry.
base::OrderedMap<QString, QString> editableHosts(const base::OrderedMap<QString, QString>& hosts);
// The edited map with the protected entry of stored carried over.
base::OrderedMap<QString, QString> mergeHosts(const base::OrderedMap<QString, QString>& stored,
                                              const base::OrderedMap<QString, QString>& edited);

// The five ports: validated together, written together.
class PortsDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortsDialog)

public:
    explicit PortsDialog(rx::Container& c, QWidget* parent = nullptr);
    widgets::TextField* field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
    bool expanded() const { return expanded_; }
    // The block of fields whose height follows the expansion over 200 ms.
    widgets::AnimatedSize* fieldsBlock() const { return sized_; }
    void setExpanded(bool expanded);
    PortTexts texts() const;
    // Validates all five; writes and closes only when all are valid. A
    // failing hidden field expands the dialog.
    bool submit();
    QCoro::Task<> reset();

private:
    void revalidate();

    rx::Container& c_;
    std::array<widgets::TextField*, portFieldCount> fields_{};
    QWidget* extra_;
    QWidget* scroller_ = nullptr;
    widgets::ExpandArrowIcon* arrow_;
    widgets::AnimatedSize* sized_ = nullptr;
    bool expanded_ = false;
};

QCoro::Task<> openPortsDialog(QWidget* context, rx::Container& c);

// Where the settings read the external controller's secret: the
// controller's preferences unless a test installs another. Gives the
// previous source.
using SecretSource = std::function<QCoro::Task<QString>()>;
SecretSource setExternalControllerSecretSource(SecretSource source);

}  // namespace corvanta::views
