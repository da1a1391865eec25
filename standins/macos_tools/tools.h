#pragma once
// The five stand-in tools. Each takes its arguments (without the program
// name), works on the shared state and returns its exit code; what it prints
// goes into the ToolRun.

#include <string>
#include <vector>

#include "tool_state.h"

namespace corvanta::standins {

using Args = std::vector<std::string>;

struct ToolRun {
    std::string out;
    std::string err;
    bool changed = false;  // the state must be written back
};

// Exit codes of the stand-ins: a tool's own error, and a call it cannot parse.
inline constexpr int toolError = 1;
inline constexpr int usageError = 64;

int networksetupTool(ToolState& state, const Args& args, ToolRun& run);
int routeTool(ToolState& state, const Args& args, ToolRun& run);
int scutilTool(ToolState& state, const Args& args, ToolRun& run);
int osascriptTool(ToolState& state, const Args& args, ToolRun& run);
int statTool(ToolState& state, const Args& args, ToolRun& run);

}  // namespace corvanta::standins
