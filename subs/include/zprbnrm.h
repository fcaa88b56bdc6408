// The normal distribution: the error function and its complement, the standard
// normal distribution function, both log tails with the Mills ratio, the normal
// quantile; ln(1 + x) and the log of a sum of exponentials used across the
// special functions; the inverse Gaussian distribution function.
// Plain functions: no state, no allocation. A missing, NaN or infinite argument
// gives the missing value (or status 1 where the routine has a status).
#pragma once
#include <cstdint>

namespace calerf_kind {
constexpr int32_t erf = 0;
constexpr int32_t erfc = 1;
}  // namespace calerf_kind

// Stores erf(x) or erfc(x) (kind 0 or 1) in *result; another kind stores missing.
void calerf(double x, double* result, int32_t kind);
double zferf(double x);
double zferfc(double x);
// Phi(x); exactly 0.5 at 0.
double zprbnrm(double x);
// ln Phi(x), ln(1 - Phi(x)), ln phi(x). Status 1 (tails unset) when the Mills
// ratio of a far tail does not converge or x is unusable (all three missing).
int32_t zlognrm(double x, double* log_p, double* log_q, double* log_density);
// Mills ratio (1 - Phi(x)) / phi(x): the continued fraction from 5 on, the
// exponential form below. Status 1 when the fraction did not converge (the
// last convergent is kept) or x is unusable (missing).
int32_t zmillsr(double x, double* ratio);
// The continued fraction of zmillsr alone.
int32_t zcnfmill(double x, double* ratio);
// Phi^-1(p) for 0 <= p <= 1; p = 0 and p = 1 give the fixed ends -sqrt(1416.792837)
// and 7.941345326170997. Outside [0, 1], or unusable: missing.
double zprobit(double p);
// The far-left-tail (Newton on ln Phi) branch of zprobit alone.
double szprobit(double p);
// ln(1 + x); -infinity at -1, missing below.
double zln1px(double x);
// ln(e^a + e^b).
double zlnSumOfExp(double a, double b);
// The same; with clip 1 never above 0 (a log probability).
double LogSumOfExpProb(double a, double b, int32_t clip);
// Distribution function at x of the inverse Gaussian distribution with mean 1
// and the given shape (> 0); 0 for x <= 0 (no mass there).
double zprbigs(double x, double shape);
