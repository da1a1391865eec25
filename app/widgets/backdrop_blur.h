#pragma once
// The blur behind sheets and dialogs: a Gaussian of sigma 5 logical pixels
// each way, the image mirrored at its edges. Made once, on first use, and
// kept for the life of the process. Three box passes each way stand in for
// the Gaussian (within a few per cent), at a cost that does not grow with
// sigma; a blur this wide is run at half size and scaled back.
//
//   QImage behind = BackdropBlur::instance().apply(snapshot.toImage());

#include <array>

#include <QImage>

namespace corvanta::widgets {

class BackdropBlur {
public:
    static const BackdropBlur& instance();

    double sigma() const { return sigma_; }
    // The blurred copy of image (at its device pixel ratio).
    QImage apply(const QImage& image) const;
    // The three box radii for sigma in device pixels.
    static std::array<int, 3> boxRadii(double sigma);

private:
    BackdropBlur() = default;
    double sigma_ = 5;
};

}  // namespace corvanta::widgets
