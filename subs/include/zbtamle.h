// Maximum-likelihood shapes of a beta distribution whose location and scale
// are known, from the two mean logs of the standardised values u in (0, 1).
#pragma once
#include <cstdint>

// a = -(mean of ln u), b = -(mean of ln(1 - u)), both positive. *alpha is
// missing on entry to solve both shapes, or a given alpha to solve beta alone.
// 0 with the shapes and the squared residual of the two equations; 1 when no
// solution was found (outside the table's range, no convergence, a negative shape).
int32_t zbtamle(double a, double b, double* alpha, double* beta, double tolerance, double* residual);
// The root of psi(2x) - psi(x) = a between two shapes that bracket it.
double intrp3(double x1, double x2, double a, double tolerance, double* residual);
// Digamma floored at -1000 below 0.001.
double digam(double x);
// The squared residual of the two likelihood equations at (alpha, beta).
double fval(double alpha, double beta, double a, double b);
