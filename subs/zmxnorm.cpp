// The normal mixture. Probabilities are carried as logarithms; the quantile is
// found inside a bracket of five working entries: 0 and 1 the ends the
// interpolation uses, 2 the newest point, 3 and 4 the bracket's lower and upper end.
#include "subs/include/zmxnorm.h"

#include <algorithm>
#include <cmath>

#include "subs/include/zprbnrm.h"
#include "subs/numeric_constants.h"

namespace {

constexpr double log_zero = -9007199254740992.0;  // stands for ln 0
constexpr double solve_tolerance = 1e-05;
constexpr int32_t solve_passes = 40;

// The five parallel working arrays of the quantile solver.
struct Bracket {
  double point[5];
  double matched[5];
  double log_f[5];
  double log_s[5];
  double term[5];  // ln f, or the slope exp(ln f - ln F) for the bracketed kind
  void copy(int32_t from, int32_t to) {
    point[to] = point[from], matched[to] = matched[from], log_f[to] = log_f[from];
    log_s[to] = log_s[from], term[to] = term[from];
  }
};

struct Outputs {
  double log_f = log_zero, log_s = log_zero, log_d = log_zero;
};

// The three outputs at x. Status 1 when a component's far tail failed.
int32_t evaluate(const NormalMixture& m, double x, Outputs* out) {
  *out = Outputs{};
  for (int64_t i = 0; i < m.n; ++i) {
    // VerifyQ lets a deviation of 0 through; the floor keeps the division below and ln s defined.
    const double s = std::max(m.sds[i], numk::smallest_sd);
    double lp, lq, ld;
    if (zlognrm((x - m.means[i]) / s, &lp, &lq, &ld) != 0) return 1;
    const double lw = std::log(m.weights[i]);
    // Adds weight times tail in logs, so the far tails of single components do not underflow. The
    // cap at 0 absorbs rounding and the small excess over 1 that VerifyQ allows the weights.
    out->log_f = std::min(zlnSumOfExp(out->log_f, lw + lp), 0.0);
    out->log_s = std::min(zlnSumOfExp(out->log_s, lw + lq), 0.0);
    out->log_d = zlnSumOfExp(out->log_d, ld + lw - std::log(s));
  }
  return 0;
}

int32_t evaluate_at_x(NormalMixture* m) {
  Outputs out;
  if (!std::isfinite(m->x) || evaluate(*m, m->x, &out) != 0) {
    m->log_distribution = m->log_survival = m->log_density = numeric_missing();
    return 1;
  }
  m->log_distribution = out.log_f, m->log_survival = out.log_s, m->log_density = out.log_d;
  return 0;
}

// Shell sort that moves the three arrays together, in the mixture's own storage. place_bracket
// walks the means upward and relies on the order; components with equal means may change places.
void sort_by_means(NormalMixture* m) {
  for (int64_t gap = m->n / 2; gap > 0; gap /= 2) {
    for (int64_t g = gap; g < m->n; ++g) {
      for (int64_t j = g - gap; j >= 0 && m->means[j] >= m->means[j + gap]; j -= gap) {
        std::swap(m->means[j], m->means[j + gap]);
        std::swap(m->sds[j], m->sds[j + gap]);
        std::swap(m->weights[j], m->weights[j + gap]);
      }
    }
  }
}

// Evaluates the mixture at entry e's point and fills that entry for the match kind.
int32_t compute_f(const NormalMixture& m, int32_t e, Bracket* b) {
  Outputs out;
  if (evaluate(m, b->point[e], &out) != 0) return 1;
  b->log_f[e] = out.log_f, b->log_s[e] = out.log_s;
  switch (m.match) {
    case mixture_match::log_distribution:
      b->matched[e] = out.log_f, b->term[e] = out.log_d;
      return 0;
    case mixture_match::bracketed:
      b->matched[e] = out.log_f, b->term[e] = std::exp(out.log_d - out.log_f);
      return 0;
    case mixture_match::log_survival:
      b->matched[e] = out.log_s, b->term[e] = out.log_d;
      return 0;
    default:
      return 1000;
  }
}

// The cubic Hermite interpolant of the log distribution over [a, b] (entries 0 and 1).
struct Hermite {
  // fa, fb and ga, gb are the values and slopes at the ends and d is the width b - a. The slope is
  // quadratic and equals ga at a and gb at b whatever beta is; solve_bracketed chooses beta so
  // that value(a) comes out as fa.
  double a, b, d, fa, fb, ga, gb, beta;
  double value(double t) const {
    const double c = t - b, dd = t - a;
    return ((gb * dd * dd * dd + ga * c * c * c) / 3.0 + beta * c * c * (dd / 2.0 - c / 6.0)) / (d * d) +
           (fb - gb * d / 3.0);
  }
  double slope(double t) const {
    const double c = t - b, dd = t - a;
    return (gb * dd * dd + ga * c * c + beta * c * dd) / (d * d);
  }
};

// Newton on the interpolant from `start`; 0 with *t, 1 when an iterate left [a, b].
int32_t hermite_newton(const Hermite& h, double target, double start, double* t) {
  double u = start;
  for (int32_t step = 0; step < 30; ++step) {
    const double change = (h.value(u) - target) / h.slope(u);
    u -= change;
    // A zero slope gives an infinite or NaN iterate, and both fail here.
    if (!(u >= h.a && u <= h.b)) return 1;
    if (std::fabs(change) < 1e-07 * std::max(std::fabs(u), 0.001)) break;
  }
  *t = u;
  return 0;
}

int32_t solve_bracketed(const NormalMixture& m, const Bracket& b, double* next) {
  Hermite h{b.point[0], b.point[1], b.point[1] - b.point[0], b.matched[0], b.matched[1], b.term[0], b.term[1], 0};
  h.beta = 6.0 * ((h.fa - h.fb) / h.d + (h.ga + h.gb) / 3.0);
  double start = h.a;
  const double discriminant = h.beta * h.beta - 4.0 * h.ga * h.gb;
  if (discriminant > 0) {
    const double root = std::sqrt(discriminant);
    // Zeros of the interpolant's slope in terms of r = (t - a) / (t - b), turned back into t on
    // the next line; r = -1 would be the midpoint. If the interpolant at the smaller turning point
    // is not above the target, Newton starts from b.
    const double r1 = (-h.beta - root) / (2.0 * h.gb), r2 = (-h.beta + root) / (2.0 * h.gb);
    const double s = std::min((h.a - r1 * h.b) / (1.0 - r1), (h.a - r2 * h.b) / (1.0 - r2));
    if (!(h.value(s) > m.target)) start = h.b;
  }
  double t;
  if (hermite_newton(h, m.target, start, &t) != 0 &&
      hermite_newton(h, m.target, start == h.a ? h.b : h.a, &t) != 0)
    return 1;
  *next = std::clamp(t, b.point[3], b.point[4]);
  return 0;
}

int32_t solve_approx(const NormalMixture& m, const Bracket& b, double* next) {
  switch (m.match) {
    case mixture_match::log_distribution: {
      // Newton step on ln F from the lower entry: the error in the log times F / f, capped at
      // entry 1. An error of 1 with F / f = 0.5 moves x by 0.5.
      const double a = b.point[0];
      *next = std::min(a + (m.target - b.matched[0]) * std::exp(b.log_f[0] - b.term[0]), b.point[1]);
      return std::isfinite(*next) ? 0 : 1;
    }
    case mixture_match::log_survival: {
      // ln S falls as x grows, with slope -f / S, hence the minus sign and the step from the upper
      // entry.
      const double u = b.point[1];
      *next = std::max(u - (m.target - b.matched[1]) * std::exp(b.log_s[1] - b.term[1]), b.point[0]);
      return std::isfinite(*next) ? 0 : 1;
    }
    case mixture_match::bracketed:
      return solve_bracketed(m, b, next);
    default:
      return 1;
  }
}

void reset_bracket(const NormalMixture& m, Bracket* b) {
  if (m.match == mixture_match::log_distribution) {
    b->copy(2, 0);
  } else if (m.match == mixture_match::log_survival) {
    b->copy(2, 1);
  } else {
    // The newest point replaces the end on its own side of the target, which keeps the target
    // between entries 3 and 4. With a target of -1, a value of -1.4 at entry 2 and -3 at entry 3,
    // entry 3 is replaced.
    const bool above2 = m.target - b->matched[2] >= 0;
    const bool above3 = m.target - b->matched[3] >= 0;
    b->copy(2, above2 == above3 ? 3 : 4);
    b->copy(3, 0);
    b->copy(4, 1);
  }
}

// Narrows a bracket between two means with a point 5 deviations in from one end.
int32_t narrow(NormalMixture* m, Bracket* b, double point) {
  b->point[2] = point;
  if (const int32_t st = compute_f(*m, 2, b)) return st;
  b->copy(2, b->matched[2] > m->target ? 4 : 3);
  return 0;
}

int32_t start_bracketed(NormalMixture* m, Bracket* b, int64_t l) {
  m->match = mixture_match::bracketed;
  // place_bracket filled these entries with ln f; the new kind expects f / F. Their matched values
  // are ln F in both kinds and need no change.
  for (int32_t e : {3, 4}) b->term[e] = std::exp(b->term[e] - b->log_f[e]);
  const double lower = b->point[3] + 5.0 * m->sds[l - 1];
  if (lower < b->point[4])
    if (const int32_t st = narrow(m, b, lower)) return st;
  const double upper = b->point[4] - 5.0 * m->sds[l];
  if (upper > b->point[3])
    if (const int32_t st = narrow(m, b, upper)) return st;
  b->copy(3, 0);
  b->copy(4, 1);
  return 0;
}

// Places the bracket; 0 when the solve loop may start.
int32_t place_bracket(NormalMixture* m, Bracket* b) {
  m->match = mixture_match::log_distribution;
  m->target = std::log(m->p);
  for (int64_t l = 0; l < m->n; ++l) {
    b->point[4] = m->means[l];
    if (const int32_t st = compute_f(*m, 4, b)) return st;
    // Stops at the first mean whose ln F exceeds ln p. If that is the first component, the
    // quantile lies below the smallest mean; otherwise entry 3 holds the previous mean.
    if (b->matched[4] > m->target) {
      if (l > 0) return start_bracketed(m, b, l);
      b->copy(4, 1);
      b->point[0] = m->means[0] + m->sds[0] * zprobit(m->p);
      b->point[3] = b->point[0], b->point[4] = b->point[1];
      return compute_f(*m, 0, b);
    }
    b->copy(4, 3);
  }
  // No mean has ln F above ln p, so the quantile is at or above the largest one and the solve
  // moves to ln S, with target ln(1 - p).
  m->match = mixture_match::log_survival;
  m->target = zln1px(-m->p);
  b->copy(3, 0);
  if (const int32_t st = compute_f(*m, 0, b)) return st;  // log_survival terms at the largest mean
  b->point[1] = m->means[m->n - 1] + m->sds[m->n - 1] * zprobit(m->p);
  b->point[3] = b->point[0], b->point[4] = b->point[1];
  return compute_f(*m, 1, b);
}

int32_t compute_quantile(NormalMixture* m) {
  if (m->n <= 0) return mixture_no_components;
  if (!(m->p > 0 && m->p < 1)) return 1;
  Bracket b{};
  if (const int32_t st = place_bracket(m, &b)) return st;
  // Makes the step test fail on the first pass, so success takes at least two passes.
  double previous = numk::largest;
  for (int32_t pass = 0; pass < solve_passes; ++pass) {
    if (solve_approx(*m, b, &b.point[2]) != 0) return 1;
    if (const int32_t st = compute_f(*m, 2, &b)) return st;
    m->x = b.point[2];
    if (std::fabs(b.matched[2] - m->target) < solve_tolerance &&
        std::fabs(b.point[2] - previous) < solve_tolerance)
      return 0;
    previous = b.point[2];
    reset_bracket(*m, &b);
  }
  return 1;
}

}  // namespace

// The code names the first problem found: n + i for weight i, 2n + i for the deviation or mean of
// component i, 10n for the sum. With n = 3, a bad weight at index 1 gives 4 and a bad deviation
// there 7.
int32_t VerifyQ(NormalMixture* m) {
  const int64_t n = m->n;
  if (n <= 0) return static_cast<int32_t>(10 * n);
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double w = m->weights[i];
    if (!(w > 0 && w <= 1)) return static_cast<int32_t>(n + i);
    sum += w;
    if (sum > 1.000000000000001) return static_cast<int32_t>(10 * n);
    if (!(m->sds[i] >= 0) || !std::isfinite(m->sds[i]) || !std::isfinite(m->means[i]))
      return static_cast<int32_t>(2 * n + i);
  }
  if (sum < 0.9999999999999989) return static_cast<int32_t>(10 * n);
  if (m->options & mixture_option::quantile) sort_by_means(m);
  m->state |= mixture_state::validated;
  return 0;
}

int32_t zmxnorm(NormalMixture* m) {
  // A validated mixture is not examined again, and the sort happens inside VerifyQ, so the
  // quantile option has to be set by the time of validation.
  if (!(m->state & mixture_state::validated))
    if (const int32_t code = VerifyQ(m)) return code;
  if (m->options & mixture_option::quantile) return compute_quantile(m);
  return evaluate_at_x(m);
}
