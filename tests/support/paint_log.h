#pragma once
// The paint events one window's widgets receive while it lives: for each
// widget how many, the region they covered (in the window's coordinates)
// and their area summed over the events (a part painted twice counts twice).
//
//   PaintLog paints(label->window());
//   ...
//   EXPECT_EQ(paints.count(label), 1);

#include <map>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace corvanta::test {

class PaintLog : public QObject {
public:
    explicit PaintLog(const QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;

    int count(const QWidget* w) const { return value(counts_, w); }
    QRegion region(const QWidget* w) const { return value(regions_, w); }
    double area(const QWidget* w) const { return value(areas_, w); }
    // The same for the widgets beneath w: its ancestors.
    int countBeneath(const QWidget* w) const
    {
        int n = 0;
        for (const QWidget* at = w->parentWidget(); at; at = at->parentWidget())
            n += count(at);
        return n;
    }
    QRegion regionWithBeneath(const QWidget* w) const
    {
        QRegion r;
        for (const QWidget* at = w; at; at = at->parentWidget())
            r += region(at);
        return r;
    }
    // Every widget that painted, with its count.
    const std::map<const QWidget*, int>& counts() const { return counts_; }
    void clear()
    {
        counts_.clear();
        regions_.clear();
        areas_.clear();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = e->type() == QEvent::Paint ? qobject_cast<QWidget*>(o) : nullptr;
        if (w && w->window() == window_) {
            const QRegion& region = static_cast<QPaintEvent*>(e)->region();
            ++counts_[w];
            regions_[w] += region.translated(w->mapTo(w->window(), QPoint()));
            for (const QRect& r : region)
                areas_[w] += double(r.width()) * r.height();
        }
        return false;
    }

private:
    template <typename T>
    static T value(const std::map<const QWidget*, T>& map, const QWidget* w)
    {
        const auto it = map.find(w);
        return it == map.end() ? T() : it->second;
    }

    const QWidget* window_;
    std::map<const QWidget*, int> counts_;
    std::map<const QWidget*, QRegion> regions_;
    std::map<const QWidget*, double> areas_;
};

}  // namespace corvanta::test
