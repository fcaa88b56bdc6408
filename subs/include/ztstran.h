// Variance-stabilising transformations of a series and their inverses (log,
// square root, logit, Box-Cox, each with one parameter), the bias-corrected
// back-transformations of a normal forecast (median, mean, standard deviation,
// root mean squared error of the median), and powers with an error code.
//
// Element routines answer 0, 1 (not computable: the output is missing) or -1
// (a missing input). Vector routines answer -1 for n <= 0, else 1 when an
// element answered a positive status (ztstmv: any non-zero one), else 0.
#pragma once
#include <cstdint>

namespace ts_transform {
constexpr int32_t none = 0, log = 1, sqrt = 2, logit = 3, boxcox = 4;
}
namespace ts_back {
constexpr int32_t none = 0, inverse = 1, mean = 2, median = 3;
}
namespace power_code {
constexpr int32_t ok = 0, overflow = 1, negative_base = 2, zero_base = 3;
}

// The kind of a transformation name ("LOG", "SQRT", "LOGIT", "BOXCOX", in
// capitals, the first eight characters compared blank-padded); 0 for any other.
int32_t ztstnm(const char* name, int32_t length);
// The back-transformation option ("INVERSE", "MEDIAN" 1 and 3, "MEAN" 2); 0 for any other.
int32_t ztstopt(const char* name, int32_t length);

int32_t ztstf(double x, int32_t kind, double parameter, double* out);
int32_t ztsti(double y, int32_t kind, double parameter, double* out);
int32_t ztstfv(const double* in, int64_t n, int32_t kind, double parameter, double* out);
int32_t ztstiv(const double* in, int64_t n, int32_t kind, double parameter, double* out);
int32_t ztstlf(double x, double shift, double* out);
int32_t ztstsf(double x, double shift, double* out);
int32_t ztstgf(double x, double scale, double* out);
int32_t ztstbf(double x, double power, double* out);
int32_t ztstli(double y, double shift, double* out);
int32_t ztstsi(double y, double shift, double* out);
int32_t ztstgi(double y, double scale, double* out);
int32_t ztstbi(double y, double power, double* out);

// Moments of the back-transformed value of a normal (mu, sigma) on the
// transformed scale: closed forms for the log and the square root, a
// symmetric normal quadrature (nsteps points each side, h per standard
// deviation; weights[0] missing: built in place) for the logit and Box-Cox.
// A sigma negligible beside mu (at most |mu| 1.0536712127723509e-08) is the
// limit sigma -> 0: mean = median, sd = 0, answered -1.
int32_t ztstle(double mu, double sigma, double shift, double* median, double* mean, double* sd);
int32_t ztstse(double mu, double sigma, double shift, double* median, double* mean, double* sd);
int32_t ztstge(double mu, double sigma, double scale, int32_t nsteps, int32_t h, double* weights, double* median,
               double* mean, double* sd);
int32_t ztstbe(double mu, double sigma, double power, int32_t nsteps, int32_t h, double* weights, double* median,
               double* mean, double* sd);
// The median and the root mean squared error of the median.
int32_t ztstlm(double mu, double sigma, double shift, double* median, double* rmse);
int32_t ztstsm(double mu, double sigma, double shift, double* median, double* rmse);
int32_t ztstgm(double mu, double sigma, double scale, int32_t nsteps, int32_t h, double* weights, double* median,
               double* rmse);
int32_t ztstbm(double mu, double sigma, double power, int32_t nsteps, int32_t h, double* weights, double* median,
               double* rmse);
// Any kind: mean and sd (kind 0: mean = mu), median and rmse (kind 0: median = mu).
int32_t ztste(double mu, double sigma, int32_t kind, double parameter, int32_t nsteps, int32_t h, double* weights,
              double* mean, double* sd);
int32_t ztstev(const double* mu, const double* sigma, int64_t n, int32_t kind, double parameter, int32_t nsteps,
               int32_t h, double* weights, double* mean, double* sd);
int32_t ztstm(double mu, double sigma, int32_t kind, double parameter, int32_t nsteps, int32_t h, double* weights,
              double* median, double* rmse);
int32_t ztstmv(const double* mu, const double* sigma, int64_t n, int32_t kind, double parameter, int32_t nsteps,
               int32_t h, double* weights, double* median, double* rmse);
// The quadrature weights: phi(i / h) / h for i = 0 .. nsteps; -1 when min(nsteps, h) < 1.
int32_t ztstniw(int32_t nsteps, int32_t h, double* weights);
// A logit scale that takes every present value of the series below 1.
int32_t ztstgp(const double* x, int64_t n, double* scale);
// The series correction of the Box-Cox mean: for each element 1 + sum c_k r^(2k)
// with r = sigma / mu (mu itself where sigma is missing or negligible).
int32_t ztstbe1(const double* mu, const double* sigma, int64_t count, int32_t terms, double lambda,
                double* coefficients, double* out);
// base^power with power_code.
double zpower(double base, double power, int32_t* code);
// The guarded quotient: a / b, 0 for a = 0, +-BIG where it would overflow or b = 0.
double divide(double a, double b);
