/*
 * Runs the start-up and keeps its results in a single GlobalState. initApp marks itself as run,
 * reads the system colours and hands over to initGlobalState, which builds the state seeds, loads
 * and migrates the configuration, creates the container, fills in the profiles, then loads the
 * messages and initialises the window. Later steps use what earlier ones produced, so their order
 * matters.
 */
#include "storage/global_state.h"

#include <stdexcept>

#include "core/app_state.h"
#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "base/log.h"
#include "platform/device_info.h"
#include "platform/system_appearance.h"
#include "storage/app_database.h"
#include "storage/config_providers.h"
#include "storage/daos.h"
#include "storage/database_notifiers.h"
#include "storage/migration.h"
#include "storage/preferences.h"
#include "storage/state_notifiers.h"

namespace corvanta::storage {

namespace {
// Not owned. defaultStartupServices copies the pointer, so a window set later does not reach
// services already made.
StartupWindow* defaultWindow = nullptr;
}

void setDefaultStartupWindow(StartupWindow* window)
{
    defaultWindow = window;
}

StartupServices defaultStartupServices()
{
    StartupServices s;
    s.platformBrightness = [] {
        return platform::systemPrefersDark() ? core::Brightness::dark : core::Brightness::light;
    };
    s.readPackageInfo = [] { return platform::readPackageInfo(); };
    s.preferences = &preferences();
    s.migration = &migration();
    s.database = &database();
    // When parseLocale yields nothing, the first system locale is used, so
    // systemPreferredLocales() has to return at least one entry.
    s.loadMessages = [](const std::optional<QString>& stored) {
        const std::optional<l10n::Locale> parsed = l10n::parseLocale(stored);
        l10n::loadLocalizedMessages(parsed ? *parsed : l10n::systemPreferredLocales().first());
    };
    s.window = defaultWindow;
    return s;
}

const platform::PackageInfo& GlobalState::packageInfo() const
{
    if (!packageInfo_)
        throw std::logic_error("package information read before start-up");
    return *packageInfo_;
}

QString versionText()
{
    try {
        return QStringLiteral("V") + globalState().packageInfo().version;
    } catch (const std::logic_error&) {
        // packageInfo() throws until start-up has set it; catching that lets callers ask for the
        // text at any time.
        return QStringLiteral("V");
    }
}

// initGlobalState calls this early, so a second initGlobalState fails here, before it reads the
// preferences or replaces the container.
void GlobalState::setPackageInfo(platform::PackageInfo info)
{
    if (packageInfo_)
        throw std::logic_error("package information is assigned once");
    packageInfo_ = std::move(info);
}

QCoro::Task<std::shared_ptr<rx::Container>> GlobalState::initApp(int osMajorVersion)
{
    auto task = initApp(osMajorVersion, defaultStartupServices());
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<rx::Container>> GlobalState::initApp(int osMajorVersion, StartupServices services)
{
    if (buildText_)
        throw std::logic_error("Field 'buildText' has already been initialized.");
    // Set before the first co_await, so a second call made while this one is suspended already
    // meets the check above.
    buildText_ = QString();
    isPreRelease = false;
    auto colors = initDynamicColor();
    co_await std::move(colors);
    auto init = initGlobalState(osMajorVersion, std::move(services));
    co_return co_await std::move(init);
}

QCoro::Task<> GlobalState::initDynamicColor()
{
    try {
        if (!platform::hasDynamicCorePalette())
            corePalette.reset();
        const std::optional<QColor> accent = platform::dynamicAccentColor();
        accentColor = accent ? *accent : QColor::fromRgba(0xFF1976D2);
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("dynamic colour: %1").arg(QString::fromUtf8(e.what())), base::LogLevel::warning);
    }
    // With no co_await in the body, this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<std::shared_ptr<rx::Container>> GlobalState::initGlobalState(int osMajorVersion)
{
    auto task = initGlobalState(osMajorVersion, defaultStartupServices());
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<rx::Container>> GlobalState::initGlobalState(int osMajorVersion, StartupServices services)
{
    // 1-2: the initial in-memory state and its seeds.
    const core::AppState appState = core::initialAppState(osMajorVersion, services.platformBrightness());
    std::vector<rx::Override> overrides = buildAppStateOverrides(appState);

    // 3
    setPackageInfo(services.readPackageInfo());

    // 4-5: the stored configuration, converted when it is old.
    auto readMap = services.preferences->getConfigMap();
    std::optional<base::Json> configMap = co_await std::move(readMap);
    AppDatabase* db = services.database;
    Preferences* prefs = services.preferences;
    // Captures the two pointers by value, as the lambda is moved into the migration and should not
    // refer to this function's locals.
    MigrationSync sync = [db, prefs](core::MigrationData data) { return syncMigrationData(*db, *prefs, std::move(data)); };
    auto migrate = services.migration->migrateConfig(std::move(configMap), std::move(sync));
    const core::Config config = co_await std::move(migrate);

    // 6
    for (auto& o : buildConfigOverrides(config))
        overrides.push_back(std::move(o));
    overrides.push_back(rx::seed(appDatabaseProvider, db));
    // Built only now because its seeds include the migrated configuration; log records passed to
    // appendLog before this point are dropped.
    container = std::make_shared<rx::Container>(std::move(overrides));

    // 7-8: an unreadable row fails here, before anything is written back.
    auto readProfiles = db->profilesDao().orderedProfiles();
    Profiles profiles = co_await std::move(readProfiles);
    // Gets a copy, since the list is moved into the write below. That write is started without
    // being awaited here, and an empty list starts none.
    container->notifier(profilesProvider).setState(profiles);
    if (!profiles.empty())
        startWrite(*db, Tables::profiles, db->profilesDao().replaceAllProfiles(std::move(profiles)),
                   QStringLiteral("write back profiles"));

    // 9
    services.loadMessages(config.appSettingProps.locale);

    // 10
    if (services.window) {
        auto init = services.window->initWindow(osMajorVersion, config.windowProps);
        co_await std::move(init);
    }
    std::shared_ptr<rx::Container> result = container;  // a copy: the member stays set
    co_return result;
}

GlobalState& globalState()
{
    // Constructed on the first call; C++ guarantees that concurrent first calls construct it once.
    static GlobalState state;
    return state;
}

void appendLog(core::Log log)
{
    if (const auto& c = globalState().container)
        appendLog(*c, std::move(log));
}

}  // namespace corvanta::storage
