// Scrolling pixels under a widget stacked above: what is painted again and
// what the screen then shows; the kit scroll bar that paints its backdrop.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include "widget_test_support.h"
#include "widgets/app_scrollbar.h"
#include "widgets/covered_scroll.h"
#include "widgets/theme.h"

namespace corvanta::widgets {
namespace {

// Opaque stripes a row of 10 px each, drawn from a scroll offset; sums the
// area of the paint events it receives.
class Stripes : public QWidget {
public:
    explicit Stripes(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void scrollTo(int offset)
    {
        const int dy = offset_ - offset;
        offset_ = offset;
        scrollCovered(this, 0, dy);
    }
    double painted = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        for (const QRect& r : e->region())
            painted += double(r.width()) * r.height();
        QPainter p(this);
        const int first = (e->rect().top() + offset_) / 10;
        for (int row = first; row * 10 - offset_ <= e->rect().bottom(); ++row)
            p.fillRect(0, row * 10 - offset_, width(), 10, QColor::fromHsv((row * 37) % 360, 200, 220));
    }

private:
    int offset_ = 0;
};

// What the window shows now against the same window drawn afresh.
bool screenMatchesFreshDrawing(QWidget* top)
{
    const auto* shown = dynamic_cast<QImage*>(top->backingStore()->paintDevice());
    if (!shown)
        return false;
    const QImage fresh = top->grab().toImage().convertToFormat(shown->format());
    return shown->copy(top->rect()) == fresh;
}

TEST(CoveredScroll, MovesThePixelsAroundWhatLiesAboveAndPaintsOnlyTheStripsAndTheCoveredPart)
{
    struct Case {
        const char* name;
        QRect above;  // in the top-level, over the stripes at (10, 10) 300 x 200
        bool coveredByAncestorSibling;
    };
    const Case cases[] = {
        {"a sibling in the corner", {250, 160, 40, 40}, false},
        {"a sibling across the middle", {100, 80, 60, 30}, false},
        {"a sibling of the parent", {250, 160, 40, 40}, true},
        {"nothing above", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget top;
        auto* holder = new QWidget(&top);
        holder->setGeometry(0, 0, 320, 220);
        auto* stripes = new Stripes(holder);
        stripes->setGeometry(10, 10, 300, 200);
        if (c.above.isValid()) {
            auto* cover = new QWidget(c.coveredByAncestorSibling ? &top : holder);
            cover->setGeometry(c.above);
            cover->setAutoFillBackground(true);
        }
        ASSERT_TRUE(test::showWindow(&top, {320, 220}));
        ASSERT_TRUE(QTest::qWaitFor([stripes] { return stripes->painted > 0; }));
        const QRect covered = c.above.translated(-10, -10) & stripes->rect();
        EXPECT_EQ(coveringRects(stripes), covered.isEmpty() ? QList<QRect>{} : QList<QRect>{covered});

        int offset = 0;
        stripes->painted = 0;
        for (const int dy : {3, 7, 12, 1}) {
            offset += dy;
            stripes->scrollTo(offset);
            QCoreApplication::processEvents();
            const double painted = stripes->painted;  // the fresh drawing paints too
            EXPECT_TRUE(screenMatchesFreshDrawing(&top)) << "after " << offset;
            stripes->painted = painted;
        }
        // Each step brings in its strip, twice over the covered columns
        // (below them and above the covered part), and paints that part.
        const double bound = double(stripes->width() + covered.width()) * offset
                             + 4.0 * covered.width() * covered.height();
        EXPECT_LE(stripes->painted, bound);
        EXPECT_GT(stripes->painted, 0.0);
    }
}

TEST(KitScrollBar, ABackdropKeepsTheBarOpaqueUnderEveryStyle)
{
    for (const QString& name : QStyleFactory::keys()) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        QWidget top;
        auto* bar = new KitScrollBar(Qt::Vertical, &top);
        bar->setBackdrop(&ColorScheme::surface);
        bar->setStyle(style.get());
        bar->setGeometry(0, 0, 10, 100);
        ASSERT_TRUE(test::showWindow(&top, {10, 100}));
        EXPECT_TRUE(bar->testAttribute(Qt::WA_OpaquePaintEvent)) << "the widgets beneath stay unpainted";
        bar->setBackdrop(nullptr);
        EXPECT_FALSE(bar->testAttribute(Qt::WA_OpaquePaintEvent));
    }
}

}  // namespace
}  // namespace corvanta::widgets
