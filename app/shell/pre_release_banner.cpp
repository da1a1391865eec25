/*
 * Stacks a child widget and, if the pre-release flag is set at construction, a painted ribbon over
 * its top right corner. The flag is read once, so a later change does not affect an existing
 * widget. Both become Qt children of the wrapper, which then owns them, and each resize lays them
 * out again.
 */
#include "shell/pre_release_banner.h"

#include <QPainter>
#include <QPainterPath>

#include "storage/global_state.h"

namespace corvanta::shell {

namespace {
constexpr int bannerSize = 56;  // the corner square the ribbon crosses

class CornerBanner final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A ribbon at 45 degrees across the top-end corner.
        p.translate(width(), 0);
        p.rotate(45);
        // After the rotation x runs along the ribbon and y away from the corner, so the band
        // starts 56 * 0.35 = 19.6 pixels in; its ends reach past the square and are clipped.
        const QRectF ribbon(-bannerSize, bannerSize * 0.35, bannerSize * 2, 16);
        p.fillRect(ribbon, QColor(0xA0, 0x00, 0x00, 0xC0));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(10);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(ribbon, Qt::AlignCenter, QStringLiteral("PRE"));
    }
};
}  // namespace

PreReleaseBanner::PreReleaseBanner(QWidget* child, QWidget* parent) : QWidget(parent), child_(child)
{
    child_->setParent(this);
    if (storage::globalState().isPreRelease) {
        banner_ = new CornerBanner(this);
        banner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

bool PreReleaseBanner::showsBanner() const
{
    return banner_ != nullptr;
}

void PreReleaseBanner::resizeEvent(QResizeEvent*)
{
    child_->setGeometry(rect());
    if (banner_) {
        banner_->setGeometry(width() - bannerSize, 0, bannerSize, bannerSize);
        banner_->raise();
    }
}

}  // namespace corvanta::shell
