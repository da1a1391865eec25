#pragma once
// A notice in a dialog: its title over its content. The content is the
// panel operator's text, shown by the app's notice renderer (installed at
// start-up: Markdown or HTML, pictures only over the network) or, without
// one, as inert rich text: no image or style sheet is loaded from anywhere
// (remote or local), nothing runs, and a link goes to the system only when
// it is http or https.
//
//   setNoticeContentMaker([](const QString& c) -> QWidget* { return new NoticeView(c); });
//   co_await showNoticePopup(this, title, content);

#include <functional>

#include <QString>
#include <QTextBrowser>
#include <QTextObjectInterface>
#include <qcoro/qcorotask.h>

namespace corvanta::widgets {

class Button;
class DialogFrame;

// Makes the widget that shows a notice's content (it sizes by height for width).
using NoticeContentMaker = std::function<QWidget*(const QString& content)>;
void setNoticeContentMaker(NoticeContentMaker maker);

// Pictures in rich text take no room and draw nothing; nothing is loaded
// for them (Qt's own handler reads any file an image names).
class InertImages : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {}; }
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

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
    // The inert text when no content maker is installed, else null.
    NoticeText* text() const { return text_; }
    // What shows the content: the maker's widget or the inert text.
    QWidget* content() const { return content_; }
    Button* confirm() const { return confirm_; }
    QSize sizeHint() const override;

private:
    DialogFrame* frame_;
    NoticeText* text_ = nullptr;
    QWidget* content_;
    Button* confirm_;
};

// Resumes when the dialog closes.
QCoro::Task<> showNoticePopup(QWidget* context, QString title, QString content);

}  // namespace corvanta::widgets
