// The message generator refuses data files with mistakes and says where.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A key list with two fixed texts and two templates. The "=3" of retryWithCount counts as a second
// argument, which is why its English text below has a slot {1}.
const QByteArray kKeys = "# test keys\nabout getter\nago table\ndaysAgo getter int count\n"
                         "retryWithCount getter int attempt =3\n";
// A complete table in the order of kKeys. The cases below that expect a mistake in xx.txt rely on
// this one being accepted.
const QByteArray kEnglish = "about \"About\"\nago \" Ago\"\ndaysAgo {0} \" days ago\"\n"
                            "retryWithCount \"Retry (\" {0} \"/\" {1} \")\"\n";

struct GeneratorRun {
    int exitCode = -1;
    QString errors;
};

GeneratorRun generate(const QByteArray& keys, const QByteArray& english, const QByteArray& other)
{
    QTemporaryDir dir;
    // Gives back the path, so the calls can stand in the argument list below. The file is closed,
    // and its bytes written out, when the lambda returns, which is before the generator starts.
    const auto write = [&dir](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return file.fileName();
    };
    QProcess process;
    process.start(QStringLiteral(MESSAGE_GENERATOR),
                  {u"tables"_s, write(u"keys.txt"_s, keys), dir.filePath(u"out.cpp"_s),
                   write(u"en.txt"_s, english), write(u"xx.txt"_s, other)});
    // The exit code and the error text are complete only once the process has ended. The directory
    // is removed on return, so runs share no files.
    process.waitForFinished();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

TEST(MessageGenerator, AcceptsPartialTables)
{
    // Only ago is translated here. Gaps are accepted in xx.txt, while the fallback table en.txt
    // has to hold each key, as the "incomplete fallback" case shows.
    const GeneratorRun run = generate(kKeys, kEnglish, "# none yet\nago \"전\"\n");
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errors);
}

TEST(MessageGenerator, ReportsMistakes)
{
    const struct {
        const char* name;
        QByteArray keys, english, other;
        const char* error;
    } cases[] = {
        {"unknown key", kKeys, kEnglish, "abuot \"x\"\n", "xx.txt:1: unknown key 'abuot'"},
        {"duplicate key", kKeys, kEnglish, "about \"a\"\nabout \"b\"\n", "xx.txt:2: duplicate key 'about'"},
        {"out of order", kKeys, kEnglish, "ago \"a\"\nabout \"b\"\n", "xx.txt:2: key 'about' is out of order"},
        {"placeholder in a fixed text", kKeys, kEnglish, "about \"{0} x\"\n", "xx.txt:1: placeholder inside"},
        {"placeholder in a piece", kKeys, kEnglish, "daysAgo {0} \" {0}\"\n", "xx.txt:1: placeholder inside"},
        {"tab in a text", kKeys, kEnglish, "about \"a\tb\"\n", "xx.txt:1: tab in line"},
        {"line break in a text", kKeys, kEnglish, "about \"a\r\nb\"\n", "xx.txt:1: line break"},
        {"template for a fixed text", kKeys, kEnglish, "about {0} \"a\"\n", "xx.txt:1: 'about' has a fixed text"},
        {"fixed text for a template", kKeys, kEnglish, "daysAgo \"days ago\"\n", "slot {0} exactly once"},
        {"slot used twice", kKeys, kEnglish, "daysAgo {0} {0}\n", "slot {0} exactly once"},
        {"slot beyond the arguments", kKeys, kEnglish, "daysAgo {0} {1}\n", "takes 1 argument(s): no slot {1}"},
        {"missing second slot", kKeys, kEnglish, "retryWithCount \"(\" {0} \")\"\n", "slot {1} exactly once"},
        {"unterminated text", kKeys, kEnglish, "about \"a\n", "xx.txt:1: unterminated text"},
        {"unknown escape", kKeys, kEnglish, "about \"a\\n\"\n", "xx.txt:1: unknown escape"},
        {"decomposed text", kKeys, kEnglish, "about \"Gio\xcc\x9bi\"\n", "xx.txt:1: text is not in composed Unicode"},
        {"invalid UTF-8", kKeys, kEnglish, "about \"\xff\"\n", "xx.txt:0: not valid UTF-8"},
        {"incomplete fallback", kKeys, "about \"About\"\n", "", "en.txt:0: fallback table lacks key 'ago'"},
        {"keys out of order", "b table\na table\n", "", "", "keys.txt:2: key 'a' is out of order"},
        {"duplicate in keys", "a table\na table\n", "", "", "keys.txt:2: duplicate key 'a'"},
        {"bad argument", "a getter number n\n", "", "", "keys.txt:1: bad argument"},
    };
    for (const auto& c : cases) {
        const GeneratorRun run = generate(c.keys, c.english, c.other);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // Only a part of the output is compared, so the path in front and the rest of the wording
        // are free to change.
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.error))) << c.name << ": " << qPrintable(run.errors);
    }
}
