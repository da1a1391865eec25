#pragma once
// The resources page: one item per geo-data file with its download address,
// the size and age of the local copy, and the Edit and Sync chips.
//
//   auto* page = new ResourcesView(container);   // the navigation entry `resources`

#include <optional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "views/resources/geo_item.h"
#include "views/resources/resources_state.h"

namespace corvanta::core {
class CoreController;
}

namespace corvanta::widgets {
class Button;
class CommonChip;
class SettingTile;
class TextField;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::views {

// Edits an address: Reset (when a default is given that differs from the
// text it starts with) closes with the default; Submit closes with the text
// unless it is empty.
class GeoUrlDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeoUrlDialog)

public:
    GeoUrlDialog(const QString& title, const QString& value, const std::optional<QString>& defaultValue,
                 QWidget* parent = nullptr);
    widgets::TextField* field() const { return field_; }
    widgets::Button* resetButton() const { return reset_; }
    widgets::Button* submitButton() const { return submit_; }
    void submit();

private:
    widgets::TextField* field_;
    widgets::Button* reset_ = nullptr;
    widgets::Button* submit_;
};

QCoro::Task<std::optional<QString>> showGeoUrlDialog(QWidget* context, QString title, QString value,
                                                     std::optional<QString> defaultValue);

// A text in one style that wraps anywhere (an address has no spaces), in a
// colour of its own.
class WrapText : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrapText)

public:
    explicit WrapText(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 200)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class GeoDataListItem : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeoDataListItem)

public:
    GeoDataListItem(base::rx::Container& container, core::CoreController& controller, GeoItem item,
                    std::optional<GeoItemAsks> asks = std::nullopt, QWidget* parent = nullptr);

    GeoDataItemState& state() const { return *state_; }
    widgets::SettingTile* tile() const { return tile_; }
    // Null while hidden (no address) or while the file line is empty.
    widgets::TextLabel* fileLine() const { return fileLine_; }
    QWidget* fileLineBox() const { return fileBox_; }
    WrapText* addressText() const { return address_; }
    widgets::CommonChip* editChip() const { return editChip_; }
    widgets::CommonChip* syncChip() const { return syncChip_; }
    QWidget* syncRing() const { return ring_; }
    // How many times the file information was asked for.
    int fileInfoRequests() const { return requests_; }

    // Builds the subtitle anew and asks for the file information again.
    void rebuild();

private:
    void requestFileInfo();
    void showSyncControl(bool syncing);

    base::rx::Container& container_;
    GeoDataItemState* state_;
    widgets::SettingTile* tile_;
    QWidget* subtitle_;
    QWidget* body_ = nullptr;
    QWidget* fileBox_ = nullptr;
    widgets::TextLabel* fileLine_ = nullptr;
    WrapText* address_ = nullptr;
    widgets::CommonChip* editChip_ = nullptr;
    widgets::CommonChip* syncChip_ = nullptr;
    QWidget* syncHolder_ = nullptr;
    QWidget* ring_ = nullptr;
    int generation_ = 0;
    int requests_ = 0;
};

class ResourcesView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcesView)

public:
    explicit ResourcesView(base::rx::Container& container, QWidget* parent = nullptr);
    ResourcesView(base::rx::Container& container, core::CoreController& controller, QWidget* parent = nullptr);
    const std::vector<GeoDataListItem*>& items() const { return items_; }

private:
    std::vector<GeoDataListItem*> items_;
};

}  // namespace corvanta::views
