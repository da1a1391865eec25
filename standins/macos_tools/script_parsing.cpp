/*
 * Turns the text given to osascript into lists of words in two separate stages. The first checks
 * the fixed AppleScript frame and decodes the string literal in it; the second splits the decoded
 * text by shell quoting rules in a single pass. Escapes are therefore undone twice, once per
 * language, and the stages must run in that order. Both throw ScriptError on input they do not
 * support, and a command list that is returned holds no command without words.
 */
#include "script_parsing.h"

namespace corvanta::standins {

namespace {
constexpr std::string_view scriptPrefix = "do shell script \"";
constexpr std::string_view scriptSuffix = " with administrator privileges";
// Refused only outside quotes, and wherever they stand in a word. "&" and "|" are among them, so
// commands can be joined by ";" or a newline but not by "&&".
constexpr std::string_view unquotedSpecials = "$`|&<>()*?[]{}~#!";

// Returns a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

char appleScriptEscape(char c)
{
    switch (c) {
    case '"':
    case '\\':
        return c;
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        // An unknown escape is an error, not passed through, so a mistake in the caller's quoting
        // shows up.
        throw ScriptError(std::string("unknown escape \\") + c + " in string");
    }
}

// Splits shell text; pos walks the text, word collects the current word.
class ShellSplitter {
public:
    // Keeps only a view, so the text must stay alive until split returns. The position and the
    // collected commands are never reset, so one object serves one split.
    explicit ShellSplitter(std::string_view text) : text_(text) {}

    std::vector<std::vector<std::string>> split()
    {
        while (pos_ < text_.size()) {
            // The position moves past the character before the dispatch, so the quote and escape
            // helpers start at the one after it.
            const char c = text_[pos_++];
            if (c == ' ' || c == '\t') {
                endWord();
            } else if (c == ';' || c == '\n') {
                endCommand();
            } else if (c == '\'') {
                singleQuoted();
            } else if (c == '"') {
                doubleQuoted();
            } else if (c == '\\') {
                escaped();
            } else if (unquotedSpecials.find(c) != std::string_view::npos) {
                throw ScriptError(std::string("unsupported shell syntax near ") + c);
            } else {
                append(c);
            }
        }
        // The last command usually has no separator after it and would be lost without this.
        endCommand();
        return commands_;
    }

private:
    void append(char c)
    {
        word_ += c;
        inWord_ = true;
    }

    void endWord()
    {
        // Tests the flag, not the text, so that '' yields an empty word while a run of spaces
        // yields none.
        if (inWord_)
            command_.push_back(std::move(word_));
        word_.clear();
        inWord_ = false;
    }

    void endCommand()
    {
        endWord();
        // Drops empty commands, such as those between ";;" or after a final ";", so the runner can
        // rely on a first word.
        if (!command_.empty())
            commands_.push_back(std::move(command_));
        command_.clear();
    }

    void singleQuoted()
    {
        const auto end = text_.find('\'', pos_);
        if (end == std::string_view::npos)
            throw ScriptError("unexpected EOF while looking for matching `''");
        // Everything up to the next quote is literal, backslashes included. It is added to the
        // current word, so a'b c'd becomes the one word "ab cd".
        word_.append(text_.substr(pos_, end - pos_));
        inWord_ = true;
        pos_ = end + 1;
    }

    // Inside double quotes a backslash escapes only $ ` " \ and a newline.
    void doubleQuoted()
    {
        // Set at once so that "" counts as a word even if no character follows.
        inWord_ = true;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return;
            if (c == '$' || c == '`')
                throw ScriptError(std::string("unsupported expansion ") + c + " in double quotes");
            // Before any other character the backslash itself is kept, so "\d" stays two
            // characters. An escaped newline disappears entirely.
            if (c == '\\' && pos_ < text_.size() && std::string_view("$`\"\\\n").find(text_[pos_]) != std::string_view::npos) {
                const char next = text_[pos_++];
                if (next != '\n')
                    word_ += next;
            } else {
                word_ += c;
            }
        }
        throw ScriptError("unexpected EOF while looking for matching `\"'");
    }

    void escaped()
    {
        if (pos_ >= text_.size())
            throw ScriptError("unexpected EOF after \\");
        const char next = text_[pos_++];
        // A continuation adds nothing and does not start a word, so one between two spaces yields
        // no empty argument.
        if (next != '\n')  // a line continuation
            append(next);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string word_;
    bool inWord_ = false;
    std::vector<std::string> command_;
    std::vector<std::vector<std::string>> commands_;
};
}  // namespace

// Matches the prefix, decodes up to the first unescaped quote, then requires the suffix. The
// command is returned only once the suffix has matched, so a script without the administrator
// clause never yields one.
std::string privilegedShellCommand(std::string_view script)
{
    const std::string_view text = trimmed(script);
    if (!text.starts_with(scriptPrefix))
        throw ScriptError("only \"do shell script ... with administrator privileges\" is supported");
    std::string command;
    std::size_t i = scriptPrefix.size();
    for (;; ++i) {
        if (i >= text.size())
            throw ScriptError("unterminated string");
        if (text[i] == '"')
            break;
        if (text[i] == '\\') {
            // Steps onto the escaped character, so an escaped quote is decoded here and never seen
            // as the end of the literal.
            if (++i >= text.size())
                throw ScriptError("unterminated string");
            command += appleScriptEscape(text[i]);
        } else {
            command += text[i];
        }
    }
    // Compared exactly, with one space after the closing quote; only whitespace around the whole
    // script is forgiven. i is at a quote inside the text, so i + 1 is at most its size.
    if (text.substr(i + 1) != scriptSuffix)
        throw ScriptError("only \"do shell script ... with administrator privileges\" is supported");
    return command;
}

std::vector<std::vector<std::string>> splitShellCommands(std::string_view text)
{
    return ShellSplitter(text).split();
}

}  // namespace corvanta::standins
