// Build tool: checks the message data files and writes the C++ sources of the
// catalogue from them.
//
//   message_generator accessor KEYS OUTDIR
//       writes OUTDIR/localized_messages.h and OUTDIR/localized_messages.cpp
//   message_generator tables KEYS OUT.cpp LANG.txt...
//       writes the key list and one constant table per language file; the
//       first file is the fallback table and must have every key
//
// Every problem found is reported as "file:line: message" and the tool exits
// with status 1 without writing anything.

#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

struct Argument {
    enum Kind { integer, text, constant } kind = text;
    QString value;  // parameter name, or the constant
};

struct Key {
    QString name;
    enum Use { getter, dynamic, table } use = table;
    std::vector<Argument> arguments;  // empty for a fixed text
    int line = 0;
};

struct Item {
    bool slot = false;
    int index = 0;  // slot number
    QString text;   // literal piece
};

struct Row {
    int keyIndex = 0;
    std::vector<Item> items;
};

class Diagnostics {
public:
    void error(const QString& file, int line, const QString& message)
    {
        std::fprintf(stderr, "%s:%d: %s\n", qPrintable(file), line, qPrintable(message));
        ++count_;
    }
    bool failed() const { return count_ > 0; }

private:
    int count_ = 0;
};

const QRegularExpression& keyPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]+$"));
    return pattern;
}

bool isCppKeyword(const QString& name)
{
    static const std::set<QString> keywords = [] {
        std::set<QString> set;
        const char* list[] = {"alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
                              "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
                              "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
                              "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
                              "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
                              "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
                              "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
                              "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
                              "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
                              "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
                              "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
        for (const char* word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return keywords.count(name) > 0;
}

QString getterName(const QString& key)
{
    return isCppKeyword(key) ? key + QLatin1Char('_') : key;
}

// The file's lines, or nothing when it cannot be read or is not UTF-8.
std::optional<QStringList> readLines(const QString& path, Diagnostics& diagnostics)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        diagnostics.error(path, 0, QStringLiteral("cannot read: ") + file.errorString());
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError()) {
        diagnostics.error(path, 0, QStringLiteral("not valid UTF-8"));
        return std::nullopt;
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isCommentOrBlank(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'));
}

// Tabs and line breaks cannot stand in a text, and separators are blanks, so
// they are refused wherever they occur.
bool checkLineCharacters(const QString& line, const QString& file, int number, Diagnostics& diagnostics)
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == u'\t') {
            diagnostics.error(file, number, QStringLiteral("tab in line (texts hold no tabs; separate with blanks)"));
            return false;
        }
        if (u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029) {
            const QString code = QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
            diagnostics.error(file, number, QStringLiteral("line break or control character U+%1 in line").arg(code));
            return false;
        }
    }
    return true;
}

// ---- keys.txt

std::optional<Argument> parseArgument(const QStringList& words, qsizetype& at)
{
    const QString& word = words[at];
    if (word.startsWith(QLatin1Char('='))) {
        ++at;
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
        if (!plain.match(word.mid(1)).hasMatch())
            return std::nullopt;
        return Argument{Argument::constant, word.mid(1)};
    }
    if (at + 1 >= words.size() || !keyPattern().match(words[at + 1]).hasMatch())
        return std::nullopt;
    at += 2;
    if (word == QLatin1String("int"))
        return Argument{Argument::integer, words[at - 1]};
    if (word == QLatin1String("text"))
        return Argument{Argument::text, words[at - 1]};
    return std::nullopt;
}

std::optional<Key> parseKeyLine(const QString& line, const QString& file, int number, Diagnostics& diagnostics)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || !keyPattern().match(words[0]).hasMatch()) {
        diagnostics.error(file, number, QStringLiteral("expected: KEY getter|dynamic|table [ARGUMENTS]"));
        return std::nullopt;
    }
    Key key{words[0], Key::table, {}, number};
    static const QHash<QString, Key::Use> uses{
        {QStringLiteral("getter"), Key::getter}, {QStringLiteral("dynamic"), Key::dynamic},
        {QStringLiteral("table"), Key::table}};
    if (!uses.contains(words[1])) {
        diagnostics.error(file, number, QStringLiteral("unknown use '%1'").arg(words[1]));
        return std::nullopt;
    }
    key.use = uses.value(words[1]);
    for (qsizetype at = 2; at < words.size();) {
        const std::optional<Argument> argument = parseArgument(words, at);
        if (!argument) {
            diagnostics.error(file, number, QStringLiteral("bad argument (int NAME, text NAME or =VALUE)"));
            return std::nullopt;
        }
        key.arguments.push_back(*argument);
    }
    if (key.use == Key::dynamic && !key.arguments.empty()) {
        diagnostics.error(file, number, QStringLiteral("a dynamic key has a fixed text and takes no arguments"));
        return std::nullopt;
    }
    return key;
}

std::vector<Key> readKeys(const QString& path, Diagnostics& diagnostics)
{
    std::vector<Key> keys;
    const std::optional<QStringList> lines = readLines(path, diagnostics);
    if (!lines)
        return keys;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString& line = lines->at(i);
        const int number = int(i) + 1;
        if (isCommentOrBlank(line) || !checkLineCharacters(line, path, number, diagnostics))
            continue;
        std::optional<Key> key = parseKeyLine(line, path, number, diagnostics);
        if (!key)
            continue;
        if (!keys.empty() && !(keys.back().name < key->name)) {
            diagnostics.error(path, number,
                              keys.back().name == key->name
                                  ? QStringLiteral("duplicate key '%1'").arg(key->name)
                                  : QStringLiteral("key '%1' is out of order: it must come before '%2'")
                                        .arg(key->name, keys.back().name));
            continue;
        }
        keys.push_back(std::move(*key));
    }
    if (keys.size() > 65535)
        diagnostics.error(path, 0, QStringLiteral("too many keys"));
    return keys;
}

// ---- language files

// Parses the items after the key: quoted pieces and {N} slots.
std::optional<std::vector<Item>> parseItems(const QString& line, qsizetype at, QString& problem)
{
    std::vector<Item> items;
    static const QRegularExpression slot(QStringLiteral("\\G\\{([0-9])\\}"));
    while (true) {
        while (at < line.size() && line[at] == QLatin1Char(' '))
            ++at;
        if (at >= line.size())
            return items;
        if (const QRegularExpressionMatch m = slot.match(line, at); m.hasMatch()) {
            items.push_back(Item{true, m.captured(1).toInt(), {}});
            at = m.capturedEnd();
        } else if (line[at] == QLatin1Char('"')) {
            QString text;
            for (++at;; ++at) {
                if (at >= line.size()) {
                    problem = QStringLiteral("unterminated text (a text ends with \" on its own line)");
                    return std::nullopt;
                }
                const QChar c = line[at];
                if (c == QLatin1Char('"'))
                    break;
                if (c == QLatin1Char('\\')) {
                    const QChar next = at + 1 < line.size() ? line[at + 1] : QChar();
                    if (next != QLatin1Char('"') && next != QLatin1Char('\\')) {
                        problem = QStringLiteral("unknown escape (only \\\" and \\\\ are escapes)");
                        return std::nullopt;
                    }
                    ++at;
                    text += next;
                } else {
                    text += c;
                }
            }
            ++at;
            items.push_back(Item{false, 0, text});
        } else {
            problem = QStringLiteral("expected a quoted text or a slot {N}");
            return std::nullopt;
        }
        if (at < line.size() && line[at] != QLatin1Char(' ') && line[at] != QLatin1Char('"')
            && line[at] != QLatin1Char('{')) {
            problem = QStringLiteral("unexpected character after an item");
            return std::nullopt;
        }
    }
}

// What is wrong with the items as the message of key, or an empty text.
QString checkItems(const Key& key, const std::vector<Item>& items)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{[0-9]+\\}"));
    for (const Item& item : items) {
        if (item.slot)
            continue;
        if (placeholder.match(item.text).hasMatch())
            return QStringLiteral("placeholder inside a quoted text (write slots as {N} outside the quotes)");
        if (item.text != item.text.normalized(QString::NormalizationForm_C))
            return QStringLiteral("text is not in composed Unicode (NFC)");
    }
    const int arity = int(key.arguments.size());
    std::vector<int> uses(10, 0);
    for (const Item& item : items)
        if (item.slot)
            ++uses[item.index];
    if (arity == 0) {
        if (items.size() != 1 || items[0].slot)
            return QStringLiteral("'%1' has a fixed text: write exactly one quoted text").arg(key.name);
        return {};
    }
    for (int i = 0; i < 10; ++i) {
        if (i < arity && uses[i] != 1)
            return QStringLiteral("template '%1' must use the slot {%2} exactly once").arg(key.name).arg(i);
        if (i >= arity && uses[i] > 0)
            return QStringLiteral("template '%1' takes %2 argument(s): no slot {%3}").arg(key.name).arg(arity).arg(i);
    }
    return {};
}

struct Language {
    QString name;
    std::vector<std::optional<Row>> rows;  // by key index
};

Language readLanguage(const QString& path, const std::vector<Key>& keys, Diagnostics& diagnostics)
{
    Language language{QFileInfo(path).completeBaseName(), std::vector<std::optional<Row>>(keys.size())};
    QHash<QString, int> indexByName;
    for (size_t i = 0; i < keys.size(); ++i)
        indexByName.insert(keys[i].name, int(i));
    if (!keyPattern().match(language.name).hasMatch()) {
        diagnostics.error(path, 0, QStringLiteral("a language file is named LANGUAGE.txt (letters, digits, \"_\")"));
        return language;
    }
    const std::optional<QStringList> lines = readLines(path, diagnostics);
    if (!lines)
        return language;
    int lastIndex = -1;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString& line = lines->at(i);
        const int number = int(i) + 1;
        if (isCommentOrBlank(line) || !checkLineCharacters(line, path, number, diagnostics))
            continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString name = line.left(space);
        const auto found = indexByName.constFind(name);
        if (found == indexByName.cend()) {
            diagnostics.error(path, number, QStringLiteral("unknown key '%1'").arg(name));
            continue;
        }
        const int index = *found;
        if (language.rows[index]) {
            diagnostics.error(path, number, QStringLiteral("duplicate key '%1'").arg(name));
            continue;
        }
        if (index < lastIndex) {
            diagnostics.error(path, number,
                              QStringLiteral("key '%1' is out of order: it must come before '%2' (see keys.txt)")
                                  .arg(name, keys[lastIndex].name));
            continue;
        }
        QString problem;
        std::optional<std::vector<Item>> items =
            space < 0 ? std::optional<std::vector<Item>>(std::vector<Item>{}) : parseItems(line, space, problem);
        if (items && problem.isEmpty())
            problem = checkItems(keys[index], *items);
        if (!problem.isEmpty()) {
            diagnostics.error(path, number, problem);
            continue;
        }
        lastIndex = index;
        language.rows[index] = Row{index, std::move(*items)};
    }
    return language;
}

// ---- output

QString cppString(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// "zh_CN" gives "ZhCN", so the arrays read kZhCNPieces.
QString cppIdentifier(const QString& language)
{
    QString id = language;
    id.remove(QLatin1Char('_'));
    if (!id.isEmpty())
        id[0] = id[0].toUpper();
    return id;
}

QString parameterList(const Key& key)
{
    QStringList parameters;
    for (const Argument& argument : key.arguments) {
        if (argument.kind == Argument::integer)
            parameters << QStringLiteral("qint64 ") + argument.value;
        else if (argument.kind == Argument::text)
            parameters << QStringLiteral("const QString& ") + argument.value;
    }
    return parameters.join(QStringLiteral(", "));
}

QString argumentList(const Key& key)
{
    QStringList values;
    for (const Argument& argument : key.arguments) {
        if (argument.kind == Argument::integer)
            values << QStringLiteral("QString::number(%1)").arg(argument.value);
        else if (argument.kind == Argument::text)
            values << argument.value;
        else
            values << QStringLiteral("QStringLiteral(\"%1\")").arg(argument.value);
    }
    return values.isEmpty() ? QString() : QStringLiteral(", {") + values.join(QStringLiteral(", ")) + QLatin1Char('}');
}

const char* kBanner = "// Generated by message_generator from app/l10n/data; do not edit.\n";

QString accessorHeader(const std::vector<Key>& keys)
{
    QString out = QString::fromLatin1(kBanner);
    out += QStringLiteral(
        "#pragma once\n"
        "// The message accessor: one getter per message key that code asks for,\n"
        "// giving the text of the active locale, or the English text when that\n"
        "// locale's table has none, as a Text that can follow a language change.\n"
        "// The texts are in app/l10n/data. Stateless: any instance gives the same\n"
        "// texts.\n\n"
        "#include <QString>\n\n"
        "#include \"l10n/text.h\"\n\n"
        "namespace corvanta::l10n {\n\n"
        "class LocalizedMessages {\n"
        "public:\n");
    for (const Key& key : keys)
        if (key.use == Key::getter)
            out += QStringLiteral("    Text %1(%2) const;\n").arg(getterName(key.name), parameterList(key));
    out += QStringLiteral("};\n\n}  // namespace corvanta::l10n\n");
    return out;
}

QString accessorSource(const std::vector<Key>& keys)
{
    QString out = QString::fromLatin1(kBanner);
    out += QStringLiteral(
        "#include \"l10n/localized_messages.h\"\n\n"
        "namespace corvanta::l10n {\n\n");
    for (size_t i = 0; i < keys.size(); ++i) {
        const Key& key = keys[i];
        if (key.use != Key::getter)
            continue;
        out += QStringLiteral("Text LocalizedMessages::%1(%2) const { return Text::message(%3%4); }\n")
                   .arg(getterName(key.name), parameterList(key))
                   .arg(i)
                   .arg(argumentList(key));
    }
    out += QStringLiteral("\n}  // namespace corvanta::l10n\n");
    return out;
}

QString languageData(const Language& language, const std::vector<Key>& keys)
{
    const QString id = cppIdentifier(language.name);
    QString pieces, starts;
    int count = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        starts += QStringLiteral("%1,").arg(count) + ((i + 1) % 16 == 0 ? QStringLiteral("\n    ") : QString());
        if (!language.rows[i])
            continue;
        pieces += QStringLiteral("    ");
        for (const Item& item : language.rows[i]->items) {
            pieces += item.slot ? QStringLiteral("{nullptr, 0, %1}, ").arg(item.index)
                                : QStringLiteral("{u\"%1\", %2, -1}, ").arg(cppString(item.text)).arg(item.text.size());
            ++count;
        }
        pieces += QStringLiteral(" // %1\n").arg(keys[i].name);
    }
    starts += QString::number(count);
    if (count == 0)
        pieces = QStringLiteral("    {nullptr, 0, -1},  // no rows yet\n");
    return QStringLiteral("constexpr MessagePiece k%1Pieces[] = {\n%2};\n"
                          "constexpr quint32 k%1Starts[] = {\n    %3};\n\n")
        .arg(id, pieces, starts);
}

QString tablesSource(const std::vector<Key>& keys, const std::vector<Language>& languages)
{
    QString out = QString::fromLatin1(kBanner);
    out += QStringLiteral(
        "#include \"l10n/message_table.h\"\n\n"
        "namespace corvanta::l10n {\n\n"
        "namespace {\n\n"
        "constexpr QLatin1StringView kKeys[] = {\n");
    for (const Key& key : keys)
        out += QStringLiteral("    QLatin1StringView(\"%1\", %2),\n").arg(key.name).arg(key.name.size());
    out += QStringLiteral("};\n\n");
    for (const Language& language : languages)
        out += languageData(language, keys);
    out += QStringLiteral("constexpr MessageTable kTables[] = {\n");
    for (const Language& language : languages)
        out += QStringLiteral("    MessageTable(QLatin1StringView(\"%1\"), k%2Pieces, k%2Starts),\n")
                   .arg(language.name, cppIdentifier(language.name));
    out += QStringLiteral(
        "};\n\n"
        "}  // namespace\n\n"
        "std::span<const QLatin1StringView> messageKeys() { return kKeys; }\n\n"
        "std::span<const MessageTable> builtInMessageTables() { return kTables; }\n\n"
        "}  // namespace corvanta::l10n\n");
    return out;
}

bool writeFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "%s: cannot write: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

int generateAccessor(const QString& keysPath, const QString& outDir)
{
    Diagnostics diagnostics;
    const std::vector<Key> keys = readKeys(keysPath, diagnostics);
    if (diagnostics.failed())
        return 1;
    const bool written = writeFile(outDir + QStringLiteral("/localized_messages.h"), accessorHeader(keys))
                         && writeFile(outDir + QStringLiteral("/localized_messages.cpp"), accessorSource(keys));
    return written ? 0 : 1;
}

int generateTables(const QString& keysPath, const QString& outPath, const QStringList& languagePaths)
{
    Diagnostics diagnostics;
    const std::vector<Key> keys = readKeys(keysPath, diagnostics);
    if (diagnostics.failed())
        return 1;
    std::vector<Language> languages;
    QStringList names;
    for (const QString& path : languagePaths) {
        languages.push_back(readLanguage(path, keys, diagnostics));
        if (names.contains(languages.back().name))
            diagnostics.error(path, 0, QStringLiteral("language given twice"));
        names << languages.back().name;
    }
    // The first table is every other table's fallback, so it must be whole.
    for (size_t i = 0; !languages.empty() && i < keys.size(); ++i)
        if (!languages[0].rows[i])
            diagnostics.error(languagePaths[0], 0, QStringLiteral("fallback table lacks key '%1'").arg(keys[i].name));
    if (diagnostics.failed())
        return 1;
    return writeFile(outPath, tablesSource(keys, languages)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() == 3 && args[0] == QLatin1String("accessor"))
        return generateAccessor(args[1], args[2]);
    if (args.size() >= 4 && args[0] == QLatin1String("tables"))
        return generateTables(args[1], args[2], args.mid(3));
    std::fprintf(stderr,
                 "usage: message_generator accessor KEYS OUTDIR\n"
                 "       message_generator tables KEYS OUT.cpp LANG.txt...\n");
    return 2;
}
