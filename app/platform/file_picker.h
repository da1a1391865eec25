#pragma once
// The system's file dialogs for one file, awaited without a nested loop: the
// dialog is opened with open() and its finish resumes the caller. Tests
// install a fake with setFilePicker().
//
//   auto target = co_await filePicker().saveFile({.suggestedName = name, .initialDirectory = downloads});
//   auto chosen = co_await filePicker().openFile({.extensions = {QStringLiteral("png")}});

#include <optional>

#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace corvanta::platform {

struct SaveFileRequest {
    QString suggestedName;
    QString initialDirectory;
    bool operator==(const SaveFileRequest&) const = default;
};

struct OpenFileRequest {
    QString initialDirectory;
    QStringList extensions;  // without the dot; empty: any file
    bool operator==(const OpenFileRequest&) const = default;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen path (an existing file's overwrite already confirmed), or
    // none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> openFile(OpenFileRequest request) = 0;
};

class QtFilePicker final : public FilePicker {
public:
    // The dialogs open over parent (none: on their own).
    void setParent(QWidget* parent) { parent_ = parent; }

    QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(OpenFileRequest request) override;

    // "Files (*.png *.jpg)" for {"png", "jpg"}, on Linux without regard to
    // case ("Files (*.[pP][nN][gG] *.[jJ][pP][gG])"); empty for none.
    static QString nameFilter(const QStringList& extensions);

private:
    QPointer<QWidget> parent_;
};

// The file picker of this process: the installed one, else the system's.
FilePicker& filePicker();
QtFilePicker& systemFilePicker();
FilePicker* setFilePicker(FilePicker* picker);

}  // namespace corvanta::platform
