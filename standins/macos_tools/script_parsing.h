#pragma once
// Reading the one AppleScript form the stand-in osascript runs,
//   do shell script "<text>" with administrator privileges
// and the shell command text inside it, as /bin/sh would split it.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::standins {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shell command of the script, its string literal decoded (\" \\ \n \r \t).
std::string privilegedShellCommand(std::string_view script);

// Splits text into commands (at unquoted ";" and newlines) and each into its
// words, with quotes and backslashes removed as the shell does. Anything the
// shell would expand or redirect, left unquoted, is refused: a path that
// reaches here unquoted would not reach chown intact either.
std::vector<std::vector<std::string>> splitShellCommands(std::string_view text);

}  // namespace corvanta::standins
