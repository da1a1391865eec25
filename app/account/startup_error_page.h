#pragma once
// What the fallback application shows when start-up failed: the error and
// its stack trace, selectable, and a button that copies both as one report.
// The texts are fixed English (the message catalogue may be what failed) and
// pass the logger's masking first: an address in an error may carry a token.
//
//   QWidget* root = createStartupErrorApplication(error.message, trace);

#include <chrono>

#include <QString>
#include <QWidget>

namespace corvanta::account {

// "=== ERROR ===\n" error "\n\n=== STACK TRACE ===\n" trace, nothing after.
QString startupErrorReport(const QString& error, const QString& stackTrace);

inline constexpr std::chrono::milliseconds errorReportCopiedNoticeTime{2000};

class StartupErrorPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupErrorPage)

public:
    StartupErrorPage(const QString& error, const QString& stackTrace, QWidget* parent = nullptr);

    // As shown and copied (masked).
    const QString& errorText() const { return error_; }
    const QString& stackTraceText() const { return stackTrace_; }
    QWidget* copyButton() const { return copy_; }

    // Hands the report to the clipboard without waiting and shows the notice.
    void copyErrorReport();

private:
    QString error_;
    QString stackTrace_;
    QWidget* copy_ = nullptr;
};

// The fallback application: its own theme scope (system mode) and a
// navigator whose only page is the error page.
QWidget* createStartupErrorApplication(const QString& error, const QString& stackTrace);

}  // namespace corvanta::account
