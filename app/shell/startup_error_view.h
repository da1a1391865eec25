#pragma once
// What the window shows when start-up failed: the error and where it was
// raised, read-only, with a button that copies both. The texts pass the
// logger's masking first (an address in an error may carry a token).

#include <QWidget>

namespace corvanta::shell {

class StartupErrorView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupErrorView)
public:
    StartupErrorView(const QString& error, const QString& stackTrace, QWidget* parent = nullptr);

    QString shownText() const { return text_; }

private:
    QString text_;
};

}  // namespace corvanta::shell
