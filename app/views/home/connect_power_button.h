#pragma once
// The round power button of quick connect: a core disc with its icon over
// two wider rings, pulsing (2 s forth and back, eased) while the run is
// started and at rest otherwise. The disc is a pixmap made once per size,
// state, theme and pixel ratio, the rings with the glow one per step of the
// pulse (made as first shown; all of it is the primary colour, so a step
// keeps only the alpha of its top half, the bottom mirroring it, and is
// tinted as it is painted: a seventh of the memory of colour frames); a
// frame places them unscaled over a snapshot
// of what lies below, so it repaints the button's own rectangle only. The
// pulse moves in 30 steps a second, on a timer of that rate, and waits while
// the button is hidden.
//
//   auto* power = new ConnectPowerButton(180, 72, started, this);
//   connect(power, &ConnectPowerButton::tapped, this, [this] { ... });

#include <vector>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "widgets/underlay.h"

namespace corvanta::widgets {
class AnimationController;
}

namespace corvanta::views {

class ConnectPowerButton : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectPowerButton)

public:
    static constexpr int ringRoom = 32;  // beyond the disc on each side: the rings at their widest and the glow
    // Smooth for a 2 s pulse whose rings grow by under a pixel a step (at
    // most 0.6 px at the largest size); each step costs a repaint.
    static constexpr int stepsPerSecond = 20;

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
    // The step of the pulse the controller's value falls on.
    int step() const;
    // The bytes the pulse's frames hold now.
    qsizetype frameBytes() const;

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
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Layers {
        QPixmap glow, disc;
        QPixmap hoveredDisc, pressedDisc;  // the disc under its state layer, made at first hover or press
        QPointF discAt;  // where the disc's pixmap lies in the button's box
        std::vector<QImage> pulse;  // by step: the rings and glow's alpha at their strength, top half
        QImage tinted;              // the frame being painted, in the primary colour
        double dpr = 0;
        QRgb key = 0;  // the primary colour they were made with
        bool dark = false;
        bool start = false;
        int size = 0;
    };
    void ensureLayers();
    const QImage& pulseFrame(int step);
    const QImage& tintedFrame(int step);
    const QPixmap& discInState();
    bool onDisc(QPointF pos) const;
    void onTick();
    static double eased(int step);
    double scaleAt(int step) const;
    double glowAt(int step) const;

    int size_;
    int iconSize_;
    bool isStart_;
    bool pressed_ = false;
    bool hovered_ = false;
    int paintedStep_ = -1;
    widgets::AnimationController* controller_;
    Layers layers_;
    widgets::Underlay underlay_{this};
};

}  // namespace corvanta::views
