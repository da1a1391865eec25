/*
 * Draws icons from a font by name: a code is looked up in a table, the name is shaped as text, and
 * the resulting glyph is painted. Shaped glyphs are kept per name and pixel size, so repeated
 * paints skip the text layout. The widget at the end is a thin holder of code, size and colour
 * around paintIcon.
 */
#include "widgets/icons.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "base/log.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

struct IconEntry {
    IconCode code;
    const char* name;
};

// Must stay sorted by ascending code, since iconName searches it by halves, and must not be empty,
// since warmIconFont takes the first entry.
constexpr IconEntry iconTable[] = {
#include "widgets/icons_table.inc"
};

struct ShapedIcon {
    QGlyphRun run;
    QRectF bounds;  // of the run, at the origin
};

QFont iconFont(int px)
{
    QFont f(iconFontFamily());
    f.setPixelSize(std::max(1, px));
    // Without merging, a name the icon font cannot draw is not filled in from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QList<QGlyphRun> shapeRuns(const QString& name, int px)
{
    QTextLayout layout(name, iconFont(px));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that no name wraps, as only one line is created.
    line.setLineWidth(1e6);
    layout.endLayout();
    return layout.glyphRuns();
}

// The pointer leads into the hash, and a later insert may move the entry, so use it before asking
// for another icon. The cache has no lock and never drops entries. A name that gives no run is
// cached too, as an empty one.
const ShapedIcon* shapedIcon(const QString& name, int px)
{
    static QHash<QString, ShapedIcon> cache;
    const QString key = name + QLatin1Char('@') + QString::number(px);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QList<QGlyphRun> runs = shapeRuns(name, px);
        ShapedIcon icon;
        if (!runs.isEmpty()) {
            icon.run = runs.first();
            // Keeps the first glyph alone and puts it at the origin, so the caller's draw position
            // is the glyph's own.
            icon.run.setPositions({QPointF(0, 0)});
            icon.run.setGlyphIndexes({runs.first().glyphIndexes().value(0)});
            icon.bounds = icon.run.rawFont().boundingRect(icon.run.glyphIndexes().value(0));
        }
        it = cache.insert(key, icon);
    }
    return &it.value();
}

}  // namespace

QString iconName(IconCode code)
{
    const auto* end = std::end(iconTable);
    // lower_bound finds the first code not below the wanted one, so equality is still tested: with
    // 10, 20 and 30 in the table, 25 lands on 30 and gives an empty name.
    const auto* it = std::lower_bound(std::begin(iconTable), end, code,
                                      [](const IconEntry& e, IconCode c) { return e.code < c; });
    return it != end && it->code == code ? QString::fromLatin1(it->name) : QString();
}

std::vector<IconCode> iconCodes()
{
    std::vector<IconCode> codes;
    for (const IconEntry& e : iconTable)
        codes.push_back(e.code);
    return codes;
}

QString iconFontFamily()
{
    return QStringLiteral("Material Icons");
}

void warmIconFont()
{
    // Sizes share the face, which the first shaped name loads; each size is
    // still an engine of its own: those the pages use most.
    for (int px : {24, 18, 20, 16})
        shapedIcon(QString::fromLatin1(iconTable[0].name), px);
}

// Bypasses the cache, which holds one glyph at most. A count of 1 fits a name the font joined into
// a single glyph; more means it stayed in pieces.
int shapedGlyphCount(const QString& name, int px)
{
    int n = 0;
    for (const QGlyphRun& run : shapeRuns(name, px))
        n += static_cast<int>(run.glyphIndexes().size());
    return n;
}

void paintIcon(QPainter& painter, IconCode code, const QRectF& box, const QColor& color)
{
    const QString name = iconName(code);
    if (name.isEmpty()) {
        static std::unordered_set<IconCode> warned;
        // insert reports whether the code is new, so an unknown icon is logged once and not on
        // every repaint.
        if (warned.insert(code).second)
            base::appLog(QStringLiteral("unknown icon code point 0x%1").arg(static_cast<uint>(code), 0, 16),
                         base::LogLevel::warning);
        return;
    }
    const int px = static_cast<int>(std::lround(std::min(box.width(), box.height())));
    if (px <= 0)
        return;
    const ShapedIcon* icon = shapedIcon(name, px);
    if (icon->run.glyphIndexes().isEmpty())
        return;
    // The glyphs fill an em square; centre that square in the box.
    const double ascent = icon->run.rawFont().ascent(), descent = icon->run.rawFont().descent();
    // Glyph runs are drawn from the baseline, so the ascent is added to the top of the centred
    // square. In a 24 px box with ascent 22 and descent 2, the baseline is at 12 - 12 + 22 = 22.
    const QPointF origin(box.center().x() - px / 2.0, box.center().y() - (ascent + descent) / 2.0 + ascent);
    painter.save();
    painter.setPen(color);
    painter.drawGlyphRun(origin, icon->run);
    painter.restore();
}

MaterialIcon::MaterialIcon(IconCode code, int size, QWidget* parent) : QWidget(parent), code_(code), size_(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MaterialIcon::setCode(IconCode code)
{
    code_ = code;
    update();
}

void MaterialIcon::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void MaterialIcon::setIconSize(int size)
{
    size_ = size;
    setFixedSize(size, size);
    update();
}

void MaterialIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An unset colour is resolved at each paint, so the icon takes the theme's colour of that
    // moment.
    paintIcon(p, code_, rect(), color_.isValid() ? color_ : Theme::of(this).colors.onSurface);
}

}  // namespace corvanta::widgets
