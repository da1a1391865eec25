#pragma once
// A notice in a dialog: its title over its content. The content is the
// panel operator's HTML, shown as inert rich text: no image or style sheet
// is loaded from anywhere (remote or local), nothing runs, and a link goes
// to the system only when it is http or https.
//
//   co_await showNoticePopup(this, title, content);

#include <QString>
#include <QTextBrowser>
#include <qcoro/qcorotask.h>

namespace corvanta::widgets {

class Button;
class DialogFrame;

// Rich text that loads no resource and hands its links to the URL opener.
class NoticeText : public QTextBrowser {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeText)

public:
    explicit NoticeText(const QString& html, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    QSize sizeHint() const override;
    // Whether any resource was asked for (tests).
    int resourceRequests() const { return requests_; }
    // What a click on href does: the opener for http and https, else nothing.
    static bool openLink(const QUrl& href);

protected:
    bool event(QEvent* event) override;

private:
    void applyTheme();

    QString html_;
    QRgb linkColor_ = 0;
    int requests_ = 0;
};

class NoticePopupDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticePopupDialog)

public:
    static constexpr int maxContentHeight = 360;
    NoticePopupDialog(const QString& title, const QString& content, QWidget* parent = nullptr);

    DialogFrame* frame() const { return frame_; }
    NoticeText* text() const { return text_; }
    Button* confirm() const { return confirm_; }
    QSize sizeHint() const override;

private:
    DialogFrame* frame_;
    NoticeText* text_;
    Button* confirm_;
};

// Resumes when the dialog closes.
QCoro::Task<> showNoticePopup(QWidget* context, QString title, QString content);

}  // namespace corvanta::widgets
