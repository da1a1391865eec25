#pragma once
// Tells views that a load has made a locale current, so that they set their
// texts again.

#include <QObject>

namespace corvanta::l10n {

class LocaleNotifier : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocaleNotifier)

public:
    LocaleNotifier() = default;

signals:
    // Emitted at the end of every loadLocalizedMessages, inside the call.
    void localeChanged();
};

// The process-wide notifier (UI thread).
LocaleNotifier& localeNotifier();

}  // namespace corvanta::l10n
