#pragma once
// The sizes the dashboard's cards follow: half of the user's text scaling
// reaches them (f = (t - 1) / 2 + 1, no floor, unlike the shared insets), and
// the run time as the power button shows it.
//
//   double h = getDashboardWidgetHeight(1, textScaleOf(this));   // 80 at t = 1
//   formatRunTime(3'725'000);                                     // "01:02:05"

#include <cstdint>

#include <QString>

class QWidget;

namespace corvanta::views {

// The text scale of the window holding w (its theme's).
double textScaleOf(const QWidget* w);

double textScaleFactor(double textScale);
double scaleByTextScale(double x, double textScale);
// Only ever shrinks: x times min(1, f).
double shrinkByTextScale(int x, double textScale);
// rows cards of 80 f with a gap of shrinkByTextScale(14) between them.
double getDashboardWidgetHeight(int rows, double textScale);

// hh:mm:ss; 100 hours and more show as "99:59:59".
QString formatRunTime(std::int64_t ms);

}  // namespace corvanta::views
