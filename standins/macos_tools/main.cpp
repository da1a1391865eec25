// The macOS command-line tools the app runs, for machines without them. One
// program, installed under each tool's name; argv[0] picks the tool. The
// simulated settings live in the JSON file named by CORVANTA_TOOLS_STATE;
// CORVANTA_TOOLS_LOG, when set, gets one JSON line per invocation.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tools.h"

namespace {
using namespace corvanta::standins;

constexpr int internalError = 70;

using Tool = int (*)(ToolState&, const Args&, ToolRun&);

const std::map<std::string, Tool> tools = {
    {"networksetup", networksetupTool}, {"route", routeTool}, {"scutil", scutilTool},
    {"osascript", osascriptTool},       {"stat", statTool},
};

std::string baseName(const char* path)
{
    const std::string text = path ? path : "";
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// One write per line, so lines of tools started together never interleave.
void appendLog(const std::string& tool, const Args& args)
{
    const char* path = std::getenv("CORVANTA_TOOLS_LOG");
    if (!path || !*path)
        return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = corvanta::base::dumpJson({{"tool", tool}, {"arguments", args}}) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

int runTool(const std::string& name, const Args& args)
{
    const char* statePath = std::getenv("CORVANTA_TOOLS_STATE");
    if (!statePath || !*statePath) {
        appendLog(name, args);
        std::fprintf(stderr, "macos-tools: CORVANTA_TOOLS_STATE is not set\n");
        return internalError;
    }
    auto file = std::make_unique<LockedStateFile>(statePath);
    appendLog(name, args);
    const auto tool = tools.find(name);
    if (tool == tools.end()) {
        std::fprintf(stderr, "macos-tools: no tool is called %s\n", name.c_str());
        return usageError;
    }
    bool isNew = false;
    ToolState state = file->load(isNew);
    if (const auto delay = state.delays.find(args.empty() ? std::string() : args.front());
        delay != state.delays.end() && delay->second > 0) {
        // Unlocked while it waits: the other tools go on meanwhile.
        file.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay->second));
        file = std::make_unique<LockedStateFile>(statePath);
        state = file->load(isNew);
    }
    ToolRun run;
    const int code = tool->second(state, args, run);
    if (run.changed || isNew)
        file->save(state);
    std::fwrite(run.out.data(), 1, run.out.size(), stdout);
    std::fwrite(run.err.data(), 1, run.err.size(), stderr);
    return code;
}
}  // namespace

int main(int argc, char** argv)
{
    try {
        return runTool(baseName(argv[0]), Args(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "macos-tools: %s\n", e.what());
        return internalError;
    }
}
