#include "standin_tools.h"

#include <sys/file.h>

#include <cerrno>

#include <QFile>
#include <gtest/gtest.h>

namespace corvanta::test {

using base::Json;

StandinTools::StandinTools()
{
    statePath_ = dir_.filePath(QStringLiteral("state.json"));
    logPath_ = dir_.filePath(QStringLiteral("invocations.jsonl"));
    // These variables belong to the whole process, so two fixtures alive at once would share the
    // later one's files.
    qputenv("CORVANTA_TOOLS_STATE", statePath_.toUtf8());
    qputenv("CORVANTA_TOOLS_LOG", logPath_.toUtf8());
}

StandinTools::~StandinTools()
{
    qunsetenv("CORVANTA_TOOLS_STATE");
    qunsetenv("CORVANTA_TOOLS_LOG");
}

platform::ToolPaths StandinTools::paths()
{
    return platform::ToolPaths::inDirectory(QStringLiteral(CORVANTA_TEST_TOOLS_DIR));
}

Json StandinTools::service(const std::string& name, const std::string& device, Json extra)
{
    Json entry = {{"name", name}, {"device", device}};
    // Extra keys are merged last, so an extra "name" or "device" replaces the one passed as an
    // argument.
    for (auto& [key, value] : extra.items())
        entry[key] = value;
    return entry;
}

void StandinTools::writeState(const Json& state)
{
    QFile file(statePath_);
    // ReadWrite opens without truncating, whereas WriteOnly alone would empty the file before the
    // lock is held.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Truncated only once the tools' lock is ours.
    while (::flock(file.handle(), LOCK_EX) != 0 && errno == EINTR) {
    }
    file.resize(0);
    file.write(QByteArray::fromStdString(state.dump(2)));
    // QFile buffers its writes, so the bytes must be pushed out before the lock is released.
    file.flush();
    ::flock(file.handle(), LOCK_UN);
}

Json StandinTools::state() const
{
    QFile file(statePath_);
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    // The tools rewrite the file in place under an exclusive lock; reading
    // under a shared one never sees half a file.
    while (::flock(file.handle(), LOCK_SH) != 0 && errno == EINTR) {
    }
    const QByteArray text = file.readAll();
    ::flock(file.handle(), LOCK_UN);
    return base::parseJson(text.toStdString());
}

Json StandinTools::serviceState(const std::string& name) const
{
    for (const Json& s : state().value("services", Json::array())) {
        if (s.value("name", std::string()) == name)
            return s;
    }
    ADD_FAILURE() << "no service " << name << " in the state file";
    return Json::object();
}

std::vector<QStringList> StandinTools::invocations(const QString& tool) const
{
    std::vector<QStringList> calls;
    QFile file(logPath_);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // The log holds one JSON object per line, and the newline at its end leaves an empty last
        // piece.
        if (line.isEmpty())
            continue;
        const Json entry = base::parseJson(line.toStdString());
        if (entry.at("tool").get<QString>() != tool)
            continue;
        QStringList arguments;
        for (const Json& a : entry.at("arguments"))
            arguments.push_back(a.get<QString>());
        calls.push_back(arguments);
    }
    return calls;
}

void StandinTools::clearInvocations()
{
    QFile::remove(logPath_);
}

}  // namespace corvanta::test
