// The width and decimals that show a column of numbers best (zvbest).
#include "yol/numerics/best_width.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "host/formats/formats.h"
#include "hostcm/strings.h"

namespace {
// Derives a display width and a number of decimals from a column of numbers, which may arrive in
// several calls. zvbest takes its start from the state or from the caller, scans the values, and
// then picks the result by method: the widest formatted value, the digits of the extremes, or the
// decimals that suit one representative value. The extremes and widths found go back into the
// state, where the next call picks them up.
constexpr int32_t kMostDecimals = 98;
constexpr int32_t kExactMethod = 5;
constexpr int32_t kDigitsMethod = 6;

// The bits form a NaN, with which every ordering comparison is false; the scan therefore tests
// wzmis before it compares with an extreme.
const double kMissing = std::bit_cast<double>(0xFFFF000000000000ull);

struct Column {
  const unsigned char* first;
  int32_t size;
  int32_t stride;
  int32_t count;
  double at(int32_t k) const {
    const unsigned char* p = first + static_cast<int64_t>(k) * stride;
    if (size < 8) return wzrftrc(p, size);
    double v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
};

// Where a computation starts: from the state once it holds values, else from
// the caller.
struct Start {
  double smallest = kMissing;
  double largest = kMissing;
  int64_t widest = 0;
  int32_t width = 0;
  int32_t decimals = 0;
  int32_t width5 = 1;
};

Start start_from(const BestState* state, int32_t width, int32_t decimals) {
  Start s;
  if (state && state->set) {
    s = {state->smallest, state->largest, state->widest, state->width, state->decimals, state->width5};
  } else {
    s.width = width;
    s.decimals = decimals;
  }
  return s;
}

// Characters of the integer part of v rounded to an integer, its sign counted.
int32_t digits(double v) {
  // For 999 the logarithm of 999.5 is just under 3 and rounds up to 3; -5 gives 1 and a sign, so
  // 2. For 0 the logarithm is about -0.3, and fabs turns that into 1 digit.
  double d = std::ceil(std::fabs(std::log10(std::fabs(v) + 0.5)));
  return static_cast<int32_t>(d) + (v < 0 ? 1 : 0);
}

// The representative value whose decimals suit the column.
double representative(int32_t method, double smallest, double largest) {
  if (method == 1) return std::max(std::fabs(largest), std::fabs(smallest));
  if (method == 2) return largest / 10;
  if (largest < 0) return std::fabs(smallest);
  if (smallest < 0) return std::max(largest / 10, -smallest);
  return largest / 10;
}

int32_t choose_decimals(int32_t method, const Start& s) {
  int32_t d = std::min(zpfmt(representative(method, s.smallest, s.largest), s.width), kMostDecimals);
  // With width 8 and 6 decimals only 2 characters remain, for the point and one digit; a negative
  // value needs a third for its sign, so 5 decimals are kept.
  if ((method == 3 || method == 4) && s.width - d == 2 && s.smallest < 0) --d;
  if (method == 4 && d > s.decimals && d <= s.width) d = s.decimals;
  return d;
}
}  // namespace

Status zvbest(int32_t method, const void* values, int32_t size, int32_t stride, int32_t count,
              int32_t* width, int32_t* decimals, BestState* state) {
  if (!width || !decimals || count < 0 || stride < 0 || (!values && count > 0)) return st::bad_item;
  const Column column{static_cast<const unsigned char*>(values), size <= 0 || size > 8 ? 8 : size,
                      stride == 0 ? 8 : stride, count};
  Start s = start_from(state, *width, *decimals);
  if (state && !state->set) {
    state->width = s.width;
    state->decimals = s.decimals;
  }
  // The caller's width and decimals stay as they were, though a fresh state has already recorded
  // them.
  if (method == 0 || (method == kExactMethod ? s.width5 : s.width) < 0) return 0;

  int32_t w = s.width, d = s.decimals;
  if (method == kExactMethod) {
    for (int32_t k = 0; k < column.count; ++k) zfmtv(column.at(k), 1, d, &s.width5, &s.widest);
    w = s.width5;
    d = static_cast<int32_t>(std::min<int64_t>(s.widest, kMostDecimals));
  } else {
    for (int32_t k = 0; k < column.count; ++k) {
      double v = column.at(k);
      if (wzmis(v) || !std::isfinite(v)) continue;
      if (wzmis(s.smallest) || v < s.smallest) s.smallest = v;
      if (wzmis(s.largest) || v > s.largest) s.largest = v;
    }
    if (wzmis(s.smallest)) return 0;  // no value yet: nothing to go by
    if (method == kDigitsMethod)
      w = std::max({w, digits(s.largest), digits(s.smallest)});
    else
      d = choose_decimals(method, s);
  }
  *width = w;
  *decimals = d;
  // The chosen w and d are not stored: the state keeps the first call's width and decimals, so
  // each later call decides anew from those and the extremes so far.
  if (state) {
    state->smallest = s.smallest;
    state->largest = s.largest;
    state->widest = s.widest;
    state->width5 = s.width5;
    state->set = 1;
  }
  return 0;
}
