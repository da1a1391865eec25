#pragma once
// The system clipboard, plain text only. The real one is the application's
// QClipboard; tests install a recording fake with setClipboard().
//
//   co_await clipboard().setClipboardText(text);   // done: the clipboard holds it
//   QString pasted = clipboard().clipboardText();

#include <QString>
#include <qcoro/qcorotask.h>

namespace corvanta::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Completes once the clipboard holds text; throws when it would not take it.
    virtual QCoro::Task<> setClipboardText(QString text) = 0;
    virtual QString clipboardText() = 0;
};

class QtClipboard final : public Clipboard {
public:
    QCoro::Task<> setClipboardText(QString text) override;
    QString clipboardText() override;
};

// The clipboard of this process: the installed one, else the system's.
Clipboard& clipboard();
// Installs (nullptr: back to the system's) and returns the previous one.
Clipboard* setClipboard(Clipboard* clipboard);

}  // namespace corvanta::platform
