// The icon table: every entry is one glyph of the installed font, every code
// point the sources under app/ name is in it, unknown code points paint nothing.

#include <gtest/gtest.h>

#include <set>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "widgets/icons.h"

namespace corvanta::widgets {
namespace {

// Checks the icon table from two sides: from its own codes to the font, and from the codes written
// in the app's sources to the table. Both ways go through iconName, which turns a code into the
// text to shape, and shapedGlyphCount, which must then give 1. sourceIconCodes reads the files
// under CORVANTA_APP_SOURCE_DIR at run time, so a code added there is tested without a change
// here. Painting is judged by counting the pixels that paintOne leaves with some alpha.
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
    // A new QImage holds undefined pixels; without the transparent fill the count of inked pixels
    // would include whatever was in memory.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintIcon(p, code, QRectF(0, 0, size, size), Qt::black);
    return image;
}

bool inIconRange(uint value)
{
    // The font's private use areas: the basic one and plane 15.
    return (value >= 0xE000 && value <= 0xF8FF) || (value >= 0xF0000 && value <= 0xFFFFD);
}

// Every code point in an icon range written in the sources: the code points
// are written in hex, and a decimal one in the range counts where its line
// speaks of an icon.
std::set<uint> sourceIconCodes()
{
    // The closing word boundary after at most five digits keeps longer literals out: a colour such
    // as 0xFF1976D2 gives no match, where a looser pattern would cut a false code from it.
    static const QRegularExpression hex(QStringLiteral("\\b0x([0-9A-Fa-f]{4,5})\\b"));
    // The lookbehind stops a match inside a word, a hex literal or the fraction of a decimal
    // number.
    static const QRegularExpression decimal(QStringLiteral("(?<![\\w.])(\\d{5,7})\\b"));
    std::set<uint> codes;
    QDirIterator it(QStringLiteral(CORVANTA_APP_SOURCE_DIR), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            for (const auto& m : hex.globalMatch(line))
                if (const uint v = m.captured(1).toUInt(nullptr, 16); inIconRange(v))
                    codes.insert(v);
            if (!line.contains(QLatin1String("icon"), Qt::CaseInsensitive))
                continue;
            for (const auto& m : decimal.globalMatch(line))
                if (const uint v = m.captured(1).toUInt(); inIconRange(v))
                    codes.insert(v);
        }
    }
    return codes;
}

TEST(Icons, TheFontIsInstalled)
{
    EXPECT_TRUE(QFontDatabase::families().contains(iconFontFamily()));
}

TEST(Icons, EveryTableEntryShapesToOneGlyph)
{
    const std::vector<IconCode> codes = iconCodes();
    ASSERT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // adjacent_find sees only neighbours, so it proves there are no duplicates because the list
    // was found sorted just before.
    ASSERT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "no code point twice";
    for (IconCode code : codes) {
        const QString name = iconName(code);
        EXPECT_EQ(shapedGlyphCount(name, 24), 1) << std::hex << static_cast<unsigned>(code) << " " << name.toStdString();
    }
    EXPECT_GT(shapedGlyphCount(QStringLiteral("no_such_icon_name"), 24), 1) << "the check catches a missing name";
}

TEST(Icons, EveryCodePointOfTheSourcesIsOneGlyph)
{
    const std::set<uint> codes = sourceIconCodes();
    // An unreadable file is skipped by the scan, and a wrong directory gives an empty set, which
    // would let the loop below pass without testing anything.
    ASSERT_GT(codes.size(), 100u) << "the scan reads the sources";
    for (uint code : {0xE5CAu, 0xE875u, 0xE894u, 0xE8BAu, 0xF079Cu})
        EXPECT_TRUE(codes.count(code)) << "the scan sees 0x" << std::hex << code;
    for (uint code : codes) {
        const QString name = iconName(static_cast<IconCode>(code));
        EXPECT_FALSE(name.isEmpty()) << "0x" << std::hex << code << " is not in the table";
        // A missing name has already failed above; shaping an empty text would only add a second
        // failure for the same code.
        if (!name.isEmpty()) {
            EXPECT_EQ(shapedGlyphCount(name, 24), 1) << "0x" << std::hex << code << " " << name.toStdString();
        }
    }
}

TEST(Icons, NamedCodePointsOfThePages)
{
    struct Case {
        IconCode code;
        const char* name;
    };
    // Codes may be given in either base: 58332 is 0xE3DC and 984988 is 0xF079C. Two codes may
    // share a name, as 0xE156 and 0xE5CA do with "check"; it is the codes that must be unique.
    for (const Case c : {Case{0xE047, "add"}, Case{0xE156, "check"}, Case{0xE514, "refresh"},
                         Case{58332, "menu"}, Case{984988, "space_dashboard"}, Case{0xE1B9, "delete"},
                         Case{0xE6BD, "visibility"}, Case{0xE6BE, "visibility_off"},
                         Case{0xE5CA, "check"}, Case{0xE875, "dns"}, Case{0xE894, "language"},
                         Case{0xE8BA, "settings_backup_restore"}})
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
