#include "core/config_file.h"

#include <memory>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "base/worker.h"
#include "base/yaml.h"
#include "core/config_scramble.h"
#include "core/setup_errors.h"
#include "platform/app_paths.h"

namespace corvanta::core {

QString coreConfigFilePath()
{
    return QDir(platform::appHomeDirectory()).filePath(QStringLiteral("config.yaml"));
}

QCoro::Task<std::string> encodeConfigInBackground(base::Json config)
{
    // Shared: runOnWorker copies its function on the calling thread, and a
    // copy of a large configuration would stall the event loop. The tree is
    // also freed on the worker.
    auto shared = std::make_shared<base::Json>(std::move(config));
    auto encode = base::runOnWorker([shared]() -> std::string {
        const base::Json tree = std::move(*shared);
        try {
            std::string text = base::emitYaml(tree);
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            return text;
        } catch (const std::invalid_argument& e) {
            throw ConfigError(QStringLiteral("Cannot encode the configuration: ") + QString::fromUtf8(e.what()));
        }
    });
    std::string text = co_await std::move(encode);
    co_return text;
}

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

void writePrivateFile(const QString& path, const QByteArray& bytes)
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
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ConfigError(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + file.errorString());
}

void writeConfigText(const QString& path, std::string_view text)
{
    // No copy: the bytes are written before text can go away.
    writePrivateFile(path, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace corvanta::core
