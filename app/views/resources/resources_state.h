#pragma once
// The state of one geo-data item: its syncing flag and the two actions,
// editing the download address and asking the core to update the file. The
// dialogs are a seam, so the actions run in tests without pixels.
//
//   GeoDataItemState state(container, coreController(), geoItems()[0], GeoItemAsks::dialogs(item));
//   co_await state.syncGeoData();     // errors in the "tip" dialog

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "views/resources/geo_item.h"
#include "widgets/value_notifier.h"

class QWidget;

namespace corvanta::core {
class CoreController;
}

namespace corvanta::views {

struct GeoItemAsks {
    // The address chosen in GeoUrlDialog, none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QString title, QString value, std::optional<QString> defaultValue)>
        askUrl;
    // A confirmation dialog with a title and a text.
    std::function<QCoro::Task<>(QString title, QString text)> tell;

    static GeoItemAsks dialogs(QWidget* context);
};

class GeoDataItemState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeoDataItemState)

public:
    GeoDataItemState(base::rx::Container& container, core::CoreController& controller, GeoItem item,
                     GeoItemAsks asks, QObject* parent = nullptr);

    const GeoItem& item() const { return item_; }
    widgets::ValueNotifier<bool> syncing{false};

    // The address stored for the item's key, none when there is none.
    std::optional<QString> address() const;
    // The record's default address for the key.
    std::optional<QString> defaultAddress() const;

    QCoro::Task<> editGeoXUrl();
    QCoro::Task<> syncGeoData();

signals:
    // The file information is to be read again.
    void rebuildRequested();

private:
    base::rx::Container& container_;
    core::CoreController& controller_;
    GeoItem item_;
    GeoItemAsks asks_;
};

}  // namespace corvanta::views
