// osascript and stat: the administrator prompt that lets the core run as root,
// and the check of its owner and mode. The privileged chown and chmod are
// simulated on the state file; the file on disk is never changed.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "script_parsing.h"
#include "tools.h"

namespace corvanta::standins {

namespace {
// The canonical path of an existing file; empty when there is none.
std::string canonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath resolves symbolic links and relative parts, so a mark set through a link and a
    // later stat of its target meet under one key in state.files.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Declared ahead because changedMode hands each clause to it, while its body follows below.
std::optional<unsigned> symbolicMode(unsigned mode, std::string_view modeText);

// An octal mode, or comma-separated clauses of [ugoa]* [+-=] [rwxst]*.
std::optional<unsigned> changedMode(unsigned mode, std::string_view modeText)
{
    // At most four octal digits reach stoul, so it can neither throw nor give more than 07777. An
    // octal mode replaces the old one whole. Empty text falls through to the loop, where the
    // clause parser refuses it.
    if (!modeText.empty() && modeText.size() <= 4 && modeText.find_first_not_of("01234567") == std::string_view::npos)
        return static_cast<unsigned>(std::stoul(std::string(modeText), nullptr, 8));
    // Clauses apply left to right, each to the result of the one before. From 0644, "u=rwxs,go=rx"
    // gives 04744 after the first clause and 04755 after the second. A bad clause rejects the
    // whole text, and so does a trailing comma, which leaves an empty clause.
    while (true) {
        const auto comma = modeText.find(',');
        const auto next = symbolicMode(mode, modeText.substr(0, comma));
        if (!next)
            return std::nullopt;
        mode = *next;
        if (comma == std::string_view::npos)
            return mode;
        modeText.remove_prefix(comma + 1);
    }
}

// Applies one clause in three steps: the letters before the operator build the mask who, the
// letters after it build bits for all classes at once, and the mask then cuts bits down to the
// chosen classes. For "u+s", 06000 & 04700 leaves 04000, so 0755 becomes 04755.
std::optional<unsigned> symbolicMode(unsigned mode, std::string_view clause)
{
    std::size_t i = 0;
    unsigned who = 0;
    // Each class mask holds its rwx triple and the special bit that belongs to it: set-user-id for
    // u, set-group-id for g, sticky for o. Thus "u+t" changes nothing, as 01000 lies outside
    // 04700.
    for (; i < clause.size() && std::string_view("ugoa").find(clause[i]) != std::string_view::npos; ++i)
        who |= clause[i] == 'u' ? 04700u : clause[i] == 'g' ? 02070u : clause[i] == 'o' ? 01007u : 07777u;
    // A clause without a class letter, such as "+x", applies to every class; the umask is not
    // consulted.
    if (who == 0)
        who = 07777u;
    // The length test must come first, since a clause made only of class letters, or an empty one,
    // leaves i at its end.
    if (i >= clause.size() || std::string_view("+-=").find(clause[i]) == std::string_view::npos)
        return std::nullopt;
    const char op = clause[i++];
    unsigned bits = 0;
    for (; i < clause.size(); ++i) {
        switch (clause[i]) {
        case 'r': bits |= 0444; break;
        case 'w': bits |= 0222; break;
        case 'x': bits |= 0111; break;
        case 's': bits |= 06000; break;
        case 't': bits |= 01000; break;
        default: return std::nullopt;
        }
    }
    bits &= who;
    // "=" first clears all bits of the chosen classes, special bit included, then sets the new
    // ones; the other classes keep theirs.
    return op == '+' ? (mode | bits) : op == '-' ? (mode & ~bits) : ((mode & ~who) | bits);
}

// Records the new owner and group as marks in the state. A file that cannot be resolved sets
// status 1 but does not stop the loop, so the files before and after it are still marked.
int simulatedChown(ToolState& state, const Args& words, ToolRun& run, std::string& err)
{
    // Options are refused rather than ignored: a first argument starting with "-" is never taken
    // for an owner.
    if (words.size() < 3 || words[1].starts_with('-')) {
        err += "usage: chown [-fhnvx] [-R [-H | -L | -P]] owner[:group] file ...\n";
        return 1;
    }
    const auto colon = words[1].find(':');
    // Without a colon, substr runs to the end and the whole word is the owner. "root:wheel" sets
    // both, "root" leaves the group mark alone and ":wheel" leaves the owner mark alone.
    const std::string owner = words[1].substr(0, colon);
    int status = 0;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string path = canonicalPath(words[i]);
        if (path.empty()) {
            err += "chown: " + words[i] + ": No such file or directory\n";
            status = 1;
            continue;
        }
        FileMark& mark = state.files[path];
        if (!owner.empty())
            mark.owner = owner;
        if (colon != std::string::npos)
            mark.group = words[1].substr(colon + 1);
        // main writes the state file back when this is set, whatever the exit status, so marks
        // made before a failure persist.
        run.changed = true;
    }
    return status;
}

int simulatedChmod(ToolState& state, const Args& words, ToolRun& run, std::string& err)
{
    if (words.size() < 3) {
        err += "usage: chmod [-fhv] [-R [-H | -L | -P]] mode file ...\n";
        return 1;
    }
    // Whether a mode parses does not depend on the starting mode, so this trial run with 0 settles
    // it before any file is marked and makes the dereference in the loop below valid.
    if (!changedMode(0, words[1])) {
        err += "chmod: Invalid file mode: " + words[1] + "\n";
        return 1;
    }
    int status = 0;
    for (std::size_t i = 2; i < words.size(); ++i) {
        struct stat info {};
        const std::string path = canonicalPath(words[i]);
        if (path.empty() || ::stat(path.c_str(), &info) != 0) {
            err += "chmod: " + words[i] + ": No such file or directory\n";
            status = 1;
            continue;
        }
        FileMark& mark = state.files[path];
        // The first chmod of a file starts from its permission bits on disk, later ones from the
        // recorded mode, so relative changes such as "u+s" and then "g-w" add up.
        mark.mode = *changedMode(mark.mode.value_or(info.st_mode & 07777u), words[1]);
        run.changed = true;
    }
    return status;
}

// Runs one command of the shell text; returns its exit status.
int simulatedCommand(ToolState& state, const Args& words, ToolRun& run, std::string& err)
{
    // words[0] exists because the splitter drops commands without words.
    if (words[0] == "chown")
        return simulatedChown(state, words, run, err);
    if (words[0] == "chmod")
        return simulatedChmod(state, words, run, err);
    err += "sh: " + words[0] + ": command not found\n";
    // 127 is the status a shell gives for a command it cannot find.
    return 127;
}

std::size_t codePoints(const std::string& text)
{
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts as
    // one character.
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string withoutFinalNewline(std::string text)
{
    // Removes every trailing newline, so the status in parentheses follows the last error text on
    // the same line.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
}  // namespace

// The error texts carry the script's character range, as osascript prints it.
int osascriptTool(ToolState& state, const Args& args, ToolRun& run)
{
    if (args.size() != 2 || args[0] != "-e") {
        run.err += "usage: osascript [-l language] [-e script] [-i] [-s {ehso}] [programfile] [argument ...]\n";
        return usageError;
    }
    const std::string where = "0:" + std::to_string(codePoints(args[1])) + ": ";
    std::string command;
    try {
        // The script is parsed before the refusal is looked at, so a malformed script gives a
        // syntax error even when authorization is set to be refused. The shell text is split only
        // after authorization, as its errors belong to running the script.
        command = privilegedShellCommand(args[1]);
    } catch (const ScriptError& e) {
        run.err += where + "syntax error: " + e.what() + " (-2740)\n";
        return toolError;
    }
    if (state.refuseAuthorization) {
        run.err += where + "execution error: User canceled. (-128)\n";
        return toolError;
    }
    std::vector<Args> commands;
    try {
        commands = splitShellCommands(command);
    } catch (const ScriptError& e) {
        run.err += where + "execution error: sh: " + e.what() + " (2)\n";
        return toolError;
    }
    // As in sh, the last command's status is the script's.
    int status = 0;
    // Collects the errors of all commands, but they are shown only if the last one fails. With a
    // failing chown followed by a chmod that works, the result is 0 and the chown text is dropped.
    std::string shellErrors;
    for (const Args& words : commands)
        status = simulatedCommand(state, words, run, shellErrors);
    if (status != 0) {
        run.err += where + "execution error: " + withoutFinalNewline(shellErrors) + " (" + std::to_string(status) + ")\n";
        return toolError;
    }
    return 0;
}

namespace {
std::string userName(uid_t uid)
{
    // The entry lives in storage that later lookups may overwrite, so the name is copied out at
    // once. An id without an entry is shown as its number.
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string groupName(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

char typeLetter(mode_t type)
{
    switch (type & S_IFMT) {
    case S_IFDIR: return 'd';
    case S_IFLNK: return 'l';
    case S_IFCHR: return 'c';
    case S_IFBLK: return 'b';
    case S_IFIFO: return 'p';
    case S_IFSOCK: return 's';
    default: return '-';
    }
}

// The "-rwsr-xr-x" form, set-id and sticky bits folded into the x places.
std::string modeText(mode_t type, unsigned mode)
{
    // Position 0 is the type letter, so the nine permission letters sit at 1 to 9 and the x places
    // are 3, 6 and 9. The type comes from the file on disk, while the permission bits may come
    // from a mark.
    std::string text(1, typeLetter(type));
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        text += (mode & (0400u >> i)) ? letters[i] : '-';
    // Must run after the letters are filled in, since it reads whether x is there: 04755 gives
    // "-rwsr-xr-x", while 04644 gives "-rwSr--r--".
    const auto fold = [&](std::size_t at, unsigned bit, char withX, char withoutX) {
        if (mode & bit)
            text[at] = text[at] == 'x' ? withX : withoutX;
    };
    fold(3, 04000, 's', 'S');
    fold(6, 02000, 's', 'S');
    fold(9, 01000, 't', 'T');
    return text;
}

struct StatFields {
    std::string owner;
    std::string group;
    std::string mode;
};

// Expands %Su, %Sg, %Sp and %%; nullopt for any other directive.
std::optional<std::string> formatted(std::string_view format, const StatFields& fields)
{
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // For a "%" at the very end, i + 1 equals the size, which substr allows; the empty
        // directive matches nothing and the format is refused.
        const std::string_view directive = format.substr(i + 1, 2);
        if (directive.starts_with('%')) {
            out += '%';
            // Skips only what follows the "%"; the loop's own increment steps over the "%" itself.
            i += 1;
        } else if (directive == "Su" || directive == "Sg" || directive == "Sp") {
            out += directive == "Su" ? fields.owner : directive == "Sg" ? fields.group : fields.mode;
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}
}  // namespace

// Symbolic links are followed, as chown and chmod follow them.
int statTool(ToolState& state, const Args& args, ToolRun& run)
{
    // The format is tried with empty fields first. Success depends on the format alone, so the
    // dereference for each file below cannot meet nullopt.
    if (args.size() < 3 || args[0] != "-f" || !formatted(args[1], {})) {
        run.err += "usage: stat [-FLnq] [-f format | -l | -r | -s | -x] [-t timefmt] [file ...]\n";
        return usageError;
    }
    int status = 0;
    for (std::size_t i = 2; i < args.size(); ++i) {
        struct stat info {};
        if (::stat(args[i].c_str(), &info) != 0) {
            run.err += "stat: " + args[i] + ": stat: " + std::strerror(errno) + "\n";
            status = toolError;
            continue;
        }
        // Looked up by canonical path, the key under which chown and chmod store their marks.
        const auto mark = state.files.find(canonicalPath(args[i]));
        const FileMark none;
        const FileMark& m = mark == state.files.end() ? none : mark->second;
        // Marks win field by field: a file that was only chowned shows the recorded owner beside
        // its mode from disk.
        const StatFields fields{m.owner.value_or(userName(info.st_uid)), m.group.value_or(groupName(info.st_gid)),
                                modeText(info.st_mode, m.mode.value_or(info.st_mode & 07777u))};
        run.out += *formatted(args[1], fields) + "\n";
    }
    return status;
}

}  // namespace corvanta::standins
