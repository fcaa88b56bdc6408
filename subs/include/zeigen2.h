// Eigenvalues and eigenvectors of a real symmetric matrix in packed storage
// (the lower triangle by rows: a11; a21 a22; a31 a32 a33; ...): Householder
// reduction to tridiagonal form, implicit QL (bisection when it fails),
// inverse iteration, back transformation, and a refactoring of the vectors of
// close eigenvalues; and the confidence ellipse of a cloud of points.
#pragma once
#include <cstdint>

namespace eigen_status {
constexpr int32_t bisection_used = -1;  // warnings are negative and add up
constexpr int32_t weak_vector = -10;    // -10, -20, -30: weaker convergence of a vector
constexpr int32_t bad_arguments = 99;
constexpr int32_t bisection_short = 98;
constexpr int32_t dependent_group = 97;
}  // namespace eigen_status

// The doubles of work area zeigen2 needs for order n.
int64_t zeigen2_work_size(int32_t n);
// Eigenvalues of the packed matrix a (overwritten) into w, largest first; with
// m > 0 the eigenvectors of the first m into the columns of z (n doubles each),
// each oriented (its components' sum, or else its largest component,
// non-negative). work holds zeigen2_work_size(n) doubles.
// 0, a negative warning (the outputs are valid), or eigen_status failures.
int32_t zeigen2(int32_t n, double* a, double* w, int32_t m, double* z, double* work);

struct EllipseRequest;
// Fills x and y with up to *count points (*count is 100 on entry) and sets
// *count; 0 when points came, ellipse_end when there are no more, any other
// status fails the ellipse (it is returned).
using EllipseSource = int32_t (*)(EllipseRequest* request, double* x, double* y, int32_t* count);
constexpr int32_t ellipse_end = 2049;

struct EllipseRequest {
  EllipseSource source;
  void* context;         // the caller's own
  double level;          // in (0, 1); missing means 0.95
  int32_t prediction;    // 1: for a new observation; anything else is stored back as 0 (the mean)
  double mean_x, mean_y;
  double first_axis, second_axis;  // semi-axes along the larger and the smaller eigenvalue's vector
  double angle;          // of the first axis, radians in (-pi/2, pi/2)
  double degrees;
  double slope;          // tangent of the angle; written only on success
};

namespace ellipse_status {
constexpr int32_t refused = 1;  // a bad level or fewer than 3 usable points
constexpr int32_t out_of_memory = 1016;
}  // namespace ellipse_status

// 0; ellipse_status; a failing source's status; or a failure of zeigen2 or zqf.
int32_t zcnfell(EllipseRequest* request);
