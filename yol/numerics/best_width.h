// zvbest: choosing the width and number of decimals that show a column of numbers
// best, over one or more batches of values.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// What a column has shown so far; kept by the caller across calls (zero it
// before the first).
struct BestState {
  double smallest;  // smallest and largest value seen (missing until one is)
  double largest;
  int64_t widest;   // method 5: the most decimals a value needed
  int32_t width;    // the caller's width and decimals at the first call
  int32_t decimals;
  int32_t width5;   // method 5: the width accumulated
  int16_t set;      // 0 until a call stored values
};
static_assert(sizeof(BestState) == 40);

// Methods: 0 leaves width and decimals alone; 1 chooses the decimals for the
// largest absolute value; 2 for a tenth of the largest value; 3 (and any other)
// as 2 with room for a minus sign; 4 as 3 but no more decimals than the
// caller's; 5 widens width and decimals to show every value with its
// significant decimals; 6 widens the width to the values' integer digits and
// keeps the decimals.
// Looks at count values, the first at values, each `size` bytes (1 to 8; 0 or
// more than 8 means 8; fewer than 8 is the shortened form of a double) and
// `stride` bytes apart (0 means 8), and sets *width and *decimals for the
// method. Missing and non-finite values are skipped. With a state, the values of earlier calls
// count too. 0, or st::bad_item for null width or decimals, null values with a
// count, or a negative count.
Status zvbest(int32_t method, const void* values, int32_t size, int32_t stride, int32_t count,
              int32_t* width, int32_t* decimals, BestState* state);
