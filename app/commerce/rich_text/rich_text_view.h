#pragma once
// Panel texts (notices, knowledge articles, plan descriptions) as native rich
// text: one light widget that lays out and paints its own QTextDocument (no
// text browser, no scroll area: the plans page shows dozens), with link
// taps hit-tested through the document layout.
//
// Nothing is ever read from disk or from Qt resources for a panel text:
// images come over http or https through the network image loader, every
// other resource is empty. Only http and https links reach the browser.
//
//   auto* body = buildNoticeRichText(notice.content, this);
//   column->addWidget(body);

#include <memory>
#include <optional>

#include <QFont>
#include <QWidget>

#include "commerce/rich_text/rich_text_styles.h"

class QTextDocument;

namespace corvanta::widgets {
class RemoteImage;
}

namespace corvanta::commerce {

class PanelImageHandler;

class RichTextView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichTextView)

public:
    ~RichTextView() override;

    RichTextKind kind() const { return kind_; }
    // The HTML as laid out (after classification and conversion).
    const QString& html() const { return html_; }
    QTextDocument& document() const { return *document_; }
    // The link under pos (widget coordinates), empty when none.
    QString anchorAt(QPoint pos) const;
    // Where the block named name (a heading's id) starts, in widget
    // coordinates; absent when no block has that name.
    std::optional<double> anchorTop(const QString& name) const;
    // Scrolls the scroll area this view sits in so the block named name is
    // at its top. False when there is no such block or no scroll area.
    bool scrollToAnchor(const QString& name);
    // The number of images still loading.
    int loadingImages() const;
    // The state of the picture at src, once the layout asked for it.
    const widgets::RemoteImage* imageAt(const QString& src) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    RichTextView(RichTextKind kind, QString html, bool compact, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void singleSpaceImageLines();
    void layoutFor(int width) const;
    void followTheme();
    void imagesChanged();
    void paintDecorations(QPainter& p) const;

    RichTextKind kind_;
    QString html_;
    bool compact_;
    std::unique_ptr<QTextDocument> document_;
    std::unique_ptr<PanelImageHandler> images_;
    QString pressedAnchor_;
    QObject* watchedScope_ = nullptr;
    mutable int laidOutWidth_ = -2;
    // The default font and sheet the document was last built with.
    struct BuiltWith {
        QFont font;
        QString sheet;
    };
    std::optional<BuiltWith> builtWith_;
};

class NoticeRichText final : public RichTextView {
    Q_OBJECT
public:
    NoticeRichText(const QString& text, QWidget* parent = nullptr);
};

class ArticleRichText final : public RichTextView {
    Q_OBJECT
public:
    ArticleRichText(const QString& text, QWidget* parent = nullptr);
};

// As wide as its content needs (up to the width it is given).
class CompactRichText final : public RichTextView {
    Q_OBJECT
public:
    CompactRichText(const QString& html, bool compact, QWidget* parent = nullptr);
};

NoticeRichText* buildNoticeRichText(const QString& text, QWidget* parent = nullptr);
ArticleRichText* buildArticleRichText(const QString& text, QWidget* parent = nullptr);
CompactRichText* buildCompactRichText(const QString& html, bool compact, QWidget* parent = nullptr);

// Hands an http or https link to the browser; any other scheme, a relative
// link or no link does nothing. True when handed over. A link "#id" within
// the text never comes here: the view scrolls to that heading.
bool openLinkExternally(const QString& link);

}  // namespace corvanta::commerce
