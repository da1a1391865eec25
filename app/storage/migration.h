#pragma once
// Converts data stored in the older layout (profiles, scripts and rules inside
// the configuration map with text ids, some settings under older keys, the
// core patch under "clash_config") into the current configuration, database
// rows, script files and copied profile files, then records layout 1.
//
//   core::Config config = co_await migration().migrateConfig(map, sync);

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "core/config.h"
#include "core/migration_data.h"

namespace corvanta::storage {

class AppDatabase;
class Preferences;

inline const char* const damagedDataText = "Local data is damaged. A reset is required to fix this issue.";

// Writes the converted data and returns the configuration read from it.
using MigrationSync = std::function<QCoro::Task<core::Config>(core::MigrationData)>;

class Migration {
public:
    static constexpr std::int64_t currentVersion = 1;

    explicit Migration(Preferences& preferences) : preferences_(preferences) {}

    // The configuration the application starts with. Throws the damaged-data
    // text when a layout-1 configuration cannot be read and does not look
    // like layout 0; conversion and sync errors propagate.
    QCoro::Task<core::Config> migrateConfig(std::optional<base::Json> configMap, MigrationSync sync);

    std::int64_t oldVersion = 0;

private:
    Preferences& preferences_;
};

// The process-wide migration over preferences().
Migration& migration();

// Runs buildMigrationData in a background worker with the home directory as
// both bases.
QCoro::Task<core::MigrationData> convertOldLayout(base::Json configMap);

// The conversion itself; runs in the worker. Values of the wrong type, record
// errors and file errors throw.
core::MigrationData buildMigrationData(base::Json map, const QString& oldBase, const QString& newBase);

// Copies oldFile onto newPath (folders created); nothing when oldFile is missing.
void copyProfileFile(const QString& oldFile, const QString& newPath);

// The start-up's sync callback: reads the configuration, then restores the
// rows and saves the configuration together.
QCoro::Task<core::Config> syncMigrationData(AppDatabase& db, Preferences& preferences, core::MigrationData data);

}  // namespace corvanta::storage
