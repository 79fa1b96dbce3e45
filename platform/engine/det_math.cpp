#include "platform/engine/det_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace skarm::detmath {

namespace {

// Everything is worked out in double and rounded to float once at the end: the double
// result is within a few units of its last place, far below float's, so the float is the
// correctly rounded one but for the rarest ties, and the same on every target.
constexpr double kPiOver2Hi = 1.57079632673412561417e+00;  // the first 33 bits of pi/2
constexpr double kPiOver2Mid = 6.07710050650619224932e-11;
constexpr double kPiOver2Lo = 2.02226624879595063154e-21;
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPiOver2 = 1.57079632679489655800e+00;
constexpr double kPiOver6 = 5.23598775598298815658e-01;
constexpr double kSqrt3 = 1.73205080756887719318e+00;
constexpr double kTanPiOver12 = 2.67949192431122695700e-01;

bool isNan(float x) { return x != x; }

// Taylor series on |r| <= pi/4, enough terms for double precision.
double sinPoly(double r) {
  const double r2 = r * r;
  double term = r, sum = r;
  for (int n = 1; n <= 11; ++n) {
    term = -term * r2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum = sum + term;
  }
  return sum;
}

double cosPoly(double r) {
  const double r2 = r * r;
  double term = 1, sum = 1;
  for (int n = 1; n <= 11; ++n) {
    term = -term * r2 / static_cast<double>((2 * n - 1) * (2 * n));
    sum = sum + term;
  }
  return sum;
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more for huge x, where float has no fraction
// left anyway); k modulo 4 picks the quadrant.
double reduce(double x, int& quadrant) {
  const double k = std::nearbyint(x / kPiOver2);
  double r = x - k * kPiOver2Hi;
  r = r - k * kPiOver2Mid;
  r = r - k * kPiOver2Lo;
  const double m = std::fmod(k, 4.0);
  quadrant = static_cast<int>(m < 0 ? m + 4 : m);
  return r;
}

void sinCosDouble(double x, double& s, double& c) {
  int q = 0;
  const double r = reduce(x, q);
  const double sr = sinPoly(r), cr = cosPoly(r);
  switch (q) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = -sr; break;
    case 2: s = -sr, c = -cr; break;
    default: s = -cr, c = sr; break;
  }
}

// atan on |t| <= tan(pi/12), where the series falls off fast.
double atanSmall(double t) {
  const double t2 = t * t;
  double power = t, sum = t;
  for (int n = 1; n <= 16; ++n) {
    power = -power * t2;
    sum = sum + power / static_cast<double>(2 * n + 1);
  }
  return sum;
}

double atanDouble(double t) {
  const bool negative = t < 0;
  double a = negative ? -t : t;
  bool inverted = false;
  if (a > 1) {
    a = 1 / a;
    inverted = true;
  }
  double result;
  // atan(a) = pi/6 + atan((a*sqrt3 - 1) / (a + sqrt3)) brings (tan(pi/12), 1] into reach.
  if (a > kTanPiOver12) result = kPiOver6 + atanSmall((a * kSqrt3 - 1) / (a + kSqrt3));
  else result = atanSmall(a);
  if (inverted) result = kPiOver2 - result;
  return negative ? -result : result;
}

double asinDouble(double x) {
  // asin(x) = atan(x / sqrt(1 - x^2)); the square root is exact to the last bit everywhere.
  const double c = std::sqrt((1 - x) * (1 + x));
  if (c == 0) return x > 0 ? kPiOver2 : -kPiOver2;
  return atanDouble(x / c);
}

float nanf() { return std::numeric_limits<float>::quiet_NaN(); }

// atan2 with an infinite side: the angle of the direction the infinities point in.
float atan2Infinite(bool yNegative, bool xNegative, bool xInfinite, bool yInfinite) {
  double a;
  if (yInfinite) a = xInfinite ? (xNegative ? 3 * kPi / 4 : kPi / 4) : kPiOver2;
  else a = xNegative ? kPi : 0.0;
  return static_cast<float>(yNegative ? -a : a);
}

}  // namespace

float sin(float x) {
  if (isNan(x) || std::isinf(x)) return nanf();
  if (x == 0) return x;  // keeps the sign of zero
  double s, c;
  sinCosDouble(x, s, c);
  return static_cast<float>(s);
}

float cos(float x) {
  if (isNan(x) || std::isinf(x)) return nanf();
  double s, c;
  sinCosDouble(x, s, c);
  return static_cast<float>(c);
}

void sinCos(float x, float& s, float& c) {
  if (isNan(x) || std::isinf(x)) {
    s = c = nanf();
    return;
  }
  if (x == 0) {
    s = x;
    c = 1;
    return;
  }
  double sd, cd;
  sinCosDouble(x, sd, cd);
  s = static_cast<float>(sd);
  c = static_cast<float>(cd);
}

float tan(float x) {
  if (isNan(x) || std::isinf(x)) return nanf();
  if (x == 0) return x;
  double s, c;
  sinCosDouble(x, s, c);
  return static_cast<float>(s / c);
}

float asin(float x) {
  if (isNan(x) || x > 1 || x < -1) return nanf();
  if (x == 0) return x;
  return static_cast<float>(asinDouble(x));
}

float acos(float x) {
  if (isNan(x) || x > 1 || x < -1) return nanf();
  if (x == 1) return 0;
  return static_cast<float>(kPiOver2 - asinDouble(x));
}

float atan(float x) {
  if (isNan(x)) return x;
  if (std::isinf(x)) return static_cast<float>(x > 0 ? kPiOver2 : -kPiOver2);
  if (x == 0) return x;
  return static_cast<float>(atanDouble(x));
}

float atan2(float y, float x) {
  if (isNan(x) || isNan(y)) return nanf();
  const bool yNegative = std::signbit(y), xNegative = std::signbit(x);
  if (y == 0) {
    // The signs of zero decide, as in the C library.
    if (xNegative) return static_cast<float>(yNegative ? -kPi : kPi);
    return y;
  }
  if (x == 0) return static_cast<float>(yNegative ? -kPiOver2 : kPiOver2);
  if (std::isinf(x) || std::isinf(y)) return atan2Infinite(yNegative, xNegative, std::isinf(x), std::isinf(y));
  const double ratio = static_cast<double>(y) / static_cast<double>(x);
  double a = atanDouble(ratio);
  if (xNegative) a = yNegative ? a - kPi : a + kPi;
  return static_cast<float>(a);
}

}  // namespace skarm::detmath

// The C library's names, defined in the program itself. Natively the dynamic linker binds
// every call (ours, GLM's, the collision library's) to these before the C library's own. A
// static link (the browser's and arm64's) takes them the same way: this file is part of the
// program before the C library's archive is searched, so the archive's members for these names
// are never pulled in (scripts/web-math-check.sh shows where each name resolves).
extern "C" {
float sinf(float x) { return skarm::detmath::sin(x); }
float cosf(float x) { return skarm::detmath::cos(x); }
void sincosf(float x, float* s, float* c) { skarm::detmath::sinCos(x, *s, *c); }
float tanf(float x) { return skarm::detmath::tan(x); }
float asinf(float x) { return skarm::detmath::asin(x); }
float acosf(float x) { return skarm::detmath::acos(x); }
float atanf(float x) { return skarm::detmath::atan(x); }
float atan2f(float y, float x) { return skarm::detmath::atan2(y, x); }
}
