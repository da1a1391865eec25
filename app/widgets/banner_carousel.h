#pragma once
// The operator's promotional banners: one rounded tile per view, sliding to
// the next every 4 s (800 ms) and wrapping round when there is more than one,
// with a row of page dots. A drag or a sideways trackpad swipe moves the
// banners with the pointer and settles on the nearer one; automatic advance
// pauses while pressed or swiped. A tap on a tile with a link opens it
// through openCarouselLink.
//
//   auto* carousel = new BannerCarousel({{imageUrl, linkUrl}, ...}, this);

#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "base/scheduler.h"

namespace corvanta::widgets {

class AnimationController;
class PageSwipe;
class RemoteImage;

struct BannerItem {
    QString image;  // http or https address of the picture
    QString link;   // opened on a tap; empty: the tap does nothing
    bool operator==(const BannerItem&) const = default;
};

class BannerCarousel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerCarousel)

public:
    explicit BannerCarousel(std::vector<BannerItem> items, QWidget* parent = nullptr);
    ~BannerCarousel() override;

    static constexpr std::chrono::milliseconds advanceInterval{4000};
    static constexpr std::chrono::milliseconds slideDuration{800};
    static constexpr std::chrono::milliseconds dotDuration{300};
    // From where a swipe lets go to the nearer banner.
    static constexpr std::chrono::milliseconds settleDuration{300};
    // 130 below a screen width of 400, else 180.
    static int heightFor(int screenWidth);

    const std::vector<BannerItem>& items() const { return items_; }
    int currentIndex() const { return current_; }
    // Where the row stands, in banners (1.5: halfway from the second to the
    // third; below 0 or past the last while it wraps round).
    double position() const;
    bool isSwiping() const;
    // Advance, wrap-around and the dots need more than one banner.
    bool isLooping() const { return items_.size() > 1; }
    bool showsDots() const { return isLooping(); }
    // The image state of banner i.
    const RemoteImage& imageAt(int i) const { return *images_.at(std::size_t(i)); }
    // The side of dot i now (10 for the current one, 8 for the others, in
    // between while it animates).
    double dotSide(int i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advance();
    // Slides to banner target (one past the last: the first, wrapping round).
    void slideTo(int target, std::chrono::milliseconds duration);
    void followSwipe(double offset);
    void settleSwipe();
    void holdAnimations(bool held);
    void startTimer();
    void followScreenWidth();
    void requestImages();
    QRectF tileRect(double x) const;
    void paintTile(QPainter& p, int index, double x);
    void paintDots(QPainter& p);

    std::vector<BannerItem> items_;
    std::vector<std::shared_ptr<RemoteImage>> images_;
    int current_ = 0;
    // The slide runs from slideFrom_ to current_, in banners.
    double slideFrom_ = 0;
    double swipeFrom_ = 0;
    PageSwipe* swipe_;
    int height_ = 180;
    AnimationController* slide_;
    std::vector<AnimationController*> dots_;
    base::TimerHandle timer_;
    bool pressed_ = false;
    QPoint pressPos_;
    QWidget* watchedWindow_ = nullptr;
};

// Opens a banner's link in the browser. Only http and https leave the app;
// any other link, or one the system refuses, shows "Unable to open link" for
// 4 s; a failure with an error adds ": " and the error. True when opened.
bool openCarouselLink(QWidget* context, const QString& link);

}  // namespace corvanta::widgets
