#pragma once
// The round power button of quick connect: a core disc with its icon over
// two wider rings, pulsing (2 s forth and back, eased) while the run is
// started and at rest otherwise. Every layer is a pixmap made once per size,
// state and theme; a frame only places them.
//
//   auto* power = new ConnectPowerButton(180, 72, started, this);
//   connect(power, &ConnectPowerButton::tapped, this, [this] { ... });

#include <QPixmap>
#include <QWidget>

namespace corvanta::widgets {
class AnimationController;
}

namespace corvanta::views {

class ConnectPowerButton : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectPowerButton)

public:
    static constexpr int ringRoom = 32;  // beyond the disc on each side: the rings at their widest and the glow

    ConnectPowerButton(int size, int iconSize, bool isStart, QWidget* parent = nullptr);

    int buttonSize() const { return size_; }
    int iconSize() const { return iconSize_; }
    bool isStart() const { return isStart_; }
    void setSizes(int size, int iconSize);
    // true: the pulse repeats forth and back; false: it stops and resets.
    void setStart(bool isStart);
    widgets::AnimationController* controller() const { return controller_; }

    // The eased values of the current frame.
    double pulseScale() const;
    double glowOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layers {
        QPixmap glow, outerRing, innerRing, disc;
        double dpr = 0;
        QRgb key = 0;  // the primary colour they were made with
        bool dark = false;
        bool start = false;
        int size = 0;
    };
    void ensureLayers();
    bool onDisc(QPointF pos) const;

    int size_;
    int iconSize_;
    bool isStart_;
    bool pressed_ = false;
    bool hovered_ = false;
    widgets::AnimationController* controller_;
    Layers layers_;
};

}  // namespace corvanta::views
