/*
 * Asks the user for a file through a QFileDialog without blocking the caller. saveFile() and
 * openFile() each set up a new dialog and hand it to runDialog(), which awaits its end and
 * disposes of it. A cancelled dialog gives an empty optional.
 */
#include "platform/file_picker.h"

#include <QFileDialog>

#include "base/coro.h"

namespace corvanta::platform {

namespace {
FilePicker* installedFilePicker = nullptr;

// Opens the dialog and completes with the chosen file once it finished; a
// dialog destroyed on the way (its parent went) counts as cancelled.
QCoro::Task<std::optional<QString>> runDialog(QFileDialog* dialog)
{
    base::Completion<int> finished;
    QObject::connect(dialog, &QDialog::finished, dialog, [finished](int result) mutable { finished.set(result); });
    QObject::connect(dialog, &QObject::destroyed, [finished]() mutable { finished.set(QDialog::Rejected); });
    // Becomes null when the dialog is destroyed, so after the wait it tells whether the selection
    // can still be read.
    QPointer<QFileDialog> guard(dialog);
    // open() returns at once, unlike exec(), so the result arrives only through the signals
    // connected above.
    dialog->open();
    auto waiter = finished.wait();
    const int result = co_await waiter;
    std::optional<QString> chosen;
    if (guard) {
        const QStringList files = guard->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen = files.first();
        // Deferred because this coroutine may be resumed from inside the dialog's own finished
        // signal.
        guard->deleteLater();
    }
    co_return chosen;
}
}  // namespace

QString QtFilePicker::nameFilter(const QStringList& extensions)
{
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString& extension : extensions) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        patterns << QStringLiteral("*.") + extension;
#else
        // The dialogs here match patterns with case: "IMG.JPG" is a picture too.
        QString pattern = QStringLiteral("*.");
        // Each letter becomes a set of both cases, and characters without case stay as they are:
        // "mp3" gives "*.[mM][pP]3".
        for (const QChar c : extension)
            pattern += c.toLower() == c.toUpper() ? QString(c) : QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper());
        patterns << pattern;
#endif
    }
    return QStringLiteral("Files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> QtFilePicker::saveFile(SaveFileRequest request)
{
    auto* dialog = new QFileDialog(parent_, QString(), request.initialDirectory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Fills in the proposed name, which the user can still change; AnyFile allows one that does
    // not exist yet.
    dialog->selectFile(request.suggestedName);
    auto task = runDialog(dialog);
    co_return co_await task;
}

QCoro::Task<std::optional<QString>> QtFilePicker::openFile(OpenFileRequest request)
{
    auto* dialog = new QFileDialog(parent_, QString(), request.initialDirectory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const QString filter = nameFilter(request.extensions);
    // Without extensions the filter is empty and the dialog is left unfiltered.
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    auto task = runDialog(dialog);
    co_return co_await task;
}

QtFilePicker& systemFilePicker()
{
    static QtFilePicker system;
    return system;
}

FilePicker& filePicker()
{
    return installedFilePicker ? *installedFilePicker : systemFilePicker();
}

FilePicker* setFilePicker(FilePicker* picker)
{
    FilePicker* previous = installedFilePicker;
    // Only the pointer is kept, so the picker must stay alive until it is replaced; passing back
    // the returned value restores the earlier state.
    installedFilePicker = picker;
    return previous;
}

}  // namespace corvanta::platform
