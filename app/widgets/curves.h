#pragma once
// The cubic curves of the motion, as pure functions of t in 0..1.
//
//   double v = curves::easeOut(0.5);   // about 0.68

namespace corvanta::widgets {

// A cubic Bezier from (0, 0) to (1, 1) through (a, b) and (c, d).
struct Cubic {
    double a = 0, b = 0, c = 1, d = 1;
    double operator()(double t) const;
};

namespace curves {
inline double linear(double t) { return t; }
inline constexpr Cubic easeOutCubic{0, 0, 0.58, 1};     // "ease-out"
inline constexpr Cubic easeInOutCubic{0.42, 0, 0.58, 1};  // "ease-in-out"
inline constexpr Cubic easeInCubic{0.42, 0, 1, 1};       // "ease-in"
inline constexpr Cubic decelerate{0, 0, 0.2, 1};          // fast out, slow in
inline constexpr Cubic standard{0.2, 0, 0, 1};            // the material standard easing
inline double easeOut(double t) { return easeOutCubic(t); }
inline double easeInOut(double t) { return easeInOutCubic(t); }
}  // namespace curves

}  // namespace corvanta::widgets
