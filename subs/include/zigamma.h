// The gamma family: ln Gamma with its Stirling correction, digamma, trigamma,
// the regularized incomplete gamma function with the gamma density, and the
// chi-square upper tail. Plain functions: no state, no allocation.
#pragma once
#include <cstdint>

// ln Gamma(x); -99 for x <= 0; missing for an unusable x.
double zlgamma(double x);
// ln Gamma(x) - [(x - 1/2) ln x - x + ln sqrt(2 pi)], the Stirling series.
double zlgbern(double x);
// Digamma into *psi; status 1 and missing at a pole (a non-positive integer,
// or below -2^53) or for an unusable x.
int32_t zdigama(double x, double* psi);
// Trigamma; at a pole -1e35 with *pole = 1; an unusable x gives missing with *pole = 1.
double ztigama(double x, int32_t* pole);
// P(a, x), Q(a, x) and the gamma density x^(a-1) e^-x / Gamma(a). Status 1 with
// lower and upper -2 and density 0 for a negative or unusable argument or a
// series or continued fraction past its limit.
int32_t zigamma(double x, double a, double* lower, double* upper, double* density);
// The Wilson-Hilferty lower probability with its correction term; upper through the pointer.
double wilhil(double a, double x, double* upper);
// The chi-square upper tail probability (df > 0); missing on failure.
double zpgx2(double x, int64_t df);
double zpgx2f(double x, double df);
// ln of the gamma density. Status 1 for x < 0, a <= 0 or unusable arguments;
// at x = 0: 0 for a = 1, else missing.
int32_t zldngam(double x, double a, double* log_density);
