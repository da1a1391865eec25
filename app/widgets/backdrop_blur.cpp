#include "widgets/backdrop_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace corvanta::widgets {

namespace {

// Mirrors an index outside 0..n-1 back into it (the edge pixel repeated once).
inline int mirror(int i, int n)
{
    while (i < 0 || i >= n) {
        if (i < 0)
            i = -i - 1;
        if (i >= n)
            i = 2 * n - i - 1;
    }
    return i;
}

// One box pass of radius r along each row of w pixels: src rows to dst
// columns (transposed), so two calls blur both ways.
void boxTransposed(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int r)
{
    const int window = 2 * r + 1;
    std::vector<int> idx(static_cast<std::size_t>(w + window));
    for (int i = 0; i < w + window; ++i)
        idx[static_cast<std::size_t>(i)] = mirror(i - r - 1, w);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = src + static_cast<std::ptrdiff_t>(y) * w;
        std::uint32_t a = 0, rr = 0, g = 0, b = 0;
        for (int k = -r; k <= r; ++k) {
            const std::uint32_t px = row[mirror(k, w)];
            a += px >> 24, rr += (px >> 16) & 0xFF, g += (px >> 8) & 0xFF, b += px & 0xFF;
        }
        for (int x = 0; x < w; ++x) {
            if (x > 0) {
                const std::uint32_t in = row[idx[static_cast<std::size_t>(x + 2 * r + 1)]];
                const std::uint32_t out = row[idx[static_cast<std::size_t>(x)]];
                a += (in >> 24) - (out >> 24);
                rr += ((in >> 16) & 0xFF) - ((out >> 16) & 0xFF);
                g += ((in >> 8) & 0xFF) - ((out >> 8) & 0xFF);
                b += (in & 0xFF) - (out & 0xFF);
            }
            const std::uint32_t half = static_cast<std::uint32_t>(window / 2);
            const auto div = [&](std::uint32_t v) { return (v + half) / static_cast<std::uint32_t>(window); };
            dst[static_cast<std::ptrdiff_t>(x) * h + y] = (div(a) << 24) | (div(rr) << 16) | (div(g) << 8) | div(b);
        }
    }
}

}  // namespace

const BackdropBlur& BackdropBlur::instance()
{
    static const BackdropBlur blur;
    return blur;
}

std::array<int, 3> BackdropBlur::boxRadii(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[static_cast<std::size_t>(i)] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

QImage BackdropBlur::apply(const QImage& image) const
{
    if (image.isNull())
        return image;
    QImage work = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = work.width(), h = work.height();
    const auto radii = boxRadii(sigma_ * image.devicePixelRatio());
    std::vector<std::uint32_t> a(static_cast<std::size_t>(w) * h), b(a.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(work.constScanLine(y)), w,
                    a.data() + static_cast<std::ptrdiff_t>(y) * w);
    // Each round blurs the rows and, transposed, the columns; the boxes
    // commute, so three rounds are three boxes each way.
    for (int r : radii) {
        boxTransposed(a.data(), b.data(), w, h, r);
        boxTransposed(b.data(), a.data(), h, w, r);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < h; ++y)
        std::copy_n(a.data() + static_cast<std::ptrdiff_t>(y) * w, w, reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
    return out;
}

}  // namespace corvanta::widgets
