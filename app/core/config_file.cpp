#include "core/config_file.h"

#include <memory>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "base/worker.h"
#include "base/yaml.h"
#include "core/config_scramble.h"
#include "core/core_json.h"
#include "core/setup_errors.h"
#include "platform/app_paths.h"

namespace corvanta::core {

QString coreConfigFilePath()
{
    return QDir(platform::appHomeDirectory()).filePath(QStringLiteral("config.yaml"));
}

namespace {

// The emitter's reading of lists held as text (core_json.h).
base::YamlEmitOptions configEmitOptions()
{
    base::YamlEmitOptions options;
    options.heldSequence = [](const base::Json& held, const std::function<void(const base::Json&)>& item) {
        forEachHeldItem(held, item);
    };
    return options;
}

// write(file) fills the file; replaced at once on commit, owner-only.
void writePrivateFileWith(const QString& path, const std::function<bool(QSaveFile&)>& write)
{
    const QString name = QFileInfo(path).fileName();
    try {
        platform::ensurePrivateDirectory(QFileInfo(path).absolutePath());
    } catch (const std::runtime_error&) {
        throw ConfigError(QStringLiteral("Cannot create the folder of ") + name);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ConfigError(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + file.errorString());
    // Before the first byte, so the content is never readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ConfigError(QStringLiteral("Cannot restrict ") + name);
    if (!write(file) || !file.commit())
        throw ConfigError(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + file.errorString());
}

bool writeAll(QSaveFile& file, std::string_view bytes)
{
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

}  // namespace

std::string scrambleConfigFileText(std::string_view text)
{
    if (text.empty())
        return {};
    try {
        return detail::encodeBase64(text, scrambleAlphabet);
    } catch (const std::exception& e) {
        throw ConfigError(QStringLiteral("Cannot scramble the configuration: ") + QString::fromUtf8(e.what()));
    }
}

void writeConfigFile(const QString& path, const base::Json& config)
{
    // The YAML is scrambled and written a piece at a time: neither it nor
    // its scrambled form is ever held whole. Base64 turns every three bytes
    // into four on their own, so pieces of whole groups join.
    std::string carry;  // at most two bytes that wait for the next piece
    char last = 0;
    bool written = true;
    const auto write = [&](QSaveFile& file) {
        const auto put = [&](std::string_view bytes) {
            if (written && !bytes.empty())
                written = writeAll(file, scrambleConfigFileText(bytes));
        };
        base::YamlEmitOptions options = configEmitOptions();
        options.sink = [&](std::string_view piece) {
            if (piece.empty())
                return;
            last = piece.back();
            std::size_t from = 0;
            if (!carry.empty()) {
                from = std::min<std::size_t>(3 - carry.size(), piece.size());
                carry.append(piece.substr(0, from));
                if (carry.size() < 3)
                    return;
                put(carry);
                carry.clear();
            }
            const std::size_t whole = (piece.size() - from) / 3 * 3;
            put(piece.substr(from, whole));
            carry.assign(piece.substr(from + whole));
        };
        try {
            base::emitYaml(config, options);
        } catch (const std::invalid_argument& e) {
            throw ConfigError(QStringLiteral("Cannot encode the configuration: ") + QString::fromUtf8(e.what()));
        }
        if (last != 0 && last != '\n')
            carry += '\n';
        if (carry.size() == 3) {
            put(carry);
            carry.clear();
        }
        put(carry);
        return written;
    };
    writePrivateFileWith(path, write);
}

void writePrivateFile(const QString& path, const QByteArray& bytes)
{
    writePrivateFileWith(path, [&bytes](QSaveFile& file) {
        return file.write(bytes) == bytes.size();
    });
}

}  // namespace corvanta::core
