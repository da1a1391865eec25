/*
 * Assembles the parts the settings pages share: a host widget that keeps one tile in its layout
 * and replaces it when handed another, and helpers that make leading icons, titled sections and
 * scrolling lists from ready widgets.
 */
#include "views/settings/setting_tiles.h"

#include "l10n/localized_messages.h"
#include "widgets/icons.h"

namespace corvanta::views {

FieldTile::FieldTile(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void FieldTile::setTile(widgets::SettingTile* tile)
{
    // The write that leads here can come from the old tile's own action, so its deletion waits for
    // the event loop. Hiding it takes it out of the layout at once.
    if (tile_) {
        tile_->hide();
        tile_->deleteLater();
    }
    tile_ = tile;
    layout_->addWidget(tile_);
    ++builds_;
}

QWidget* leadingIcon(core::IconCode icon)
{
    return icon ? new widgets::MaterialIcon(icon) : nullptr;
}

std::vector<QWidget*> buildTileSection(std::vector<QWidget*> items, std::optional<l10n::Text> title, bool flag)
{
    std::vector<QWidget*> out;
    // A section without items gets no header, even when a title is given.
    if (!items.empty() && title) {
        QMargins padding = widgets::SectionHeader::defaultPadding();
        if (flag)
            padding.setTop(8);
        out.push_back(new widgets::SectionHeader(*title, {}, padding));
    }
    // The dividers between tiles have no height: the tiles sit flush.
    for (QWidget* item : items)
        out.push_back(item);
    return out;
}

QWidget* buildSettingsList(const std::vector<QWidget*>& rows)
{
    return widgets::settingsColumn(rows);
}

FieldTile* tunSwitchTile(rx::Container& c)
{
    const l10n::LocalizedMessages msgs;
    return switchTile<core::ClashConfig>(
        c, {msgs.tun(), msgs.tunDesc()},
        Lens<core::ClashConfig, bool>{[](const core::ClashConfig& r) { return r.tun.enable; },
                                      [](core::ClashConfig& r, bool on) { r.tun.enable = on; }});
}

}  // namespace corvanta::views
