#pragma once
// Settings tiles bound to one field of a configuration record: a tile is
// rebuilt only when its field changes, and a write replaces only that field
// in a copy of the current record.
//
//   auto* t = switchTile<core::ClashConfig>(c, {.title = "IPv6"}, fieldLens(&core::ClashConfig::ipv6));
//   auto* e = switchTile<core::ClashConfig>(c, {...}, enumLens(&core::ClashConfig::geodataLoader,
//       core::GeodataLoader::memconservative, core::GeodataLoader::standard));

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "base/rx.h"
#include "core/config.h"
#include "l10n/text.h"
#include "storage/config_providers.h"
#include "widgets/setting_tile.h"

namespace corvanta::views {

namespace rx = base::rx;

// How a record is read and written.
template <typename R>
struct RecordNode;
template <>
struct RecordNode<core::AppSettingProps> {
    static const auto& node() { return storage::appSettingProvider; }
    static void write(rx::Container& c, const std::function<core::AppSettingProps(core::AppSettingProps)>& f)
    {
        c.notifier(storage::appSettingProvider).updateAppSettingState(f);
    }
};
template <>
struct RecordNode<core::NetworkProps> {
    static const auto& node() { return storage::networkSettingProvider; }
    static void write(rx::Container& c, const std::function<core::NetworkProps(core::NetworkProps)>& f)
    {
        c.notifier(storage::networkSettingProvider).updateNetworkSettingState(f);
    }
};
template <>
struct RecordNode<core::ClashConfig> {
    static const auto& node() { return storage::patchClashConfigProvider; }
    static void write(rx::Container& c, const std::function<core::ClashConfig(core::ClashConfig)>& f)
    {
        c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState(f);
    }
};

// One field of a record, read and replaced.
template <typename R, typename T>
struct Lens {
    std::function<T(const R&)> get;
    std::function<void(R&, T)> set;
};

template <typename R, typename T>
Lens<R, T> fieldLens(T R::*field)
{
    return {[field](const R& r) { return r.*field; }, [field](R& r, T v) { r.*field = std::move(v); }};
}

// A switch over an enumeration: on while the field is onValue.
template <typename R, typename E>
Lens<R, bool> enumLens(E R::*field, E onValue, E offValue)
{
    return {[field, onValue](const R& r) { return r.*field == onValue; },
            [field, onValue, offValue](R& r, bool on) { r.*field = on ? onValue : offValue; }};
}

template <typename R, typename T>
void writeField(rx::Container& c, const Lens<R, T>& lens, T value)
{
    RecordNode<R>::write(c, [lens, value](R r) {
        lens.set(r, value);
        return r;
    });
}

// Holds the tile built for the field's current value and builds it again
// when (only when) the field changes.
class FieldTile : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FieldTile)

public:
    explicit FieldTile(QWidget* parent = nullptr);
    widgets::SettingTile* tile() const { return tile_; }
    int builds() const { return builds_; }
    void setTile(widgets::SettingTile* tile);

private:
    QVBoxLayout* layout_;
    widgets::SettingTile* tile_ = nullptr;
    int builds_ = 0;
};

template <typename R, typename T>
FieldTile* fieldTile(rx::Container& c, Lens<R, T> lens, std::function<widgets::SettingTile*(const T&)> build)
{
    auto* host = new FieldTile;
    c.bindSelect(host, RecordNode<R>::node(), lens.get, [host, build](const T& value) { host->setTile(build(value)); });
    return host;
}

// Catalogue texts stay l10n::Text up to the tile, so that it shows them
// again in each new language.
struct TileTexts {
    l10n::Text title;
    std::optional<l10n::Text> subtitle;
    core::IconCode icon = 0;  // 0: no leading icon
};

QWidget* leadingIcon(core::IconCode icon);

template <typename R>
FieldTile* switchTile(rx::Container& c, TileTexts texts, Lens<R, bool> lens)
{
    rx::Container* cp = &c;
    return fieldTile<R, bool>(c, lens, [cp, texts, lens](const bool& on) {
        return new widgets::SettingTile(
            {.title = texts.title,
             .subtitle = texts.subtitle,
             .leading = leadingIcon(texts.icon),
             .insets = QMargins(16, 0, 8, 0),
             .action = std::make_unique<widgets::SwitchTileAction>(
                 on, [cp, lens](bool next) { writeField<R, bool>(*cp, lens, next); })});
    });
}

// Header (when a title is given and there are items) and the items.
std::vector<QWidget*> buildTileSection(std::vector<QWidget*> items, std::optional<l10n::Text> title = std::nullopt,
                                       bool flag = false);
// A vertical scrolling list of rows, 16 below the last.
QWidget* buildSettingsList(const std::vector<QWidget*>& rows);

// The TUN switch of the network page and the dashboard's TUN options.
FieldTile* tunSwitchTile(rx::Container& c);

}  // namespace corvanta::views
