/*
 * Runs the two actions of a geo-data item as coroutines. Editing asks for an address, checks it
 * and writes it to the stored configuration, reporting a failure through the tell callback.
 * Syncing raises the syncing flag, waits for the core, lowers the flag and turns a missing or
 * non-empty answer into an error for safeRun. Both can outlive the object, so they hold a QPointer
 * to it and test it after waiting.
 */
#include "views/resources/resources_state.h"

#include <QPointer>

#include "core/core_controller.h"
#include "l10n/localized_messages.h"
#include "shell/text_error.h"
#include "storage/config_providers.h"
#include "views/resources/resources_view.h"
#include "widgets/dialogs.h"
#include "window/safe_run.h"

namespace corvanta::views {

GeoItemAsks GeoItemAsks::dialogs(QWidget* context)
{
    // The callbacks may be called long after this function returns; the QPointer turns null if the
    // widget is destroyed meanwhile, where a raw pointer would dangle.
    QPointer<QWidget> ctx(context);
    GeoItemAsks asks;
    asks.askUrl = [ctx](QString title, QString value,
                        std::optional<QString> defaultValue) -> QCoro::Task<std::optional<QString>> {
        auto task = showGeoUrlDialog(ctx, title, value, defaultValue);
        auto chosen = co_await task;
        co_return chosen;
    };
    asks.tell = [ctx](QString title, QString text) -> QCoro::Task<> {
        auto task = widgets::showConfirmDialog(ctx, title, text);
        co_await task;
    };
    return asks;
}

GeoDataItemState::GeoDataItemState(base::rx::Container& container, core::CoreController& controller, GeoItem item,
                                   GeoItemAsks asks, QObject* parent)
    : QObject(parent), container_(container), controller_(controller), item_(std::move(item)), asks_(std::move(asks))
{
}

std::optional<QString> GeoDataItemState::address() const
{
    return geoXUrlValue(container_.read(storage::patchClashConfigProvider).geoXUrl, item_.key);
}

std::optional<QString> GeoDataItemState::defaultAddress() const
{
    return geoXUrlValue(core::GeoXUrl{}, item_.key);
}

QCoro::Task<> GeoDataItemState::editGeoXUrl()
{
    QPointer<GeoDataItemState> self(this);
    // Copied before the first wait, because the title and key are needed after it.
    const GeoItem item = item_;
    const QString current = address().value_or(QString());
    auto ask = asks_.askUrl(item.label, current, defaultAddress());
    const std::optional<QString> chosen = co_await ask;
    // A dismissed dialog, an unchanged address or a destroyed state ends here with nothing written
    // and no message. Members are used again only after this test.
    if (!chosen || *chosen == current || !self)
        co_return;
    QString failure;
    try {
        if (!isUrl(*chosen))
            throw shell::TextError(l10n::LocalizedMessages().invalidUrl());
        const QString value = *chosen;
        container_.notifier(storage::patchClashConfigProvider)
            .updatePatchClashConfigState([key = item.key, value](core::ClashConfig config) {
                // The change goes through the map so that the key alone selects the field; the
                // other non-empty addresses are carried over as they are.
                std::map<QString, QString> map = geoXUrlToMap(config.geoXUrl);
                map[key] = value;
                config.geoXUrl = geoXUrlFromMap(map);
                return config;
            });
    } catch (const std::exception& e) {
        // A coroutine cannot co_await inside a catch handler, so the text is carried out and shown
        // below.
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty())
        co_return;
    auto tell = asks_.tell(item.label, failure);
    co_await tell;
}

QCoro::Task<> GeoDataItemState::syncGeoData()
{
    QPointer<GeoDataItemState> self(this);
    // Taken out of the object so that the request does not need to reach through self.
    core::CoreController* controller = &controller_;
    const core::UpdateGeoDataParams params{item_.label, item_.fileName};
    auto run = window::safeRun(
        [self, controller, params]() -> QCoro::Task<> {
            if (self)
                self->syncing.set(true);
            std::optional<QString> answer;
            std::exception_ptr error;
            try {
                auto request = controller->updateGeoData(params);
                answer = co_await request;
            } catch (...) {
                // Held back until the flag is lowered, so a failed request does not leave the item
                // showing progress.
                error = std::current_exception();
            }
            if (self)
                self->syncing.set(false);
            if (error)
                std::rethrow_exception(error);
            // No answer is a failure, not a success.
            if (!answer)
                throw shell::TextError(l10n::LocalizedMessages().coreNoAnswer());
            // An empty answer means success; any other text is the error message itself.
            if (!answer->isEmpty())
                throw shell::TextError(*answer);
        },
        {.quiet = false});
    co_await run;
    if (self)
        emit self->rebuildRequested();
}

}  // namespace corvanta::views
