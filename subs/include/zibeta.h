// The beta family: ln B(a, b), the regularized incomplete beta function with
// the beta density, its inverse, the F quantile and the log beta density.
// Plain functions: no state, no allocation.
#pragma once
#include <cstdint>

// ln B(a, b); 99 when a <= 0 or b <= 0 (or either is unusable).
double zlbeta(double a, double b);
// I_x(a, b) and the beta density at x. Status 0; 1 when a or b exceeds 2^53
// (outputs untouched); -1 with I = -1 and density 0 for arguments outside the
// domain, unusable ones, or a continued fraction that did not converge outside
// the large-shape band.
int32_t zibeta(double x, double a, double b, double* result, double* density);
// x with I_x(a, b) = alpha. Status 1 (x = -1) when zibeta fails, the arguments
// are unusable, or 30 evaluations did not reach the tolerance.
int32_t zprobin(double alpha, double a, double b, double* x);
// The F value whose upper-tail probability is alpha; -1 for bad arguments or a
// failed inversion.
double zqunf(double alpha, double df1, double df2);
// The F quantile at lower-tail probability p into *f; status 1 when it fails.
int32_t zqf(double p, double df1, double df2, double* f);
// ln of the beta density at x. Status 1 outside the domain; at x = 0 ln b
// when a = 1, at x = 1 ln a when b = 1, else missing there.
int32_t zldnbet(double x, double a, double b, double* log_density);
