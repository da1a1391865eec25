#pragma once
// The controller's two dialogs: a new mixed port when the one set is taken,
// and the offer of a new version.
//
//   std::optional<int> port = co_await showPortDialog(context, 7890);     // none: cancelled
//   std::optional<bool> go = co_await showUpdateOfferDialog(context, notes, "macOS", "v1.2.0");

#include <optional>

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QScrollArea;

namespace corvanta::widgets {
class Button;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::window {

// The ports a user may pick for the mixed port.
inline constexpr int minUserPort = 1024, maxUserPort = 49151;

// The port as a decimal number within the user ports; none otherwise.
std::optional<int> parseUserPort(const QString& text);

class PortDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortDialog)

public:
    // Opens with port + 1 in the field.
    explicit PortDialog(int port, QWidget* parent = nullptr);

    widgets::TextField* field() const { return field_; }
    widgets::Button* cancelButton() const { return cancel_; }
    widgets::Button* confirmButton() const { return confirm_; }
    // Closes with the field's port when it is a user port; else stays open.
    void confirm();

private:
    widgets::TextField* field_;
    widgets::Button* cancel_;
    widgets::Button* confirm_;
};

class UpdateOfferDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateOfferDialog)

public:
    UpdateOfferDialog(const QString& notes, const QString& platformLabel, const QString& version,
                      QWidget* parent = nullptr);

    widgets::Button* cancelButton() const { return cancel_; }
    widgets::Button* downloadButton() const { return download_; }
    QScrollArea* notesArea() const { return notes_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    widgets::Button* cancel_;
    widgets::Button* download_;
    QScrollArea* notes_;
};

// Opens with port + 1; Confirm accepts only 1024 to 49151.
QCoro::Task<std::optional<int>> showPortDialog(QWidget* context, int port);

// true: download, false: not now, none: closed otherwise.
QCoro::Task<std::optional<bool>> showUpdateOfferDialog(QWidget* context, QString notes, QString platformLabel,
                                                        QString version);

}  // namespace corvanta::window
