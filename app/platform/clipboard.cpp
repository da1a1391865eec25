/*
 * Hands out one clipboard per process, either the installed one or a QtClipboard that goes to
 * QGuiApplication's clipboard on each call.
 */
#include "platform/clipboard.h"

#include <stdexcept>

#include <QClipboard>
#include <QGuiApplication>

namespace corvanta::platform {

namespace {
Clipboard* installedClipboard = nullptr;

QClipboard& systemClipboard()
{
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        throw std::runtime_error("no clipboard");
    return *board;
}
}  // namespace

QCoro::Task<> QtClipboard::setClipboardText(QString text)
{
    QClipboard& board = systemClipboard();
    board.setText(text);
    // The application owns the selection now, so the read answers at once.
    if (board.text() != text)
        throw std::runtime_error("the clipboard did not take the text");
    co_return;
}

QString QtClipboard::clipboardText()
{
    return systemClipboard().text();
}

Clipboard& clipboard()
{
    static QtClipboard system;
    // Chosen anew on every call, so a reference kept by a caller does not follow a later
    // setClipboard().
    return installedClipboard ? *installedClipboard : system;
}

Clipboard* setClipboard(Clipboard* clipboard)
{
    // The pointer is not owned: it must outlive its installation.
    Clipboard* previous = installedClipboard;
    installedClipboard = clipboard;
    return previous;
}

}  // namespace corvanta::platform
