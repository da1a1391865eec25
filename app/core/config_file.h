#pragma once
// The core configuration file: the final configuration as YAML, scrambled,
// written to <home>/config.yaml for the core to load.
//
//   writeConfigFile(coreConfigFilePath(), config);   // on a worker

#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"

namespace corvanta::core {

// <home>/config.yaml
QString coreConfigFilePath();

// The scrambled form of text (config_scramble.h); empty stays empty. Unlike
// scrambleConfigText, a failure throws ConfigError: the core would load an
// unscrambled file as garbage.
std::string scrambleConfigFileText(std::string_view text);

// Replaces path's content with bytes at once (a reader sees the old or the
// new file, never a part), owner-only, creating missing parent folders
// owner-only. Throws ConfigError naming the file, never its content.
void writePrivateFile(const QString& path, const QByteArray& bytes);

// The YAML form of config (block style, keys in order, ending with a line
// break), scrambled and written to path as writePrivateFile does, a piece
// at a time: for a worker. Throws ConfigError when it cannot be encoded or
// written; the old file stays then.
void writeConfigFile(const QString& path, const base::Json& config);

}  // namespace corvanta::core
