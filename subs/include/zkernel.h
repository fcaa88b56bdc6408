// The binned kernel density estimate: values shared linearly onto an even
// grid of 2^m points, convolved with the kernel through the discrete Fourier
// transform.
#pragma once
#include <cstdint>

// Bins `count` values (each weighted by weights[i] * frequencies[i], 1 where
// an array is null) onto n points from a spaced (b - a) / n apart, writes the
// abscissae when asked, and leaves in `binned` the transform of the binned
// weights, packed as a real sequence's: [0] frequency 0, [1] frequency n/2,
// [2k] and [2k + 1] the real and imaginary parts of frequency k. 0; 1 when n is
// not a power of two of at least 8; 2 when a value lies outside [a, b].
int32_t zkerset(const double* values, const double* weights, const double* frequencies, int64_t count, double a,
                double b, double* abscissae, double* binned, int64_t n);
// The density estimate at the n grid points of [a, b) from zkerset's packed
// transform (in place): kernel 1 normal, 2 triangular, 3 quadratic; `work`
// holds 2 n doubles. 0; 1 when n is not a power of two of at least 8.
int32_t zkerfit(int32_t kernel, double bandwidth, double a, double b, double* binned, int64_t n, double* work);
// In-place complex discrete Fourier transform of length n = 2^m (direction
// >= 0: forward, exp(-2 pi i j k / n); < 0: the inverse without the 1/n),
// leaving the result in bit-reversed order.
void fastg(double* real, double* imaginary, int64_t n, int32_t direction);
// Puts both arrays of length n = 2^m into natural order after fastg.
void scrag(double* real, double* imaginary, int64_t n, int32_t m);
