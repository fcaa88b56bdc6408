// Pieces of the incomplete gamma function that the log-scale family shares
// with zigamma (not part of the public headers).
#pragma once
#include <cstdint>

namespace gamma_detail {
// ln of x^(m-1) e^-x / Gamma(m), by the direct or the Stirling form; m - 1 is
// passed as well, exact for a shape raised by 1.
double log_term(double x, double m, double m_minus_1);
// The same for shape a, raised by 1 when below 1 (the term F of the shift).
double raised_log_term(double x, double a);
// Shapes of a billion and more near their centre use the Wilson-Hilferty approximation.
bool wilson_hilferty_band(double x, double m);
double wilson_hilferty_z(double x, double m);
// The lower series S with P(m, x) = exp(log_term) S; status 1 past max_terms.
int32_t lower_series(double x, double m, int32_t max_terms, double tolerance, double* sum);
// Legendre's fraction: Q(m, x) = exp(log_term) C.
int32_t upper_fraction(double x, double m, int32_t passes, double tolerance, double* c);
// The fraction for the lower function: P(m, x) = exp(log_term) S.
int32_t lower_fraction(double x, double m, int32_t first, int32_t passes, double tolerance, double* s);
}  // namespace gamma_detail
