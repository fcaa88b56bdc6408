// Histogram bins of one numeric column and nice axis scales. zbin streams the
// column twice through its caller's reader (a range pass and a counting pass)
// and allocates only the counts.
#pragma once
#include <cstdint>

struct Pool;
struct BinRequest;

// Delivers up to *count values (and their weights) into the arrays and sets
// *count; returns 0, bin_end when the source is exhausted before a value was
// delivered, or another status (a failure: zbin stops and returns it).
using BinReader = int32_t (*)(BinRequest* request, double* values, double* weights, int32_t* count);
// Restarts the source at its first row.
using BinRewind = int32_t (*)(BinRequest* request);

constexpr int32_t bin_end = 0x801;

namespace bin_boundary {
constexpr int8_t lower = 1;  // a value on a boundary belongs to the bin below
constexpr int8_t upper = 2;  // ... to the bin above
}  // namespace bin_boundary
namespace bin_xvalues {
constexpr int8_t left = 1;
constexpr int8_t mid = 2;
constexpr int8_t right = 3;
}  // namespace bin_xvalues
namespace bin_scale {
constexpr int8_t count = 1;
constexpr int8_t percent = 2;
constexpr int8_t proportion = 3;
}  // namespace bin_scale

struct BinRequest {
  BinReader reader;
  BinRewind rewind;
  void* context;        // the caller's own; zbin never looks inside
  int8_t weighted;      // a weight comes with each value
  int8_t boundary;      // bin_boundary; another value is stored back as upper
  int8_t xvalues;       // bin_xvalues; another value is stored back as mid
  int8_t range_given;   // low and high already hold the data range
  int8_t scale;         // bin_scale; another value is stored back as percent
  double count;         // in: rows of the source, or missing; out: values counted (or their weight)
  double low, high;     // in with range_given; out: the data range
  double start;         // in: x-value of the first bin or missing; out: chosen
  double width;         // in: missing or not above 0 = choose; out: chosen
  int32_t nbins;        // in: below 1 = choose; out: chosen, 0 when there was no value
  double first_lower;   // out: lower bound of the first bin
  double last_upper;    // out: first_lower + nbins x width
  double* counts;       // out: nbins (scaled) counts
  Pool* pool;           // holds counts
};

// 0 when bins were made; 1 when no value was found (nbins 0) or memory ran out
// (after the memory message); another reader status when the reader failed.
int32_t zbin(BinRequest* request);
// Frees the counts and their pool.
void zbintrm(BinRequest* request);

// Bins whose midpoints lie on nice values for n values (or their total weight)
// over [a, b]: out[0] the first midpoint, out[1] the width; the number of bins.
int32_t zhist(double n, double a, double b, double out[2]);
// Bins whose boundaries lie on nice values: out[0] the first lower bound.
int32_t zhist2(double n, double a, double b, double out[2]);

struct ScaleRecord {
  double low, high;
  double increment;  // on entry to round2: the number of intervals
  int32_t index;     // the nice number chosen
};

// A nice scale over [low, high] from a table of nice numbers in [1, 10]:
// about `intervals` intervals, or exactly -intervals when intervals < 1.
// sortflag 'N' sorts the table first; anchor 'L' keeps the low end, 'U' the
// high end, 'E' centres, anything else rounds both ends outward. Answers the
// number of intervals, or -1 (intervals 0), -2 (a bad table), -4 (no exact fit
// within five decades), -5 (a negative count).
int32_t zqscale(double low, double high, int32_t intervals, int32_t nnice, const double* nice, ScaleRecord* out,
                int32_t sortflag, int32_t anchor);
// The exact-count step of zqscale: out holds the ends and, in increment, the count.
int32_t round2(const double* nice, int32_t nnice, double fuzz, ScaleRecord* out, int32_t anchor);
