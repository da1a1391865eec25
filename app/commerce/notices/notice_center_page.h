#pragma once
// The notice centre: the panel's visible notices as collapsible cards (a
// picture 180 high, the rich-text body built when a card first opens), as
// a page with a title bar or as the body of an adaptive sheet. Notices are
// few: a widget per card.
//
//   views::setNoticeCenterPage([](widgets::SheetType t, std::vector<base::Json> initial) {
//       return newNoticeCenterPage(t, std::move(initial));
//   });

#include <memory>
#include <vector>

#include <QWidget>

#include "commerce/notices/notice_state.h"
#include "widgets/sheet_props.h"

class QVBoxLayout;
class QScrollArea;

namespace corvanta::widgets {
class IconButton;
class RefreshIndicator;
class RemoteImage;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class ContentIcon;
class RichTextView;

// A picture as wide as the card, cropped to cover its 180 rows; the
// placeholder box while it fails.
class NoticePicture : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticePicture)

public:
    static constexpr int height = 180;
    explicit NoticePicture(const QString& url, QWidget* parent = nullptr);
    const widgets::RemoteImage* image() const { return image_.get(); }
    bool showsPlaceholder() const;
    QSize sizeHint() const override { return {320, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<widgets::RemoteImage> image_;
};

class NoticeCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeCard)

public:
    NoticeCard(NoticeCenterState* state, int index, NoticeFields fields, QWidget* parent = nullptr);

    int index() const { return index_; }
    const NoticeFields& fields() const { return fields_; }
    QWidget* header() const { return header_; }
    QWidget* hint() const { return hint_; }
    NoticePicture* picture() const { return picture_; }
    // The open body's box; null until the card is first opened.
    QWidget* bodyBox() const { return bodyBox_; }
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoticeCenterState* state_;
    int index_;
    NoticeFields fields_;
    QVBoxLayout* column_;
    QWidget* header_;
    ContentIcon* stateIcon_;
    NoticePicture* picture_ = nullptr;
    QWidget* hint_ = nullptr;
    QWidget* bodyBox_ = nullptr;
};

class NoticeCenterPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeCenterPage)

public:
    // Shows non-empty initialNotices at once, else starts loadNotices.
    NoticeCenterPage(widgets::SheetType sheetType, std::vector<base::Json> initialNotices,
                     NoticeServices services = NoticeServices::standard(), QWidget* parent = nullptr);

    widgets::SheetType sheetType() const { return sheetType_; }
    NoticeCenterState* state() const { return state_; }
    // The frame: a page with its title bar, or the sheet's SheetProps.
    widgets::SheetProps* frame() const { return frame_; }
    widgets::IconButton* refreshAction() const { return refreshAction_; }
    QWidget* body() const { return body_; }
    widgets::RefreshIndicator* refreshIndicator() const { return refresh_; }
    const std::vector<NoticeCard*>& cards() const { return cards_; }
    // The list's side padding for a window width: 16 from 600, else 12.
    static int sidePadding(int windowWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildNoticeFrame();
    // The body: loading, the error with its retry, no notice, or the cards.
    QWidget* buildNoticeBody();
    QWidget* buildNoticeError();
    QWidget* buildNoticeList();
    NoticeCard* buildNoticeCard(int index);
    void rebuild();
    void syncFlags();
    void placeList();

    widgets::SheetType sheetType_;
    NoticeCenterState* state_;
    widgets::SheetProps* frame_ = nullptr;
    widgets::IconButton* refreshAction_ = nullptr;
    QWidget* bodyHost_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* body_ = nullptr;
    widgets::RefreshIndicator* refresh_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    std::vector<NoticeCard*> cards_;
};

// The builder the dashboard's "Notice center" action opens.
QWidget* newNoticeCenterPage(widgets::SheetType sheetType, std::vector<base::Json> initialNotices);

}  // namespace corvanta::commerce
