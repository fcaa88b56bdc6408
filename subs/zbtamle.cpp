// Beta shapes by maximum likelihood. The equations
//   psi(alpha) - psi(alpha + beta) = -a,  psi(beta) - psi(alpha + beta) = -b
// are solved by Newton's method from a start read off a table of shapes: for
// one shape alone, for the symmetric case along the table's diagonal, and in
// two dimensions otherwise.
#include "subs/include/zbtamle.h"

#include <array>
#include <cmath>

#include "subs/include/zigamma.h"
#include "subs/numeric_constants.h"

namespace {

constexpr int kShapes = 35;
constexpr std::array<double, kShapes> kShape = {0.001, 0.01, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9,
                                                1,     2,    3,    4,   5,   6,   7,   8,   9,   10,  20,  30,
                                                40,    50,   60,   70,  80,  90,  100, 200, 400, 800, 1000};
constexpr int kIterations = 50;

struct Tables {
  std::array<double, kShapes> symmetric;  // psi(2x) - psi(x): a = b of the symmetric beta with shapes x
  std::array<double, kShapes> digamma;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables made{};
    for (int i = 0; i < kShapes; ++i) {
      made.digamma[size_t(i)] = digam(kShape[size_t(i)]);
      made.symmetric[size_t(i)] = digam(2 * kShape[size_t(i)]) - made.digamma[size_t(i)];
    }
    return made;
  }();
  return t;
}

double trigam(double x) {
  int32_t pole;
  return ztigama(x, &pole);
}

// Beta alone, alpha given: Newton on psi(alpha + t) - psi(t) = b from t = 0.001.
int32_t beta_alone(double alpha, double b, double* beta, double tolerance, double* residual) {
  double t = 0.001;
  double error = digam(alpha + t) - digam(t) - b;
  for (int i = 0; i < kIterations && std::fabs(error) > tolerance; ++i) {
    const double slope = trigam(alpha + t) - trigam(t);
    if (!(slope != 0)) return 1;
    t -= error / slope;
    if (!(t > 0)) return 1;
    error = digam(alpha + t) - digam(t) - b;
  }
  if (!(std::fabs(error) <= tolerance)) {
    *residual = error * error;
    return 1;
  }
  for (int i = 0; i < 3; ++i) {  // polish while a step still lowers the error
    const double next = t - error / (trigam(alpha + t) - trigam(t));
    const double e = digam(alpha + next) - digam(next) - b;
    if (!(next > 0 && std::fabs(e) < std::fabs(error))) break;
    t = next, error = e;
  }
  *residual = error * error;
  *beta = t;
  return 0;
}

int32_t symmetric(double a, double* alpha, double* beta, double tolerance, double* residual) {
  const Tables& t = tables();
  if (a < t.symmetric[kShapes - 1]) return 1;
  for (int i = 1; i < kShapes; ++i) {
    const double here = t.symmetric[size_t(i)] - a, before = t.symmetric[size_t(i - 1)] - a;
    if (std::fabs(here) <= std::sqrt(tolerance)) {
      *alpha = *beta = kShape[size_t(i)];
      *residual = here * here;
      return 0;
    }
    if ((here < 0) != (before < 0)) {
      *alpha = *beta = intrp3(kShape[size_t(i - 1)], kShape[size_t(i)], a, tolerance, residual);
      return 0;
    }
  }
  return 1;
}

// The start: the table point (alpha_i, beta_j) with the smallest residual.
void table_start(double a, double b, double* alpha, double* beta) {
  double best = numk::largest;
  for (int i = 0; i < kShapes; ++i)
    for (int j = 0; j < kShapes; ++j) {
      const double r = fval(kShape[size_t(i)], kShape[size_t(j)], a, b);
      if (r < best) best = r, *alpha = kShape[size_t(i)], *beta = kShape[size_t(j)];
    }
}

// One Newton step of the two equations from (x, y); false when it cannot be taken.
bool newton_step(double a, double b, double* x, double* y) {
  const double q1 = trigam(*x), q2 = trigam(*y), q = trigam(*x + *y);
  const double d = (q - q1) * (q - q2) - q * q;
  const double r1 = digam(*x) - digam(*x + *y) + a, r2 = digam(*y) - digam(*x + *y) + b;
  if (!(d != 0)) return false;
  double dx = ((q - q2) * r1 - q * r2) / d, dy = ((q - q1) * r2 - q * r1) / d;
  // A step that would leave the positive shapes is shortened until it does not.
  while (!(*x + dx > 0 && *y + dy > 0)) {
    dx *= 0.5, dy *= 0.5;
    if (std::fabs(dx) + std::fabs(dy) < 1e-300) return false;
  }
  *x += dx, *y += dy;
  return true;
}

int32_t both(double a, double b, double* alpha, double* beta, double tolerance, double* residual) {
  double x, y;
  table_start(a, b, &x, &y);
  double r = fval(x, y, a, b);
  for (int i = 0; i < kIterations && !(r < tolerance); ++i) {
    if (!newton_step(a, b, &x, &y)) return 1;
    r = fval(x, y, a, b);
  }
  *residual = r;
  if (!(r < tolerance)) return 1;
  // The tolerance bounds the squared residual, so the shapes are good to
  // about its square root there; the quadratic convergence gives the rest in
  // a step or two more, taken while they still lower the residual.
  for (int i = 0; i < 3; ++i) {
    double nx = x, ny = y;
    if (!newton_step(a, b, &nx, &ny)) break;
    const double nr = fval(nx, ny, a, b);
    if (!(nr < r)) break;
    x = nx, y = ny, r = nr;
  }
  *residual = r;
  *alpha = x, *beta = y;
  return 0;
}

}  // namespace

double digam(double x) {
  if (x < 0.001) return -1000;
  double psi;
  zdigama(x, &psi);
  return psi;
}

double fval(double alpha, double beta, double a, double b) {
  const double s = digam(alpha + beta);
  const double r1 = digam(alpha) - s + a, r2 = digam(beta) - s + b;
  return r1 * r1 + r2 * r2;
}

double intrp3(double x1, double x2, double a, double tolerance, double* residual) {
  auto g = [a](double x) { return digam(2 * x) - digam(x) - a; };
  double g1 = g(x1), g2 = g(x2);
  double x = x1, gx = g1;
  const double enough = std::sqrt(tolerance);
  for (int i = 0; i < 200 && std::fabs(gx) >= enough; ++i) {
    // The secant point, or the midpoint when it falls too near an end of the bracket.
    const double width = x2 - x1;
    x = g2 != g1 ? x1 - g1 * width / (g2 - g1) : 0.5 * (x1 + x2);
    if (!(x > x1 + 0.01 * width && x < x2 - 0.01 * width) || std::fabs(g2 - g1) < 1e-12) x = 0.5 * (x1 + x2);
    gx = g(x);
    if ((gx < 0) == (g1 < 0)) x1 = x, g1 = gx;
    else x2 = x, g2 = gx;
  }
  // |g| below the square root of the tolerance leaves x good to about that;
  // Newton steps finish it while they lower |g| and stay in the bracket.
  for (int i = 0; i < 3; ++i) {
    const double slope = 2 * trigam(2 * x) - trigam(x);
    if (!(slope != 0)) break;
    const double next = x - gx / slope, gn = g(next);
    if (!(next > 0 && std::fabs(gn) < std::fabs(gx))) break;
    x = next, gx = gn;
  }
  *residual = gx * gx;
  return x;
}

int32_t zbtamle(double a, double b, double* alpha, double* beta, double tolerance, double* residual) {
  *residual = numeric_missing();
  if (!(a > 0 && b > 0) || numeric_unusable(a) || numeric_unusable(b)) return 1;
  if (!numeric_unusable(*alpha)) {
    if (!(*alpha > 0)) return 1;
    return beta_alone(*alpha, b, beta, tolerance, residual);
  }
  if (std::fabs(a - b) <= tolerance) return symmetric(a, alpha, beta, tolerance, residual);
  return both(a, b, alpha, beta, tolerance, residual);
}
