// Series transformations and their back-transformations. Every element
// routine answers a status and a missing output where it cannot compute.
#include "subs/include/ztstran.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "subs/numeric_constants.h"

namespace {

constexpr double kInvSqrt2Pi = 0.3989422804014327;
constexpr double kNegligible = 1.053671212772351e-08;  // 2^-26.5

double miss() { return numeric_missing(); }
bool missing(double v) { return numeric_unusable(v); }

// Failures that go through here set the output in the same step, so the caller does not read a
// stale value beside the status.
int32_t fail(double* out, int32_t status) {
  *out = miss();
  return status;
}

// The first eight characters of a name, blank-padded.
bool names(const char* name, int32_t length, const char* word) {
  // Both sides are padded to eight, so LOG does not match LOGIT and trailing blanks do not matter.
  // The comparison is case-sensitive, and a word may have at most eight characters, or the copy
  // into want would overrun.
  char padded[8];
  std::memset(padded, ' ', 8);
  std::memcpy(padded, name, size_t(std::clamp(length, 0, 8)));
  char want[8];
  std::memset(want, ' ', 8);
  std::memcpy(want, word, std::strlen(word));
  return std::memcmp(padded, want, 8) == 0;
}

using Inverse = int32_t (*)(double, double, double*);

// Mean and sd by the symmetric quadrature of the inverse g around mu.
int32_t quadrature(double mu, double sigma, double parameter, int32_t nsteps, int32_t h, double* weights, Inverse g,
                   bool lower_positive, int32_t median_failure, double* median, double* mean, double* sd) {
  // The back-transformed centre serves as the median because a monotone function carries the
  // median along.
  const double centre_value = [&] {
    double v;
    const int32_t st = g(mu, parameter, &v);
    return st == 0 ? v : (v = miss(), v);
  }();
  *median = centre_value;
  if (missing(centre_value)) {
    *mean = centre_value, *sd = miss();
    return median_failure;
  }
  // The median is known without sigma and stays set; only the moments are missing.
  if (missing(sigma)) {
    *mean = *sd = miss();
    return -1;
  }
  if (sigma <= std::fabs(mu) * kNegligible) {
    // The limit sigma -> 0: the back-transformed value is the median itself.
    *mean = centre_value, *sd = 0;
    return -1;
  }
  std::vector<double> local;
  // A missing weights[0] marks a table not yet built. The caller's table is filled on first use
  // and reused for later elements, so it needs nsteps + 1 places and a new missing mark when
  // nsteps or h changes. Without one, a local table is built on each call.
  if (!weights) local.assign(size_t(std::max(nsteps, 0)) + 1, miss()), weights = local.data();
  if (missing(weights[0]) && ztstniw(nsteps, h, weights) != 0) {
    *mean = *sd = miss();
    return -1;
  }
  // h steps make one standard deviation and nsteps are taken to each side: h = 10 and nsteps = 30
  // reach 3 sigma in steps of 0.1.
  const double d = sigma / h, tau = kNegligible / nsteps;
  // The centre is counted once; each step then adds a pair of points to the mean in t and to the
  // second moment in u.
  double t = centre_value * weights[0], u = centre_value * centre_value * weights[0];
  for (int32_t i = 1; i <= nsteps; ++i) {
    double up, down = 0;
    if (g(mu + i * d, parameter, &up) != 0) {
      *mean = *sd = miss();
      return 1;
    }
    const double a = up * weights[i];
    double b = 0;
    // For Box-Cox, points at or below zero on the transformed scale are left out and add nothing,
    // and the upper side goes on alone.
    if (!lower_positive || mu - i * d > 0) {
      if (g(mu - i * d, parameter, &down) != 0) {
        *mean = *sd = miss();
        return 1;
      }
      b = down * weights[i];
    }
    t += a + b;
    u += a * up + b * down;
    if (u > 8.988465674311578e307 || b > 8.988465674311578e307) {
      *mean = *sd = miss();
      return 1;
    }
    // Both tails must be negligible before the sum stops, since one side can fade long before the
    // other. If t is zero or negative the test cannot hold and all nsteps are taken.
    if (std::fabs(a) < t * tau && std::fabs(b) < t * tau) break;
  }
  *mean = t;
  // Rounding can push the difference of the two moments slightly below zero, which then counts as
  // no spread.
  const double v = u - t * t;
  *sd = v > 0 ? std::sqrt(v) : 0;
  return 0;
}

int32_t rmse_from(int32_t status, double median, double mean, double sd, double* rmse, bool guard_big) {
  if (missing(median) || missing(mean) || missing(sd)) {
    *rmse = miss();
    return status != 0 ? status : 1;
  }
  // The error is measured about the median, so its square is the variance plus the squared
  // distance from mean to median: sd = 3 and a distance of 4 give 5.
  const double d = mean - median;
  if (guard_big && (sd > numk::big || std::fabs(d) > numk::big)) {
    *rmse = miss();
    return 1;
  }
  const double v = sd * sd + d * d;
  *rmse = v > 0 ? std::sqrt(v) : 0;
  return status;
}

template <typename Element>
int32_t over_vector(int64_t n, Element element) {
  if (n <= 0) return -1;
  bool positive = false;
  // The element is called first in the expression, so an earlier failure does not skip later ones.
  // Only a positive status counts; -1 for a missing input leaves the result at 0.
  for (int64_t i = 0; i < n; ++i) positive = element(i) > 0 || positive;
  return positive ? 1 : 0;
}

}  // namespace

double divide(double a, double b) {
  if (missing(a) || missing(b)) return miss();
  // Passes when the quotient cannot grow or stays below numk::big. Otherwise the answer is held at
  // that bound with the proper sign: 5 / 0 gives big, -5 / 0 gives -big, and 0 / 0 gives 0.
  if (std::fabs(b) >= 1 || std::fabs(a) < std::fabs(b) * numk::big) return a / b;
  if (a == 0) return 0;
  const bool same = b == 0 ? a > 0 : (a > 0) == (b > 0);
  return same ? numk::big : -numk::big;
}

double zpower(double base, double power, int32_t* code) {
  *code = power_code::ok;
  if (missing(base) || missing(power)) return *code = power_code::overflow, miss();
  if (power > 0) {
    if (base == 0) return 0;
    if (power == 1) return base;
  } else {
    // Tested before the zero power, so 0 to the power 0 is an error and not 1.
    if (base == 0) return *code = power_code::zero_base, miss();
    if (power == 0) return 1;
  }
  const bool integer = std::fabs(power) < numk::two_to_53 && power == std::trunc(power);
  bool negate = false;
  if (base < 0) {
    // A negative base has a real power only for whole exponents; the sign is set aside here and
    // put back at the end if the exponent is odd.
    if (!integer) return *code = power_code::negative_base, miss();
    const bool odd = std::fmod(std::fabs(power), 2.0) == 1;
    if (base == -1) return odd ? -1.0 : 1.0;
    negate = odd;
  } else if (base == 1) {
    return 1;
  }
  const double a = std::fabs(base);
  if (std::fabs(power) >= numk::big) {
    // Bases 1 and -1 have already returned, so a is above or below 1. A base of 2 with a huge
    // negative power, or 0.5 with a huge positive one, goes to 0; the other two cases overflow.
    if ((a > 1) != (power > 0)) return 0;
    return *code = power_code::overflow, miss();
  }
  // The size is judged on the logarithm before anything is raised. The factor just above 1 makes
  // borderline cases count as over the limit.
  const double g = std::log(a) * power * 1.0000000000000007;
  if (g >= numk::exp_limit) return *code = power_code::overflow, miss();
  if (g <= numk::exp_underflow) return 0;
  double result;
  // Whole powers of moderate size avoid the general function: for 3 to the 5th, bits 1 and 4 are
  // set, so the result is 3 * 81 = 243. A negative power takes the reciprocal at the end.
  if (integer && std::fabs(g) < 72.0873067782343) {
    // Repeated squaring on |power|.
    uint64_t e = uint64_t(std::fabs(power));
    double square = a;
    result = 1;
    for (; e; e >>= 1, square *= square)
      if (e & 1) result *= square;
    if (power < 0) result = 1 / result;
  } else {
    result = std::pow(a, power);
  }
  return negate ? -result : result;
}

int32_t ztstnm(const char* name, int32_t length) {
  const char* words[] = {"LOG", "SQRT", "LOGIT", "BOXCOX"};
  // The code is the place in the table counted from 1, so reordering the words would change what
  // callers receive.
  for (int32_t k = 0; k < 4; ++k)
    if (names(name, length, words[k])) return k + 1;
  return 0;
}

int32_t ztstopt(const char* name, int32_t length) {
  if (names(name, length, "INVERSE")) return ts_back::inverse;
  if (names(name, length, "MEAN")) return ts_back::mean;
  if (names(name, length, "MEDIAN")) return ts_back::median;
  return 0;
}

int32_t ztstlf(double x, double c, double* out) {
  if (missing(x)) return fail(out, -1);
  if (missing(c)) c = 0;
  // Status 1 means outside the domain and -1 a missing input. The square root below differs in
  // that it accepts a shifted value of exactly 0.
  if (x + c <= 0) return fail(out, 1);
  *out = std::log(x + c);
  return 0;
}

int32_t ztstsf(double x, double c, double* out) {
  if (missing(x)) return fail(out, -1);
  if (missing(c)) c = 0;
  if (x + c < 0) return fail(out, 1);
  *out = std::sqrt(x + c);
  return 0;
}

int32_t ztstgf(double x, double c, double* out) {
  if (missing(x)) {
    *out = x;
    return -1;
  }
  if (missing(c)) c = 1;
  // c brings x onto the scale from 0 to 1: with c = 0.01, x = 80 gives 0.8 / 0.2 = 4. Beyond 1 the
  // denominator is negative and the value refused; at exactly 1 divide() returns its bound, so the
  // logarithm stays finite.
  const double q = divide(c * x, 1 - c * x);
  if (!(q > 0)) return fail(out, 1);
  *out = std::log(q);
  return 0;
}

int32_t ztstbf(double x, double lambda, double* out) {
  if (missing(x)) return fail(out, -1);
  if (missing(lambda)) {
    *out = x;
    return 0;
  }
  // Near zero the formula would divide the difference of two nearly equal numbers by lambda; its
  // limit is the logarithm. ztstbi() uses the same threshold so that the two stay inverse.
  if (std::fabs(lambda) < 1e-8) return ztstlf(x, 0, out);
  int32_t code;
  const double p = zpower(x, lambda, &code);
  if (code != 0) return fail(out, 1);
  const double y = divide(p - 1, lambda);
  // With lambda = 0.5, x = 9 gives (3 - 1) / 0.5 = 4. A quotient that divide() held at its bound
  // is turned into a failure here.
  if (!(std::fabs(y) < numk::big)) return fail(out, 1);
  *out = y;
  return 0;
}

int32_t ztstli(double y, double c, double* out) {
  if (missing(y)) return fail(out, -1);
  if (missing(c)) c = 0;
  if (y > numk::exp_limit) return fail(out, 1);
  *out = std::exp(y) - c;
  return 0;
}

int32_t ztstsi(double y, double c, double* out) {
  if (missing(y)) return fail(out, -1);
  if (missing(c)) c = 0;
  if (std::fabs(y) > numk::big) return fail(out, 1);
  *out = y * y - c;
  return 0;
}

int32_t ztstgi(double y, double c, double* out) {
  if (missing(y)) return fail(out, -1);
  if (missing(c)) c = 1;
  // The ends are settled without calling exp, which would overflow for a very negative y. In
  // between, y = 0 gives 0.5, and c = 0.01 then takes it back to 50.
  const double v = -y < numk::exp_underflow ? 1 : -y > numk::exp_limit ? 0 : 1 / (1 + std::exp(-y));
  *out = divide(v, c);
  return missing(*out) ? 1 : 0;
}

int32_t ztstbi(double y, double lambda, double* out) {
  if (missing(y)) return fail(out, -1);
  if (missing(lambda)) {
    *out = y;
    return 0;
  }
  if (std::fabs(lambda) < 1e-8) return ztstli(y, 0, out);
  int32_t code;
  // With lambda = 0.5, y = 4 gives 3 squared, or 9. A negative base is refused by zpower() unless
  // 1 / lambda is whole.
  const double x = zpower(lambda * y + 1, 1 / lambda, &code);
  if (code != 0) return fail(out, 1);
  *out = x;
  return 0;
}

int32_t ztstf(double x, int32_t kind, double c, double* out) {
  switch (kind) {
    case ts_transform::none: *out = x; return missing(x) ? -1 : 0;
    case ts_transform::log: return ztstlf(x, c, out);
    case ts_transform::sqrt: return ztstsf(x, c, out);
    case ts_transform::logit: return ztstgf(x, c, out);
    case ts_transform::boxcox: return ztstbf(x, c, out);
    default: return fail(out, 1);
  }
}

int32_t ztsti(double y, int32_t kind, double c, double* out) {
  switch (kind) {
    case ts_transform::none: *out = y; return missing(y) ? -1 : 0;
    case ts_transform::log: return ztstli(y, c, out);
    case ts_transform::sqrt: return ztstsi(y, c, out);
    case ts_transform::logit: return ztstgi(y, c, out);
    case ts_transform::boxcox: return ztstbi(y, c, out);
    default: return fail(out, 1);
  }
}

int32_t ztstfv(const double* in, int64_t n, int32_t kind, double c, double* out) {
  // Each input is passed by value before its output is written, so in and out may be the same
  // array.
  return over_vector(n, [&](int64_t i) { return ztstf(in[i], kind, c, &out[i]); });
}

int32_t ztstiv(const double* in, int64_t n, int32_t kind, double c, double* out) {
  return over_vector(n, [&](int64_t i) { return ztsti(in[i], kind, c, &out[i]); });
}

int32_t ztstle(double mu, double sigma, double c, double* median, double* mean, double* sd) {
  *median = *mean = *sd = miss();
  if (missing(mu)) return -1;
  if (missing(c)) c = 0;
  if (mu > numk::exp_limit) return 1;
  const double e = std::exp(mu);
  *median = e - c;
  if (missing(sigma)) return -1;
  // v is half the variance, so w scales the median to the lognormal mean and w * w is
  // exp(sigma^2). For mu = 0, sigma = 1 and c = 0 the median is 1, the mean about 1.649 and the sd
  // about 2.161.
  const double v = sigma * sigma / 2;
  if (v > numk::exp_limit) return 1;
  const double w = std::exp(v);
  if (e > numk::big || w > numk::big) return 1;
  *mean = e * w - c;
  if (e * w > numk::big) return 1;
  const double spread = w * w - 1;
  *sd = spread > 0 ? e * w * std::sqrt(spread) : 0;
  return 0;
}

int32_t ztstse(double mu, double sigma, double c, double* median, double* mean, double* sd) {
  *median = *mean = *sd = miss();
  if (missing(mu)) return -1;
  if (missing(c)) c = 0;
  if (std::fabs(mu) > numk::big) return 1;
  *median = mu * mu - c;
  if (missing(sigma)) return -1;
  const double m2 = mu * mu;
  if (sigma > numk::big || m2 > 8.988465674311578e307 || sigma * sigma > 8.988465674311578e307) return 1;
  // For a normal y the mean of y^2 is mu^2 + sigma^2 and its variance 4 mu^2 sigma^2 + 2 sigma^4:
  // mu = 3 and sigma = 1 with c = 0 give 10 and sqrt(38), about 6.16. Larger moments keep the mean
  // and leave sd missing, as the product would overflow.
  const double s2 = sigma * sigma;
  *mean = m2 + s2 - c;
  if (s2 > 1.3407807929942597e152 || m2 > 1.3407807929942597e152) return 1;
  *sd = std::sqrt((4 * m2 + 2 * s2) * s2);
  return 0;
}

int32_t ztstge(double mu, double sigma, double c, int32_t nsteps, int32_t h, double* weights, double* median,
               double* mean, double* sd) {
  // The logistic inverse accepts points on both sides of zero, so the lower side is taken in full.
  // The Box-Cox call below differs in that and in the status for a failed median.
  return quadrature(mu, sigma, c, nsteps, h, weights, ztstgi, false, 1, median, mean, sd);
}

int32_t ztstbe(double mu, double sigma, double lambda, int32_t nsteps, int32_t h, double* weights, double* median,
               double* mean, double* sd) {
  return quadrature(mu, sigma, lambda, nsteps, h, weights, ztstbi, true, -1, median, mean, sd);
}

int32_t ztstlm(double mu, double sigma, double c, double* median, double* rmse) {
  double mean, sd;
  const int32_t st = ztstle(mu, sigma, c, median, &mean, &sd);
  // Lognormal moments can grow past numk::big, so this form asks for the size check before they
  // are squared.
  return rmse_from(st, *median, mean, sd, rmse, true);
}

int32_t ztstsm(double mu, double sigma, double c, double* median, double* rmse) {
  double mean, sd;
  const int32_t st = ztstse(mu, sigma, c, median, &mean, &sd);
  return rmse_from(st, *median, mean, sd, rmse, false);
}

int32_t ztstgm(double mu, double sigma, double c, int32_t nsteps, int32_t h, double* weights, double* median,
               double* rmse) {
  double mean, sd;
  const int32_t st = ztstge(mu, sigma, c, nsteps, h, weights, median, &mean, &sd);
  return rmse_from(st, *median, mean, sd, rmse, false);
}

int32_t ztstbm(double mu, double sigma, double lambda, int32_t nsteps, int32_t h, double* weights, double* median,
               double* rmse) {
  double mean, sd;
  const int32_t st = ztstbe(mu, sigma, lambda, nsteps, h, weights, median, &mean, &sd);
  return rmse_from(st, *median, mean, sd, rmse, false);
}

int32_t ztste(double mu, double sigma, int32_t kind, double parameter, int32_t nsteps, int32_t h, double* weights,
              double* mean, double* sd) {
  double median;
  switch (kind) {
    // Only the mean is written here; sd keeps what the caller had in it.
    case ts_transform::none: *mean = mu; return missing(mu) ? -1 : 0;
    case ts_transform::log: return ztstle(mu, sigma, parameter, &median, mean, sd);
    case ts_transform::sqrt: return ztstse(mu, sigma, parameter, &median, mean, sd);
    case ts_transform::logit: return ztstge(mu, sigma, parameter, nsteps, h, weights, &median, mean, sd);
    case ts_transform::boxcox: return ztstbe(mu, sigma, parameter, nsteps, h, weights, &median, mean, sd);
    default: *mean = *sd = miss(); return 1;
  }
}

int32_t ztstm(double mu, double sigma, int32_t kind, double parameter, int32_t nsteps, int32_t h, double* weights,
              double* median, double* rmse) {
  switch (kind) {
    case ts_transform::none: *median = mu; return missing(mu) ? -1 : 0;
    case ts_transform::log: return ztstlm(mu, sigma, parameter, median, rmse);
    case ts_transform::sqrt: return ztstsm(mu, sigma, parameter, median, rmse);
    case ts_transform::logit: return ztstgm(mu, sigma, parameter, nsteps, h, weights, median, rmse);
    case ts_transform::boxcox: return ztstbm(mu, sigma, parameter, nsteps, h, weights, median, rmse);
    default: *median = *rmse = miss(); return 1;
  }
}

int32_t ztstev(const double* mu, const double* sigma, int64_t n, int32_t kind, double parameter, int32_t nsteps,
               int32_t h, double* weights, double* mean, double* sd) {
  if (kind == ts_transform::none && n > 0) {
    std::copy_n(mu, n, mean);
    return 0;
  }
  // All elements share the one weights table, so with a caller's table only the first that needs
  // it pays for building it.
  return over_vector(n, [&](int64_t i) { return ztste(mu[i], sigma[i], kind, parameter, nsteps, h, weights, &mean[i], &sd[i]); });
}

int32_t ztstmv(const double* mu, const double* sigma, int64_t n, int32_t kind, double parameter, int32_t nsteps,
               int32_t h, double* weights, double* median, double* rmse) {
  if (kind == ts_transform::none && n > 0) {
    std::copy_n(mu, n, median);
    return 0;
  }
  if (n <= 0) return -1;
  bool any = false;
  // Any status other than 0 counts here, so a missing input gives 1, unlike over_vector(), which
  // looks for positive ones.
  for (int64_t i = 0; i < n; ++i)
    any = ztstm(mu[i], sigma[i], kind, parameter, nsteps, h, weights, &median[i], &rmse[i]) != 0 || any;
  return any ? 1 : 0;
}

int32_t ztstniw(int32_t nsteps, int32_t h, double* weights) {
  if (std::min(nsteps, h) < 1) return -1;
  // Each weight is the normal density at i / h times the step 1 / h, so the centre plus twice the
  // rest comes close to 1 when nsteps spans several h. One side is stored, as the density is
  // symmetric.
  weights[0] = kInvSqrt2Pi / h;
  for (int32_t i = 1; i <= nsteps; ++i) {
    const double z = double(i) / h;
    weights[i] = std::exp(-0.5 * z * z) * kInvSqrt2Pi / h;
  }
  return 0;
}

int32_t ztstgp(const double* x, int64_t n, double* scale) {
  double m = 0;
  for (int64_t i = 0; i < n; ++i)
    if (!missing(x[i])) m = std::max(m, x[i]);
  // m starts at 0, so negative values have no say, and a series without a positive value is
  // refused before the logarithm.
  if (m <= numk::tiny) return fail(scale, -1);
  // The scale is set by the next power of ten at or above the maximum. For 250 that is 1000; for
  // exactly 100 it is 100, and the factor just under 1 keeps the scaled maximum at 0.999999,
  // inside the logit's domain.
  const double k = std::ceil(std::log10(m));
  int32_t code;
  const double p = zpower(10, k, &code);
  if (code != 0) return fail(scale, -1);
  *scale = 0.999999 / p;
  return 0;
}

int32_t ztstbe1(const double* mu, const double* sigma, int64_t count, int32_t terms, double lambda,
                double* coefficients, double* out) {
  // A lambda near zero would send p towards infinity; the negated test refuses NaN as well.
  if (terms < 1 || count < 1 || !(std::fabs(lambda) >= kNegligible)) return -1;
  const double p = 1 / lambda;
  // E[(1 + r e)^p] for a standard normal e: the coefficient of r^(2k) is
  // C(p, 2k) (2k - 1)!!; a whole positive p ends the series at its degree.
  if (p > 0 && p < 2147483647.0 && p == std::trunc(p)) terms = std::min(terms, int32_t(p) / 2);
  double c = 1;
  for (int32_t k = 1; k <= terms; ++k) {
    // Each coefficient follows from the one before. For p = 4 they are 4 * 3 / 2 = 6 and 6 * 2 * 1
    // / 4 = 3, which gives 1 + 6 r^2 + 3 r^4.
    c *= (p - 2 * k + 2) * (p - 2 * k + 1) / (2 * k);
    coefficients[k - 1] = c;
  }
  for (int64_t i = 0; i < count; ++i) {
    if (missing(mu[i]) || missing(sigma[i]) || sigma[i] <= std::fabs(mu[i]) * kNegligible) {
      out[i] = mu[i];
      continue;
    }
    const double r2 = divide(sigma[i], mu[i]) * divide(sigma[i], mu[i]);
    double sum = 1, power = 1;
    for (int32_t k = 0; k < terms; ++k) {
      power *= r2;
      const double term = coefficients[k] * power;
      sum += term;
      // The tolerance is shared out over the number of terms. The series ends at the first term
      // too small to matter beside the sum.
      if (std::fabs(term) < kNegligible / terms * std::fabs(sum)) break;
    }
    out[i] = sum;
  }
  return 0;
}
