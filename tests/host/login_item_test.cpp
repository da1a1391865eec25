// Exec quoting of the autostart entry, read back by the Desktop Entry rules.

#include <gtest/gtest.h>

#include "host/login_item.h"

using namespace corvanta::host;

// Checks that a program path survives being written as an Exec value and read back, and that what
// cannot be written is refused. The round trip goes through execLine and desktopEntryText, then
// readDesktopEntry and splitExec, and must end with one argument equal to the path.
TEST(ExecQuoting, EveryPathReadsBackToItself)
{
    // Two layers of escaping add up: quoting turns " into \" and the entry's string rules double
    // that backslash, giving \\". A single backslash therefore becomes four. A percent sign is
    // doubled so that %u is not taken for a field code.
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/corvanta", R"("/usr/bin/corvanta")"},
        {"/opt/My Apps/corvanta", R"("/opt/My Apps/corvanta")"},
        {"/opt/say \"hi\"/corvanta", R"("/opt/say \\"hi\\"/corvanta")"},
        {"/opt/$HOME/corvanta", R"("/opt/\\$HOME/corvanta")"},
        {"/opt/`id`/corvanta", R"("/opt/\\`id\\`/corvanta")"},
        {"/opt/back\\slash/corvanta", R"("/opt/back\\\\slash/corvanta")"},
        {"/opt/100%/corvanta %u", R"("/opt/100%%/corvanta %%u")"},
        {QString::fromUtf8("/opt/Приложения/corvanta"), QString::fromUtf8(R"("/opt/Приложения/corvanta")")},
    };
    for (const auto& [path, exec] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(execLine(path), exec);
        const auto keys = readDesktopEntry(desktopEntryText(path));
        ASSERT_TRUE(keys.has_value());
        EXPECT_EQ(splitExec(keys->value("Exec")), QStringList{path});
    }
}

TEST(ExecQuoting, ControlCharactersAreRefused)
{
    // The literals are split before "b" because a hex escape would otherwise swallow it as another
    // digit. The last case is U+2028, the Unicode line separator, which is three bytes in UTF-8.
    for (const char* path : {"/opt/a\nb", "/opt/a\rb", "/opt/a\tb", "/opt/a\x1b" "b", "/opt/a\xe2\x80\xa8" "b"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(desktopEntryText(QString::fromUtf8(path)), LoginItemError);
    }
}

TEST(DesktopEntry, ExecSplitsByTheQuotingRules)
{
    // An unclosed quote gives an empty list rather than a partial command, and spaces around the
    // arguments add no empty ones.
    const std::pair<const char*, QStringList> cases[] = {
        {R"(corvanta --hidden)", {"corvanta", "--hidden"}},
        {R"("/a b/c" "x\"y" %%)", {"/a b/c", "x\"y", "%"}},
        {R"(  /a/c   )", {"/a/c"}},
        {R"("/a/unclosed)", {}},
        {"", {}},
    };
    for (const auto& [exec, arguments] : cases) {
        SCOPED_TRACE(exec);
        EXPECT_EQ(splitExec(QString::fromUtf8(exec)), arguments);
    }
}
