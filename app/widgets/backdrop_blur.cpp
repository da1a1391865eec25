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

// Division by the window through a 16-bit reciprocal (exact for the sums a
// flat image gives, within one step otherwise).
inline std::uint32_t divide(std::uint32_t v, std::uint32_t reciprocal)
{
    return (v * reciprocal + 32768u) >> 16;
}

// Channel sums two to a word: red and blue in one, alpha and green in the
// other, each in 16 bits (a window of 11 sums to at most 2805).
struct Sum {
    std::uint32_t rb = 0, ag = 0;
};

inline std::uint32_t pack(const Sum& sum, std::uint32_t reciprocal)
{
    return (divide(sum.ag >> 16, reciprocal) << 24) | (divide(sum.rb >> 16, reciprocal) << 16) |
           (divide(sum.ag & 0xFFFF, reciprocal) << 8) | divide(sum.rb & 0xFFFF, reciprocal);
}

inline void addPixel(Sum& sum, std::uint32_t px)
{
    sum.rb += px & 0x00FF00FF;
    sum.ag += (px >> 8) & 0x00FF00FF;
}

inline void subPixel(Sum& sum, std::uint32_t px)
{
    sum.rb -= px & 0x00FF00FF;
    sum.ag -= (px >> 8) & 0x00FF00FF;
}

// A box of radius r along every row.
void boxRows(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int r)
{
    const auto window = static_cast<std::uint32_t>(2 * r + 1);
    const std::uint32_t reciprocal = (65536u + window / 2) / window;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = src + static_cast<std::ptrdiff_t>(y) * w;
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * w;
        Sum sum;
        for (int k = -r; k <= r; ++k)
            addPixel(sum, row[mirror(k, w)]);
        for (int x = 0; x < w; ++x) {
            out[x] = pack(sum, reciprocal);
            addPixel(sum, row[x + r + 1 < w ? x + r + 1 : mirror(x + r + 1, w)]);
            subPixel(sum, row[x - r >= 0 ? x - r : mirror(x - r, w)]);
        }
    }
}

// A box of radius r down every column, streaming rows (cache friendly).
void boxColumns(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int r)
{
    const auto window = static_cast<std::uint32_t>(2 * r + 1);
    const std::uint32_t reciprocal = (65536u + window / 2) / window;
    std::vector<Sum> sums(static_cast<std::size_t>(w));
    const auto rowAt = [&](int y) { return src + static_cast<std::ptrdiff_t>(mirror(y, h)) * w; };
    for (int k = -r; k <= r; ++k) {
        const std::uint32_t* row = rowAt(k);
        for (int x = 0; x < w; ++x)
            addPixel(sums[static_cast<std::size_t>(x)], row[x]);
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * w;
        const std::uint32_t* in = rowAt(y + r + 1);
        const std::uint32_t* gone = rowAt(y - r);
        for (int x = 0; x < w; ++x) {
            Sum& sum = sums[static_cast<std::size_t>(x)];
            out[x] = pack(sum, reciprocal);
            addPixel(sum, in[x]);
            subPixel(sum, gone[x]);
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

namespace {

// Half the size, each pixel the mean of a 2 x 2 block (the last row or
// column repeated on an odd size).
QImage halve(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = (image.width() + 1) / 2, h = (image.height() + 1) / 2;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const auto* r0 = reinterpret_cast<const std::uint32_t*>(image.constScanLine(2 * y));
        const auto* r1 = reinterpret_cast<const std::uint32_t*>(image.constScanLine(std::min(2 * y + 1, image.height() - 1)));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, image.width() - 1);
            Sum s;
            addPixel(s, r0[x0]);
            addPixel(s, r0[x1]);
            addPixel(s, r1[x0]);
            addPixel(s, r1[x1]);
            s.rb += 0x00020002;
            s.ag += 0x00020002;
            o[x] = (((s.ag >> 2) & 0x00FF00FF) << 8) | ((s.rb >> 2) & 0x00FF00FF);
        }
    }
    return out;
}

QImage blurAt(const QImage& image, double sigmaPx)
{
    QImage work = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = work.width(), h = work.height();
    std::vector<std::uint32_t> a(static_cast<std::size_t>(w) * h), b(a.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(work.constScanLine(y)), w,
                    a.data() + static_cast<std::ptrdiff_t>(y) * w);
    for (int r : BackdropBlur::boxRadii(sigmaPx)) {
        boxRows(a.data(), b.data(), w, h, r);
        boxColumns(b.data(), a.data(), w, h, r);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        std::copy_n(a.data() + static_cast<std::ptrdiff_t>(y) * w, w, reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
    return out;
}

}  // namespace

QImage BackdropBlur::apply(const QImage& image) const
{
    if (image.isNull())
        return image;
    const double sigmaPx = sigma_ * image.devicePixelRatio();
    QImage out;
    if (sigmaPx >= 4 && image.width() >= 8 && image.height() >= 8) {
        // A blur this wide keeps no detail finer than two pixels: blurring
        // at half size (half the sigma) and scaling back looks the same at a
        // quarter of the cost.
        const QImage half = halve(image);
        out = blurAt(half, sigmaPx / 2)
                  .scaled(image.width(), image.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        out = blurAt(image, sigmaPx);
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

}  // namespace corvanta::widgets
