// Pieces of the incomplete beta function and its inverse that the log-scale
// family shares with zibeta and zprobin (not part of the public headers).
#pragma once
#include <cstdint>

namespace beta_detail {
// Which side the continued fraction runs on: y = x, or y = 1 - x with the
// shapes exchanged; p is the shape of y's side, raised by 1 when below 1.
struct Side {
  bool upper;
  bool raised;
  double y, p, q;
};
Side choose_side(double x, double a, double b);
// t with I_y(p, q) = density * y * t (density at the caller's x, a, b); status 1
// when the fraction did not converge in `passes`.
int32_t fraction_factor(const Side& side, double tolerance, int32_t passes, double* t);
// Paulson's normal approximation: the standardised point whose Phi is I_x(a, b).
double paulson_z(double x, double a, double b);
// The shapes beyond which Paulson's approximation stands in for the fraction.
bool large_shapes(double a, double b);

// The start of the inversion of I_y(P, Q) = alpha (alpha <= 0.5); *halley tells
// which step the iteration takes.
double inverse_start(double alpha, double p, double q, bool* halley);
// The iteration from x0: status 0 with *root, 1 when zibeta failed or 30
// evaluations did not reach the tolerance.
int32_t inverse_iterate(double alpha, double p, double q, double x0, bool halley, double* root);
}  // namespace beta_detail
