#pragma once
// The page of the navigation item "more": the client configuration's
// banners and the groups of link tiles of the links document, with a
// rate-limited refresh button and pull-to-refresh.
//
//   window::registerNavigationPage(core::PageLabel::more, [](QWidget* p) { return new MoreLinksPage(p); });

#include <memory>
#include <vector>

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "account/more_links_page_state.h"

namespace corvanta::widgets {
class AnimationController;
class PageScaffold;
class RemoteImage;
class RefreshIndicator;
}

namespace corvanta::account {

// Tile columns for an available width: 8 above 1200, 6 above 900, 4 above
// 600, 3 above 400, else 2.
int moreLinksColumnCount(int width);

// Look of the page, named once.
namespace moreLinksLook {
inline constexpr int tileSpacing = 10;
inline constexpr int tilePadding = 12;
inline constexpr double tileRadius = 16;
inline constexpr int imageSide = 52;
inline constexpr int imageDecodeSide = 104;
inline constexpr double imageRadius = 12;
inline constexpr int imageTextGap = 8;
inline constexpr int textLines = 2;
inline constexpr int sectionGap = 20;
inline constexpr int headerBelow = 12;
inline constexpr int headerLeft = 4;
inline constexpr int accentWidth = 3, accentHeight = 18;
inline constexpr int carouselGap = 16;
inline constexpr int stateIconSide = 64;
inline constexpr int wideMargin = 20, narrowMargin = 16, verticalMargin = 12;
inline constexpr int wideMarginAbove = 800;
}  // namespace moreLinksLook

// One group: the header row and its grid of tiles, painted as one widget.
class MoreLinkGroupView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoreLinkGroupView)

public:
    enum class ImageState { none, loading, loaded, failed };

    MoreLinkGroupView(QString name, std::vector<MoreLinkItem> items, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const std::vector<MoreLinkItem>& items() const { return items_; }
    int columnCount() const { return moreLinksColumnCount(width()); }
    QRect tileRect(int index) const;
    // Loading also before the tile was first in view.
    ImageState imageStateAt(int index) const;
    // The picture's fade-in once it arrived: 0 to 1 over 200 ms (1 for a
    // picture that was already there when the tile came into view).
    double pictureOpacityAt(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void tileClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int headerHeight() const;
    int tileHeight() const;
    int tileAt(const QPoint& pos) const;
    void ensureImage(int index);
    void paintHeader(QPainter& p);
    void paintTile(QPainter& p, int index);
    void paintImage(QPainter& p, int index, const QRectF& box);
    const QPixmap& roundedPicture(int index);

    QString name_;
    std::vector<MoreLinkItem> items_;
    std::vector<std::shared_ptr<widgets::RemoteImage>> images_;
    struct Rendered {
        qint64 source = 0;  // cache key of the decoded picture
        QPixmap pixmap;
    };
    std::vector<Rendered> rendered_;
    // One per tile whose picture arrived while it was shown, made then.
    std::vector<widgets::AnimationController*> fades_;
    struct Lines {
        double width = -1;  // the width they were laid out for
        QStringList lines;
    };
    std::vector<Lines> lines_;
    int hovered_ = -1;
    int pressed_ = -1;
};

class MoreLinksPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoreLinksPage)

public:
    explicit MoreLinksPage(QWidget* parent = nullptr);
    // With its sources given (tests; the screenshots start no load).
    MoreLinksPage(MoreLinksEnvironment environment, bool startLoads, QWidget* parent = nullptr);

    MoreLinksPageState& state() { return *state_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    QWidget* refreshButton() const { return refreshButton_; }
    // The body shown now (a state view or the refresh indicator round the content).
    QWidget* body() const { return body_; }
    widgets::RefreshIndicator* refreshIndicator() const { return refresh_; }
    std::vector<MoreLinkGroupView*> groupViews() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildStateView(MoreLinksView view);
    QWidget* buildContent();

    MoreLinksPageState* state_;
    widgets::PageScaffold* scaffold_;
    QWidget* refreshButton_ = nullptr;
    QWidget* bodyHost_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* column_ = nullptr;
    widgets::RefreshIndicator* refresh_ = nullptr;
};

// The page as the navigation builds it.
void registerMoreLinksPage();

}  // namespace corvanta::account
