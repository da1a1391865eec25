#pragma once
// Icons by code point: one table from the code points the pages use to the
// ligature names of the installed Material Icons font, drawn as shaped glyph
// runs cached per name and pixel size.
//
//   paintIcon(p, 0xE514, QRectF(0, 0, 24, 24), theme.colors.primary);   // refresh

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "core/widget_factory.h"

class QPainter;

namespace corvanta::widgets {

using core::IconCode;

// The font's ligature name of code, or an empty text for a code point that is
// not in the table.
QString iconName(IconCode code);
// Every code point of the table, ascending.
std::vector<IconCode> iconCodes();

// The icon font family name.
QString iconFontFamily();

// Paints code centred in box at the box's smaller side. An unknown code point
// logs one warning (once per code point) and paints nothing.
void paintIcon(QPainter& painter, IconCode code, const QRectF& box, const QColor& color);

// Loads the icon font's face (unpacked from WOFF2 on first use, about 10 ms,
// once per process): called at a quiet moment, no page's first frame pays it.
void warmIconFont();

// The number of glyphs name shapes into at pixel size px (1 for a name the
// font has as one ligature).
int shapedGlyphCount(const QString& name, int px);

// A square icon of a code point, coloured from the theme's on-surface colour
// unless a colour is set.
class MaterialIcon : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaterialIcon)

public:
    explicit MaterialIcon(IconCode code, int size = 24, QWidget* parent = nullptr);

    void setCode(IconCode code);
    IconCode code() const { return code_; }
    void setColor(const QColor& color);
    void setIconSize(int size);
    int iconSize() const { return size_; }
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconCode code_;
    int size_;
    QColor color_;
};

}  // namespace corvanta::widgets
