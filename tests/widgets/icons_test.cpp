// The icon table: every entry is one glyph of the installed font, unknown code
// points paint nothing.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include "widgets/icons.h"

namespace corvanta::widgets {
namespace {

int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

QImage paintOne(IconCode code, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintIcon(p, code, QRectF(0, 0, size, size), Qt::black);
    return image;
}

TEST(Icons, TheFontIsInstalled)
{
    EXPECT_TRUE(QFontDatabase::families().contains(iconFontFamily()));
}

TEST(Icons, EveryTableEntryShapesToOneGlyph)
{
    const std::vector<IconCode> codes = iconCodes();
    ASSERT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    ASSERT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "no code point twice";
    for (IconCode code : codes) {
        const QString name = iconName(code);
        EXPECT_EQ(shapedGlyphCount(name, 24), 1) << std::hex << static_cast<unsigned>(code) << " " << name.toStdString();
    }
    EXPECT_GT(shapedGlyphCount(QStringLiteral("no_such_icon_name"), 24), 1) << "the check catches a missing name";
}

TEST(Icons, NamedCodePointsOfThePages)
{
    struct Case {
        IconCode code;
        const char* name;
    };
    for (const Case c : {Case{0xE047, "add"}, Case{0xE156, "check"}, Case{0xE514, "refresh"},
                         Case{58332, "menu"}, Case{984988, "space_dashboard"}, Case{0xE1B9, "delete"},
                         Case{0xE6BD, "visibility"}, Case{0xE6BE, "visibility_off"}})
        EXPECT_EQ(iconName(c.code), QString::fromLatin1(c.name)) << std::hex << static_cast<unsigned>(c.code);
}

TEST(Icons, KnownCodePaintsUnknownCodePaintsNothing)
{
    EXPECT_GT(inkedPixels(paintOne(0xE514, 24)), 20);
    EXPECT_TRUE(iconName(0xE000).isEmpty());
    EXPECT_EQ(inkedPixels(paintOne(0xE000, 24)), 0);
    MaterialIcon unknown(0xE000, 32);
    EXPECT_EQ(unknown.size(), QSize(32, 32)) << "the box keeps its size";
}

}  // namespace
}  // namespace corvanta::widgets
