/*
 * Shows a notice's title and content in a dialog with a confirm button. The content widget comes
 * from the registered maker, wrapped in a scroller, or else is a NoticeText that renders the HTML
 * itself. NoticeText answers resource requests with nothing and passes clicked links to the
 * platform's opener if that allows them. Both kinds report the same width and a capped height, so
 * long notices scroll inside the dialog.
 */
#include "widgets/notice_popup_dialog.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "platform/url_opener.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

constexpr int contentWidth = 312;  // the dialog's width inside its padding

// Loads nothing: QTextDocument itself would read local files, and the
// browser it would ask reads files and search paths.
class InertDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

NoticeContentMaker& contentMaker()
{
    // Empty until setNoticeContentMaker is called, and an empty maker selects NoticeText.
    static NoticeContentMaker maker;
    return maker;
}

// The made content at the dialog's width, scrolled past the dialog's height.
class NoticeContentScroller : public QScrollArea {
public:
    explicit NoticeContentScroller(QWidget* content)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content takes the viewport's width and wraps there, as there is no horizontal scroll
        // bar.
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
        // Has to follow setWidget, which turns the content's background filling on.
        content->setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        // Wrapping content is measured at the dialog's width, since its plain size hint may assume
        // another one.
        const int h = widget()->hasHeightForWidth() ? widget()->heightForWidth(contentWidth)
                                                   : widget()->sizeHint().height();
        return {contentWidth, std::min(h, NoticePopupDialog::maxContentHeight)};
    }
};

}  // namespace

void setNoticeContentMaker(NoticeContentMaker maker)
{
    // Affects dialogs built from now on; those already open keep their content.
    contentMaker() = std::move(maker);
}

NoticeText::NoticeText(const QString& html, QWidget* parent) : QTextBrowser(parent)
{
    setDocument(new InertDocument(this));
    // The handler belongs to this document's layout, so the document has to be replaced first.
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new InertImages(this));
    // The browser does not navigate by itself but still emits anchorClicked, which is connected
    // below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    viewport()->setAutoFillBackground(false);
    // Stored before applyTheme, which parses it.
    html_ = html;
    applyTheme();
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& href) { openLink(href); });
}

QVariant NoticeText::loadResource(int, const QUrl&)
{
    ++requests_;
    return {};
}

bool NoticeText::openLink(const QUrl& href)
{
    // False means either that the address was not allowed or that the opener failed.
    if (!platform::UrlOpener::isAllowed(href))
        return false;
    return platform::urlOpener().openUrl(href);
}

QSize NoticeText::sizeHint() const
{
    QTextDocument* doc = document();
    doc->setTextWidth(contentWidth);
    const int h = static_cast<int>(std::ceil(doc->size().height()));
    // The height is rounded up with 2 to spare: a document 100.3 high asks for 101 + 2 = 103, up
    // to the cap.
    return {contentWidth, std::min(h + 2, NoticePopupDialog::maxContentHeight)};
}

void NoticeText::applyTheme()
{
    const Theme& t = Theme::of(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, t.colors.onSurfaceVariant);
    pal.setColor(QPalette::Link, t.colors.primary);
    setPalette(pal);
    setFont(t.text.bodyMedium.font());
    // Links take their colour when the text is parsed.
    if (linkColor_ == t.colors.primary.rgba() && !document()->isEmpty())
        return;
    linkColor_ = t.colors.primary.rgba();
    // A default style sheet affects only HTML set after it, so it comes before setHtml.
    document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(t.colors.primary.name()));
    setHtml(html_);
}

bool NoticeText::event(QEvent* event)
{
    // The theme is looked up from this widget, so a new parent can bring other colours.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
        applyTheme();
    return QTextBrowser::event(event);
}

NoticePopupDialog::NoticePopupDialog(const QString& title, const QString& content, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const l10n::LocalizedMessages msgs;
    if (const NoticeContentMaker& make = contentMaker())
        content_ = new NoticeContentScroller(make(content));
    else
        content_ = text_ = new NoticeText(content);
    confirm_ = new Button(msgs.confirm(), ButtonStyle::text());
    connect(confirm_, &Button::clicked, this, [this] {
        // Outside a route there is nothing to close, and the click does nothing.
        if (Route* route = Route::of(this))
            route->close();
    });
    frame_ = new DialogFrame(title, content_, {confirm_});
    layout->addWidget(frame_);
}

QSize NoticePopupDialog::sizeHint() const
{
    return frame_->sizeHint();
}

QCoro::Task<> showNoticePopup(QWidget* context, QString title, QString content)
{
    // The builder holds its own copies of both strings. The dialog's result is dropped; callers
    // learn only that it has ended.
    auto task = showAnimatedDialog<bool>(context, [title, content] { return new NoticePopupDialog(title, content); });
    co_await task;
}

}  // namespace corvanta::widgets
