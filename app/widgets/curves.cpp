#include "widgets/curves.h"

#include <algorithm>
#include <cmath>

namespace corvanta::widgets {

namespace {
double bezier(double p1, double p2, double s)
{
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
}  // namespace

double Cubic::operator()(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0)
        return t;
    // x(s) is monotonic for control x values in 0..1: bisect for s.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (bezier(a, c, mid) < t)
            lo = mid;
        else
            hi = mid;
    }
    return bezier(b, d, (lo + hi) / 2);
}

}  // namespace corvanta::widgets
