// QR codes: what libqrencode refuses shows the error state, and a drawn code
// has its finder patterns, its quiet zone and whole-pixel modules at every
// device-pixel ratio.

#include <QImage>

#include <gtest/gtest.h>

#include "commerce/qr_code_view.h"

using namespace corvanta::commerce;
using namespace Qt::StringLiterals;

namespace {

// The 7 x 7 finder pattern with its top-left module at (x0, y0): a dark ring,
// a light ring and a dark 3 x 3 centre.
bool hasFinderAt(const QrMatrix& m, int x0, int y0)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int ring = std::min({x, y, 6 - x, 6 - y});
            if (m.at(x0 + x, y0 + y) != (ring != 1))
                return false;
        }
    }
    return true;
}

QImage render(QrCodeView& view, double dpr)
{
    QImage image(QSize(view.width(), view.height()) * dpr, QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

}  // namespace

TEST(QrCode, WhatCannotBeEncodedShowsTheErrorState)
{
    const struct {
        QString text;
        bool encodes;
        int modules;
    } cases[] = {
        {u""_s, false, 0},
        {QString(2331, u'a'), true, 177},  // the most version 40 takes at level M
        {QString(2332, u'a'), false, 0},
        {QString(1165, u'é') + u"a"_s, true, 177},  // 2,331 bytes of UTF-8
        {QString(1166, u'é'), false, 0},
        {u"https://pay.example/order/1"_s, true, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        QrCodeView view;
        view.setText(c.text);
        EXPECT_EQ(view.hasError(), !c.encodes);
        EXPECT_EQ(view.matrix() ? view.matrix()->size : 0, c.modules);
    }
    QrCodeView view;
    view.setText(u"x"_s);
    view.setText(u""_s);
    EXPECT_TRUE(view.hasError());
}

TEST(QrCode, APayloadHasThreeFinderPatterns)
{
    const auto matrix = encodeQrCode(u"https://pay.example/order/2024?trade_no=abc"_s);
    ASSERT_TRUE(matrix);
    const int n = matrix->size;
    EXPECT_TRUE(hasFinderAt(*matrix, 0, 0));
    EXPECT_TRUE(hasFinderAt(*matrix, n - 7, 0));
    EXPECT_TRUE(hasFinderAt(*matrix, 0, n - 7));
    EXPECT_FALSE(hasFinderAt(*matrix, n - 7, n - 7));
}

TEST(QrCode, DrawsWholePixelModulesInsideTheQuietZone)
{
    const QColor dark(0x1A, 0x1C, 0x1E), light(0xFD, 0xFC, 0xFF);
    QrCodeView view;
    view.setDrawnSize(200);
    view.setQuietZone(10);
    view.setColors(dark, light);
    view.setText(u"https://pay.example/order/2024?trade_no=abc"_s);
    const QrMatrix& matrix = *view.matrix();
    for (const double dpr : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(dpr);
        const QImage image = render(view, dpr);
        // The code's extent: from the first to the last dark pixel.
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                ASSERT_TRUE(p == dark.rgba() || p == light.rgba()) << x << "," << y;
                if (p == dark.rgba()) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        }
        const int side = right - left + 1;
        ASSERT_EQ(bottom - top + 1, side);
        ASSERT_EQ(side % matrix.size, 0) << side;
        const int module = side / matrix.size;
        EXPECT_GE(module, int(dpr * 180) / matrix.size - 1);
        const int quiet = int(10 * dpr);
        EXPECT_GE(left, quiet);
        EXPECT_GE(top, quiet);
        EXPECT_GE(image.width() - 1 - right, quiet);
        EXPECT_GE(image.height() - 1 - bottom, quiet);
        // Every module is one uniform block of its own colour.
        for (int my = 0; my < matrix.size; ++my) {
            for (int mx = 0; mx < matrix.size; ++mx) {
                const QRgb want = matrix.at(mx, my) ? dark.rgba() : light.rgba();
                for (int y = 0; y < module; ++y)
                    for (int x = 0; x < module; ++x)
                        ASSERT_EQ(image.pixel(left + mx * module + x, top + my * module + y), want)
                            << "module " << mx << "," << my;
            }
        }
    }
}
