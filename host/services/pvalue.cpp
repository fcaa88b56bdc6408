// P-value text: see pvalue.h.
#include "host/services/pvalue.h"

#include <cmath>
#include <cstring>

#include "host/services/format_missing.h"
#include "host/formats/format_values.h"

namespace {
constexpr int32_t kDefaultWidth = 6;
constexpr int32_t kWidestField = 32;  // the numeric formatter's widest field
}  // namespace

int32_t zpvalue(double value, int32_t width, int32_t decimals, char* destination) {
  if (!destination) return fmtst::bad_request;
  if (width <= 0) width = kDefaultWidth;
  if (width <= 2) {
    std::memcpy(destination, "**", static_cast<size_t>(width));
    return 1;
  }
  // The code below fills at most the first 32 characters, so the rest must be blanked here.
  if (width > kWidestField) {
    std::memset(destination, ' ', static_cast<size_t>(width));
    width = kWidestField;
  }
  // Two columns stay free for the leading digit and the point: width 6 gives 4 for decimals 0, 4
  // or 9, and 2 for decimals 2.
  const int32_t d = decimals > 0 && decimals < width - 2 ? decimals : width - 2;
  if (host_missing_char(value)) return zfmmiss(width, d, value, destination);
  if (value < 0) value = 0;
  // Width 8 with d 4 turns 0.00003 into two blanks and "<.0001". Width is at least 3 here, so d is
  // at least 1 and neither lead nor d - 1 can be negative.
  if (value < 1.0 / std::pow(10.0, d)) {
    const int32_t lead = width - d - 2;
    std::memset(destination, ' ', static_cast<size_t>(lead));
    std::memcpy(destination + lead, "<.", 2);
    std::memset(destination + lead + 2, '0', static_cast<size_t>(d - 1));
    destination[width - 1] = '1';
    return 0;
  }
  FormatRequest request;
  request.width = width;
  request.decimals = d;
  request.value = &value;
  request.value_length = 8;
  request.out = destination;
  request.out_length = width;
  return zfmt(&request);
}
