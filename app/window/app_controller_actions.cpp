// The controller's user actions: the taken port, the update offer, the
// outbound mode, the proxy of a group, the system proxy switch and the
// wiping of all local data.

#include <QDirIterator>
#include <QFileInfo>

#include "base/coro.h"
#include "base/log.h"
#include "core/core_controller.h"
#include "core/file_ops.h"
#include "core/profile_files.h"
#include "l10n/localized_messages.h"
#include "platform/app_paths.h"
#include "storage/app_database.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "storage/profile_operations.h"
#include "storage/state_notifiers.h"
#include "widgets/dialogs.h"
#include "window/app_controller.h"
#include "window/controller_dialogs.h"

namespace corvanta::window {

// Carries out the user's actions by changing state through the container and sending commands to
// the core. Port handling runs in a circle with updateStatus: a taken port stops the run and opens
// the dialog here, and a newly chosen port is stored before updateStatus probes again and starts.
// Mode and proxy changes finish by bumping the IP check. Wiping the data goes from preferences to
// the database, the profile files and the preferences once more, collects failures on the way and
// ends by exiting the app.
QCoro::Task<> AppController::resolvePortConflict(int port)
{
    // A shared copy of the container keeps it alive while this coroutine is suspended, whatever
    // happens to the member meanwhile.
    std::shared_ptr<rx::Container> c = container;
    auto stopping = storage::globalState().stopProxyRun(core());
    co_await stopping;
    c->set(storage::runTimeProvider, std::optional<std::int64_t>{});
    // Without a window there is nobody to ask, so the run stays stopped and the port unchanged.
    const QPointer<QWidget> where = context;
    if (!where)
        co_return;
    auto asking = showPortDialog(where, port);
    const std::optional<int> chosen = co_await asking;
    // No choice, or the same port again, also leaves the run stopped. Going on with port 7890
    // after 7890 was found taken would only lead back to this dialog.
    if (!chosen || *chosen == port)
        co_return;
    const int next = *chosen;
    c->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([next](core::ClashConfig patch) {
        patch.mixedPort = next;
        return patch;
    });
    // The new port is probed as well, so a second taken port brings the dialog back. The init path
    // applies the profile along with the start.
    auto starting = updateStatus(true, true);
    co_await starting;
}

// An empty result means either that no window was there to ask in or that the dialog itself gave
// no answer; the caller can't tell the two apart.
QCoro::Task<std::optional<bool>> AppController::confirmUpdateOffer(QString notes, QString platformLabel,
                                                                   QString version)
{
    const QPointer<QWidget> where = context;
    if (!where)
        co_return std::nullopt;
    auto asking = showUpdateOfferDialog(where, notes, platformLabel, version);
    const std::optional<bool> answer = co_await asking;
    co_return answer;
}

void AppController::changeMode(core::Mode mode)
{
    rx::Container& c = state();
    c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([mode](core::ClashConfig patch) {
        patch.mode = mode;
        return patch;
    });
    // Global mode also needs the GLOBAL group as the current one, with a proxy selected in it;
    // other modes leave the current group alone.
    if (mode == core::Mode::global) {
        storage::replaceCurrentProfile(c, QStringLiteral("GLOBAL"));
        storage::ensureGlobalProxySelection(c);
    }
    bumpIpCheck();
}

QCoro::Task<> AppController::switchProxy(QString groupName, QString proxyName)
{
    std::shared_ptr<rx::Container> c = container;
    core::ChangeProxyParams params{groupName, proxyName};
    // Awaited before connections are closed or reset, so that those opened again afterwards
    // already meet the new proxy.
    auto changing = core().changeProxy(std::move(params));
    co_await changing;
    // Either way the old connections are dealt with in the background: neither the IP check below
    // nor the caller waits for the core to finish.
    if (c->read(storage::appSettingProvider).closeConnections)
        base::detach(core().closeConnections(), "close connections");
    else
        base::detach(core().resetConnections(), "reset connections");
    bumpIpCheck();
}

void AppController::updateNetworkSetting()
{
    // The switch is flipped from the value the updater receives, not set to a given one: two calls
    // in a row take it from off to on and back to off.
    state().notifier(storage::networkSettingProvider).updateNetworkSettingState([](core::NetworkProps props) {
        props.systemProxy = !props.systemProxy;
        return props;
    });
}

// Returns the paths still on disk after both attempts, the core's and the app's own; an empty list
// means nothing was left behind.
QCoro::Task<QStringList> AppController::wipeProfileFiles()
{
    QStringList left;
    const QString folder = core::profilesDirectory();
    // The whole list is taken before the first delete, so the walk isn't disturbed by entries
    // vanishing under it.
    QStringList entries;
    // Hidden and system entries are asked for too, or they would stay behind unreported. Links are
    // listed but not followed, which keeps the walk inside this folder's tree.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    for (const QString& path : entries) {
        auto asking = core().deleteFile(path);
        const std::optional<QString> answer = co_await asking;
        // An answer holding an empty string is success. An answer with text and no answer at all
        // both fall through to the app's own delete.
        if (answer && answer->isEmpty())
            continue;
        // The core did not answer or refused: the app deletes it itself, but
        // only inside the profiles folder.
        const std::optional<QString> inside = core::pathInsideHome(folder, path);
        if (inside) {
            auto removing = core::deleteIfExists(*inside, true);
            co_await removing;
        }
        // The disk decides, so an entry that already went with its parent folder is not reported.
        // The link test is needed because exists() follows a link and is false when its target is
        // gone.
        const QFileInfo file(path);
        if (file.exists() || file.isSymLink())
            left << path;
    }
    co_return left;
}

namespace {

// The log keeps its English lines; the user reads the same failures from the
// catalogue.
struct WipeFailures {
    // add appends to both lists together, so the same position in each describes the same failure.
    QStringList logged;
    QStringList shown;

    void add(const QString& log, const QString& show)
    {
        logged << log;
        shown << show;
    }
    void notDeleted(const QString& path)
    {
        add(QStringLiteral("not deleted: ") + path, l10n::LocalizedMessages().clearDataNotDeleted(path));
    }
};

QString wipeFailureDetail(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

}  // namespace

// Preferences, database closing and profile files have a try block each, so a failure in one is
// noted and the next still runs.
QCoro::Task<> AppController::clearAllData()
{
    std::shared_ptr<rx::Container> c = container;
    WipeFailures failures;

    try {
        auto clearing = prefs().clearPreferences();
        co_await clearing;
    } catch (const std::exception& e) {
        failures.add(QStringLiteral("preferences: ") + wipeFailureDetail(e),
                     l10n::LocalizedMessages().clearDataPreferencesFailed(wipeFailureDetail(e)));
    }
    base::appLog(QStringLiteral("clear preferences"));

    // Stays false when getting the database or closing it throws, and the file is then left in
    // place.
    bool closed = false;
    try {
        storage::AppDatabase* db = c->read(storage::appDatabaseProvider);
        auto closing = db->close();
        co_await closing;
        closed = true;
    } catch (const std::exception& e) {
        failures.add(QStringLiteral("database: ") + wipeFailureDetail(e),
                     l10n::LocalizedMessages().clearDataDatabaseFailed(wipeFailureDetail(e)));
    }
    // A database still open keeps its file: deleting it under an open
    // connection would lose what that connection writes next.
    if (closed) {
        const QString path = storage::databasePath();
        auto removing = core::deleteIfExists(path, true);
        co_await removing;
        if (QFileInfo::exists(path))
            failures.notDeleted(path);
    }

    try {
        auto wiping = wipeProfileFiles();
        const QStringList left = co_await wiping;
        for (const QString& path : left)
            failures.notDeleted(path);
    } catch (const std::exception& e) {
        failures.add(QStringLiteral("profiles: ") + wipeFailureDetail(e),
                     l10n::LocalizedMessages().clearDataProfilesFailed(wipeFailureDetail(e)));
    }

    try {
        // Cleared a second time because other code can run during the awaits above and save a
        // setting again.
        auto clearing = prefs().clearPreferences();
        co_await clearing;
    } catch (const std::exception& e) {
        failures.add(QStringLiteral("preferences: ") + wipeFailureDetail(e),
                     l10n::LocalizedMessages().clearDataPreferencesFailed(wipeFailureDetail(e)));
    }

    if (!failures.shown.isEmpty()) {
        base::appLog(QStringLiteral("clear all data: ") + failures.logged.join(QStringLiteral("; ")),
                     base::LogLevel::warning);
        // The exit waits until this dialog is closed, so the user can read what was left. Without
        // a window the log line alone records it.
        const QPointer<QWidget> where = context;
        if (where) {
            auto telling = widgets::showConfirmDialog(where, l10n::LocalizedMessages().tip(),
                                                      failures.shown.join(QLatin1Char('\n')));
            co_await telling;
        }
    }
    // Never go on with half-wiped data.
    base::detach(handleExit(), "exit");
}

}  // namespace corvanta::window
