// The beta fit. With the location and the width given, the shapes come from
// the likelihood equations (zbtamle); otherwise every free parameter is found
// by minimising the negative log-likelihood with the bounded Newton minimiser,
// from a method-of-moments start.
#include <algorithm>
#include <cmath>
#include <vector>

#include "subs/fit_internal.h"
#include "subs/include/zbtamle.h"
#include "subs/include/zigamma.h"
#include "subs/include/znewdrv.h"

namespace {

// Serves both as an open bound for the minimiser and as the objective's value where no likelihood
// exists.
constexpr double kLargest = numk::largest;
// These index every four-element array here, the Hessian's rows, and the array p that fitbeta
// builds as shape_1, shape_2, location, scale; all must keep the same order.
enum Parameter { kAlpha = 0, kBeta = 1, kTheta = 2, kSigma = 3 };

// The context handed to the minimiser's callbacks. optimise points space at the x, lower and upper
// held in this same object, so it must not be copied or moved once those pointers are set.
struct BetaProblem {
  const FitWork* w;
  OptSettings settings{};
  OptWorkspace space{};
  double x[4], lower[4], upper[4];
  bool fixed[4];
};

double psi(double x) {
  double p;
  zdigama(x, &p);
  return p;
}
double psi1(double x) {
  int32_t pole;
  return ztigama(x, &pole);
}

double neg_log_like(const FitWork& w, const double* p) {
  const double alpha = p[kAlpha], beta = p[kBeta], theta = p[kTheta], sigma = p[kSigma];
  // Parameters whose support ends below the largest value get the worst possible score, so the
  // minimiser has no reason to stay there. Theta is not tested against the minimum here; for a
  // free theta, start keeps its upper bound at or below the minimum.
  if (w.request->maximum > theta + sigma || !(alpha > 0 && beta > 0 && sigma > 0)) return kLargest;
  double s1 = 0, s2 = 0;
  for (int64_t i = 0; i < w.kept; ++i) {
    const double x = w.values[i];
    // The guards keep each logarithm's argument positive, since one zero or negative distance
    // would spoil the whole sum.
    if (x > theta) s1 += std::log(x - theta);
    if (x < theta + sigma) s2 += std::log(theta + sigma - x);
  }
  // With both shapes equal to 1 this reduces to n ln(sigma), the uniform distribution's value,
  // which is a quick check after any change.
  return w.n * (zlgamma(alpha) + zlgamma(beta) - zlgamma(alpha + beta) + (alpha + beta - 1) * std::log(sigma)) -
         (alpha - 1) * s1 - (beta - 1) * s2;
}

double betaNegLogLike(void* context, int32_t) {
  auto* b = static_cast<BetaProblem*>(context);
  return neg_log_like(*b->w, b->space.x);
}

// The exact gradient and packed Hessian; a fixed parameter has a zero
// gradient and the identity's row and column.
void betaDerNegLogLike(void* context) {
  auto* b = static_cast<BetaProblem*>(context);
  const FitWork& w = *b->w;
  const double* p = b->space.x;
  const double alpha = p[kAlpha], beta = p[kBeta], theta = p[kTheta], sigma = p[kSigma], n = w.n;
  double s1 = 0, s2 = 0, t1 = 0, t2 = 0, u1 = 0, u2 = 0;
  for (int64_t i = 0; i < w.kept; ++i) {
    const double x = w.values[i];
    // The reciprocals below need both distances strictly positive, so a value on or beyond either
    // end is left out.
    if (!(x > theta && x < theta + sigma)) continue;
    const double lo = x - theta, hi = theta + sigma - x;
    s1 += std::log(lo), s2 += std::log(hi);
    t1 += 1 / lo, t2 += 1 / hi;
    u1 += 1 / (lo * lo), u2 += 1 / (hi * hi);
  }
  const double ls = std::log(sigma), dab = psi(alpha + beta), tab = psi1(alpha + beta);
  double* g = b->space.gradient;
  // Each entry is the derivative of the expression in neg_log_like, so a change to one must be
  // carried into the other and into the Hessian.
  g[kAlpha] = n * (psi(alpha) - dab + ls) - s1;
  g[kBeta] = n * (psi(beta) - dab + ls) - s2;
  g[kTheta] = (alpha - 1) * t1 - (beta - 1) * t2;
  g[kSigma] = n * (alpha + beta - 1) / sigma - (beta - 1) * t2;
  // Only the lower triangle is filled. The packing loop reads j <= i, row by row, giving ten
  // numbers, and never touches the unset upper half.
  double h[4][4];
  h[kAlpha][kAlpha] = n * (psi1(alpha) - tab);
  h[kBeta][kBeta] = n * (psi1(beta) - tab);
  h[kBeta][kAlpha] = -n * tab;
  h[kTheta][kAlpha] = t1;
  h[kTheta][kBeta] = -t2;
  h[kTheta][kTheta] = (alpha - 1) * u1 + (beta - 1) * u2;
  h[kSigma][kAlpha] = n / sigma;
  h[kSigma][kBeta] = n / sigma - t2;
  h[kSigma][kTheta] = (beta - 1) * u2;
  h[kSigma][kSigma] = -n * (alpha + beta - 1) / (sigma * sigma) + (beta - 1) * u2;
  double* packed = b->space.hessian;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) {
      const bool either = b->fixed[i] || b->fixed[j];
      *packed++ = either ? (i == j ? 1.0 : 0.0) : h[i][j];
    }
  // Zeroed only now because the formulas above fill all four slots, whether or not a parameter is
  // free.
  for (int i = 0; i < 4; ++i)
    if (b->fixed[i]) g[i] = 0;
}

int32_t ConvCheck(void* context) {
  auto* b = static_cast<BetaProblem*>(context);
  double t;
  return znewconv(&b->settings, &b->space, 1e-8, &t);
}

// Location and width given: the shapes from their likelihood equations.
int32_t shapes_only(FitWork* w, double* alpha, double* beta) {
  // fitbeta has already stored theta and sigma and checked that the extremes lie strictly inside
  // the support, so u stays between 0 and 1 and both logs are finite and negative. That is why the
  // means are passed on with their signs turned.
  const double theta = w->theta, sigma = w->sigma;
  double m1 = 0, m2 = 0;
  for (int64_t i = 0; i < w->kept; ++i) {
    const double u = (w->values[i] - theta) / sigma;
    m1 += std::log(u), m2 += std::log(1 - u);
  }
  if (w->kept > 0) m1 /= double(w->kept), m2 /= double(w->kept);
  double residual;
  if (!fit_missing(*alpha) && !fit_missing(*beta)) return 0;
  // Replacing u by 1 - u exchanges the two shapes, so a known beta can be passed in alpha's place
  // with the two means exchanged. The local copy keeps the solver away from the caller's beta.
  if (fit_missing(*alpha) && !fit_missing(*beta)) {
    double held = *beta;  // the roles swap when only beta is given
    return zbtamle(-m2, -m1, &held, alpha, 1e-12, &residual);
  }
  return zbtamle(-m1, -m2, alpha, beta, 1e-12, &residual);
}

// The method-of-moments start of the free parameters, and their bounds.
void start(BetaProblem* b) {
  const FitWork& w = *b->w;
  const FitRequest& r = *w.request;
  // moments returns excess kurtosis, so 3 is added back. For uniform data b1 = 0 and b2 = 1.8,
  // giving s = 4.8 / 2.4 = 2, the sum of the shapes, and then both shapes start at 1.
  const double b1 = w.skewness * w.skewness, b2 = w.kurtosis + 3;
  double s = std::fabs(6 * (b2 - b1 - 1) / (3 * b1 + 6 - 2 * b2));
  // Written as a negated test so that a NaN from 0 / 0 is replaced as well as a tiny sum.
  if (!(s >= 1e-6)) s = 0.1;
  const double spread = std::sqrt((s + 2) * (s + 2) * b1 + 16 * (s + 1));
  const double f = (s + 2) * std::sqrt(b1) / spread;
  const double small = s * (1 - f) / 2, large = s * (1 + f) / 2;
  double* x = b->x;
  // A right skew needs alpha below beta, so the sign of the skewness decides which shape gets the
  // smaller value.
  if (!b->fixed[kAlpha]) x[kAlpha] = w.skewness > 0 ? small : large;
  if (!b->fixed[kBeta]) x[kBeta] = w.skewness > 0 ? large : small;
  const double range = r.maximum - r.minimum;
  if (!b->fixed[kSigma]) {
    x[kSigma] = 0.5 * r.sd * spread;
    if (x[kSigma] < range) x[kSigma] = range + 0.1;
  }
  // Solves mean = theta + sigma alpha / (alpha + beta) for theta, so the shapes and sigma must be
  // settled first.
  if (!b->fixed[kTheta]) {
    x[kTheta] = r.mean - x[kSigma] * x[kAlpha] / (x[kAlpha] + x[kBeta]);
    if (x[kTheta] > r.minimum) x[kTheta] = r.minimum - 0.1;
  }
  // Moving theta down may leave the top short of the maximum. Sigma is widened if free; otherwise
  // theta goes midway between the lowest value that still reaches the maximum and the minimum.
  // With data from 0 to 10 and sigma fixed at 12, that is halfway from -2 to 0, or -1.
  if (x[kTheta] + x[kSigma] < r.maximum) {
    if (!b->fixed[kSigma]) x[kSigma] = r.maximum - x[kTheta] + 0.1;
    else if (!b->fixed[kTheta]) x[kTheta] = (r.maximum - x[kSigma] + r.minimum) / 2;
  }
  for (int i : {kAlpha, kBeta}) b->lower[i] = 0.001, b->upper[i] = kLargest;
  // The bound sits above the range by at most a tenth of the start's own margin, so the start is
  // not pushed onto it: a margin of 0.1 gives 0.002, one of 0.005 gives 0.0005.
  b->lower[kSigma] = range + std::min(0.002, (x[kSigma] - range) / 10), b->upper[kSigma] = kLargest;
  b->lower[kTheta] = -kLargest, b->upper[kTheta] = r.minimum - std::min(0.001, (r.minimum - x[kTheta]) / 10);
  for (int i = 0; i < 4; ++i) {
    // Equal bounds pin a given parameter, replacing the general bounds set just above.
    if (b->fixed[i]) b->lower[i] = b->upper[i] = x[i];
    x[i] = std::clamp(x[i], b->lower[i], b->upper[i]);
  }
}

int32_t optimise(FitWork* w, double p[4]) {
  BetaProblem b;
  b.w = w;
  // A missing entry marks a free parameter. Its marker is copied into x too, and start must
  // overwrite it before the minimiser runs.
  for (int i = 0; i < 4; ++i) b.fixed[i] = !fit_missing(p[i]), b.x[i] = p[i];
  start(&b);
  b.settings.n = 4, b.settings.bounds_form = 1, b.settings.use_defaults = 1;
  // znewwork reports bytes and reads the settings, so they are filled in first; dividing by 8
  // gives the number of doubles.
  std::vector<double> work(size_t(znewwork(&b.settings) / 8));
  b.space.x = b.x, b.space.lower = b.lower, b.space.upper = b.upper, b.space.work = work.data();
  double ridge;
  const int32_t result = znewrap(&b, &b.space, &b.settings, &ridge, betaNegLogLike, betaDerNegLogLike, ConvCheck);
  // A stop at a Hessian that is not positive definite is accepted like convergence. After any
  // other result p is left as it came.
  if (result != opt_result::converged && result != opt_result::not_positive_definite) return 1;
  std::copy_n(b.x, 4, p);
  return 0;
}

// Works in logs and exponentiates once, so large shapes do not overflow midway. Near either end,
// within a relative 1e-7, it returns 0 instead of taking the log of almost nothing.
double beta_density(double x, const FitWork& w) {
  const double top = w.theta + w.sigma;
  if (!(x > w.theta + std::fabs(w.theta) * 1e-7 && x < top - std::fabs(top) * 1e-7)) return 0;
  return std::exp(w.amplitude + (w.shape_1 - 1) * std::log(x - w.theta) + (w.shape_2 - 1) * std::log(top - x) -
                  (w.shape_1 + w.shape_2 - 1) * std::log(w.sigma));
}

}  // namespace

int32_t fitbeta(FitWork* w) {
  FitRequest* r = w->request;
  double p[4] = {r->shape_1, r->shape_2, r->location, r->scale};
  if (!fit_missing(p[kTheta]) && !fit_missing(p[kSigma])) {
    w->theta = p[kTheta], w->sigma = p[kSigma];
    // Strict comparisons, because a value exactly on an end would give log(0) in shapes_only.
    if (!(w->sigma > 0 && r->minimum > w->theta && r->maximum < w->theta + w->sigma)) return 1;
    if (shapes_only(w, &p[kAlpha], &p[kBeta]) != 0) return 1;
  } else if (optimise(w, p) != 0) {
    return 1;
  }
  const double alpha = p[kAlpha], beta = p[kBeta];
  if (!(alpha > 0 && beta > 0 && p[kSigma] > 0)) return 1;
  w->theta = r->location = p[kTheta], w->sigma = r->scale = p[kSigma];
  w->shape_1 = r->shape_1 = alpha, w->shape_2 = r->shape_2 = beta;
  w->density = beta_density;
  // The amplitude is kept as its log: N h Gamma(a + b) / (Gamma(a) Gamma(b)) overflows for large shapes.
  w->amplitude = std::log(w->n * w->h) + zlgamma(alpha + beta) - zlgamma(alpha) - zlgamma(beta);
  fit_span(w, w->theta, w->theta + w->sigma);
  // Only when both shapes exceed 1 is there a single interior mode; otherwise the peak fields are
  // left alone. Shapes 2 and 3 on the unit interval put it at 1/3.
  if (alpha > 1 && beta > 1) {
    w->peak_x = w->theta + w->sigma * (alpha - 1) / (alpha + beta - 2);
    // beta_density reads the amplitude, shapes and support from w, so this must come after they
    // are stored.
    w->peak_y = beta_density(w->peak_x, *w);
  }
  return 0;
}
