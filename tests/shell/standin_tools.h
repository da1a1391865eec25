#pragma once
// The stand-in macOS tools for end-to-end tests: a fresh state file and
// invocation log per fixture, named to the tools through the environment
// the children inherit.
//
//   StandinTools tools;
//   tools.writeState({{"services", {StandinTools::service("Wi-Fi", "en0")}}});
//   plugins::SystemProxy proxy(tools.runner, tools.paths(), lines);
//   EXPECT_EQ(tools.invocations("networksetup")[0], QStringList{"-listallnetworkservices"});

#include <vector>

#include <QStringList>
#include <QTemporaryDir>

#include "base/json.h"
#include "platform/command_runner.h"
#include "platform/tool_paths.h"

namespace corvanta::test {

// The tools' places on a real Mac, for tests whose runner is a fake.
inline const platform::ToolPaths macosPaths{};

class StandinTools {
public:
    StandinTools();
    ~StandinTools();
    StandinTools(const StandinTools&) = delete;
    StandinTools& operator=(const StandinTools&) = delete;

    // The stand-ins' directory in the build tree, as ToolPaths.
    static platform::ToolPaths paths();
    // A service entry of the state file.
    static base::Json service(const std::string& name, const std::string& device, base::Json extra = base::Json::object());

    void writeState(const base::Json& state);
    base::Json state() const;
    base::Json serviceState(const std::string& name) const;
    // The argument lists the tool was started with, in order.
    std::vector<QStringList> invocations(const QString& tool) const;
    void clearInvocations();

    QString directory() const { return dir_.path(); }

    platform::ProcessCommandRunner runner;

private:
    QTemporaryDir dir_;
    QString statePath_;
    QString logPath_;
};

}  // namespace corvanta::test
