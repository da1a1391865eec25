/*
 * Switches start at login on and off by writing or deleting one desktop entry file, and reads that
 * file back to tell whether it is on. Both ways first parse the file with readDesktopEntry and
 * look for the marker key, which decides whether the file may be touched. execLine and the pair
 * unescapeString and splitExec are inverses: a change to the quoting on one side needs the same
 * change on the other, or isEnabled stops recognizing entries that write made.
 */
#include "host/login_item.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvanta::host {

namespace {

const QString marker = QStringLiteral("X-Corvanta-LoginItem");

bool isOurs(const QHash<QString, QString>& keys)
{
    return keys.value(marker) == QLatin1String("true");
}

// Creates every missing folder of path owner-only (QDir::mkpath would follow the umask).
void makeOwnerOnlyPath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QString prefix;
    const QStringList parts = clean.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // The empty first part of an absolute path becomes the root. "/home/u" splits into "",
        // "home", "u", so prefix grows as "/", "/home/", "/home/u/", and mkdir is called for the
        // last two.
        prefix += part.isEmpty() && prefix.isEmpty() ? QStringLiteral("/") : part + QLatin1Char('/');
        if (part.isEmpty())
            continue;
        const QByteArray native = QFile::encodeName(prefix);
        // Folders that are already there are accepted and keep their mode.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw LoginItemError(QStringLiteral("cannot create %1: %2").arg(prefix, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // EEXIST also comes back for a plain file, so the result is checked once at the end.
    if (!QFileInfo(clean).isDir())
        throw LoginItemError(QStringLiteral("%1 is not a folder").arg(clean));
}

QString unescapeString(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        // An unknown escape keeps both characters, so \$ passes through for splitExec to handle.
        default: out += c; out += next; break;
        }
    }
    return out;
}

}  // namespace

LoginItem::LoginItem(QString entryPath, QString program) : entryPath_(std::move(entryPath)), program_(std::move(program))
{
}

QString LoginItem::defaultEntryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which is not absolute either, so one test covers
    // both cases.
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config) + QStringLiteral("/autostart/corvanta.desktop");
}

QString LoginItem::runningProgram()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

bool LoginItem::isEnabled() const
{
    QFile file(entryPath_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto keys = readDesktopEntry(file.readAll());
    if (!keys || !isOurs(*keys))
        return false;
    // Desktop settings tools may switch an entry off with these keys without deleting it, so its
    // presence alone does not mean enabled.
    if (keys->value(QStringLiteral("Hidden")) == QLatin1String("true")
        || keys->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    // An entry that starts another path, such as one left from before the program was moved,
    // counts as disabled; setEnabled(true) then rewrites it. A missing Exec gives an empty list
    // and the same answer.
    const QStringList arguments = splitExec(keys->value(QStringLiteral("Exec")));
    return !arguments.isEmpty() && arguments.first() == program_;
}

void LoginItem::setEnabled(bool enabled)
{
    const QFileInfo info(entryPath_);
    // exists follows links and is false for a dangling one, hence the second test. Such a link
    // cannot be opened, so it falls under the foreign entries below, like a file that cannot be
    // read.
    if (info.exists() || info.isSymLink()) {
        QFile file(entryPath_);
        const auto keys = file.open(QIODevice::ReadOnly) ? readDesktopEntry(file.readAll()) : std::nullopt;
        if (!keys || !isOurs(*keys)) {
            // Someone else's entry, perhaps the user's own: left as it is.
            if (!enabled)
                return;
            throw LoginItemError(QStringLiteral("%1 belongs to another program").arg(entryPath_));
        }
    } else if (!enabled) {
        return;
    }
    if (enabled)
        write();
    else
        remove();
}

void LoginItem::write()
{
    // Built before the disk is touched: a program path that execLine refuses leaves no new folders
    // behind.
    const QByteArray text = desktopEntryText(program_);
    makeOwnerOnlyPath(QFileInfo(entryPath_).absolutePath());
    QSaveFile file(entryPath_);
    if (!file.open(QIODevice::WriteOnly))
        throw LoginItemError(QStringLiteral("cannot write %1: %2").arg(entryPath_, file.errorString()));
    // Set before the text is written, so the content is not exposed under wider permissions first.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit renames the temporary file over the entry. Until then the old entry stays whole, and
    // a short write or a failed commit leaves it in place.
    if (file.write(text) != text.size() || !file.commit())
        throw LoginItemError(QStringLiteral("cannot write %1: %2").arg(entryPath_, file.errorString()));
}

void LoginItem::remove()
{
    QFile file(entryPath_);
    if (!file.remove())
        throw LoginItemError(QStringLiteral("cannot remove %1: %2").arg(entryPath_, file.errorString()));
}

std::optional<QHash<QString, QString>> readDesktopEntry(const QByteArray& text)
{
    std::optional<QHash<QString, QString>> keys;
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Every header ends the current group, so keys of a later "[Desktop Action ...]" group do
        // not mix with the main ones.
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first group of that name counts.
            inGroup = !keys && line.trimmed() == QLatin1String("[Desktop Entry]");
            if (inGroup)
                keys.emplace();
            continue;
        }
        const QString trimmed = line.trimmed();
        if (!inGroup || trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Lines without "=" or with nothing before it are skipped rather than failing the whole
        // entry.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of two equal keys wins. The value is trimmed before its escapes are undone, so
        // a leading \s survives as a real space.
        if (!keys->contains(key))
            keys->insert(key, unescapeString(QStringView(line).mid(equals + 1).trimmed()));
    }
    return keys;
}

QStringList splitExec(const QString& exec)
{
    static const QString quotedEscapes = QStringLiteral("\"`$\\");
    QStringList arguments;
    QString current;
    // Tells an empty quoted argument from mere space between arguments: "" sets it and yields one
    // empty argument, while a run of blanks yields none.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() && quotedEscapes.contains(exec[i + 1])) {
                // Inside quotes a backslash escapes just the four characters of quotedEscapes;
                // before any other one it is kept as text.
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == QLatin1Char('"'))
                quoted = true;
            else
                current += c;
        }
    }
    if (quoted)
        return {};
    if (inArgument)
        arguments << current;
    // Done after splitting, on whole arguments. Other field codes, such as %u, stay as they are.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

QString execLine(const QString& program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        // A line break in the path would end the Exec line and let the rest be read as further
        // keys.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            throw LoginItemError(QStringLiteral("the program path holds a control character"));
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // For /a$b%c this loop builds "/a\$b%%c", and the final replace makes it "/a\\$b%%c".
        // Reading back, unescapeString halves the backslashes, then splitExec drops the remaining
        // one and turns %% into %.
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += c;
    }
    quoted += QLatin1Char('"');
    // The string value's own escaping; nothing but the backslash needs it here.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QByteArray desktopEntryText(const QString& program)
{
    // Both values go in through one arg call, which does not rescan inserted text. With chained
    // calls, a path holding "%2" would have the marker pasted into it.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Corvanta\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "%2=true\n")
                             .arg(execLine(program), marker);
    return text.toUtf8();
}

}  // namespace corvanta::host
