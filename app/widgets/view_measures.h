#pragma once
// Values the views size and shade their cards with, each computed on first
// request and kept until the object is replaced. The root's text-scale
// wrapper makes both anew (empty caches) at each rebuild, for its theme and
// the effective text scale.
//
//   TextMeasurer m(theme, 1.2);
//   double line = m.labelSmallHeight();   // laid out once, then cached

#include <functional>
#include <map>
#include <optional>

#include <QColor>
#include <QString>

#include "widgets/theme.h"

namespace corvanta::widgets {

// The cache rule: compute when the name is absent or holds none, store,
// return what is stored. Nothing is removed.
template <typename V>
class MeasureCache {
public:
    V getOrCompute(const QString& name, const std::function<std::optional<V>()>& compute)
    {
        auto& slot = values_[name];
        if (!slot)
            slot = compute();
        return slot.value_or(V{});
    }
    std::size_t size() const { return values_.size(); }

private:
    std::map<QString, std::optional<V>> values_;
};

class TextMeasurer {
public:
    // The theme's styles at textScale (the theme's own text scale undone
    // first, so it is not applied twice).
    TextMeasurer(const Theme& theme, double textScale);

    double bodyMediumHeight();
    double bodySmallHeight();
    double labelSmallHeight();
    double titleSmallHeight();

    double getOrCompute(const QString& name, const std::function<std::optional<double>()>& compute)
    {
        return cache_.getOrCompute(name, compute);
    }
    double textScale() const { return scale_; }

    // Test hook: how many times a text was laid out, process-wide.
    static int layoutCount();

private:
    double heightOf(const QString& name, TextStyle TextTheme::*style);

    TextTheme text_;
    double scale_;
    MeasureCache<double> cache_;
};

class ViewMeasure {
public:
    ViewMeasure(const Theme& theme, double textScale);

    // The secondary container (the secondary colour where the scheme has
    // none) moved 0.2 towards white in a dark scheme, black in a light one.
    QColor darken2SecondaryContainer();
    // The primary container (or primary) moved 0.3 the same way.
    QColor darken3PrimaryContainer();
    double textScale() const { return scale_; }

    QColor getOrCompute(const QString& name, const std::function<std::optional<QColor>()>& compute)
    {
        return cache_.getOrCompute(name, compute);
    }

private:
    ColorScheme colors_;
    double scale_;
    MeasureCache<QColor> cache_;
};

// The framework's colour interpolation: each of alpha, red, green and blue
// moved by t of the way from a to b, clamped.
QColor lerpColor(const QColor& a, const QColor& b, double t);

}  // namespace corvanta::widgets
