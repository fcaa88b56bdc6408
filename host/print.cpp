/*
 * Picks the line size from a positive override, then the option's leading digits, then 64.
 */
#include "host/print.h"

#include <charconv>
#include <string>

#include "host/options.h"

namespace {
constexpr int32_t kDefaultLineSize = 64;
int32_t g_override = 0;
}  // namespace

int32_t xpoutl() {
  if (g_override > 0) return g_override;
  std::string value;
  if (failed(xoptcgt("LINESIZE", &value))) return kDefaultLineSize;
  int32_t size = 0;
  auto r = std::from_chars(value.data(), value.data() + value.size(), size);
  // Trailing text is ignored, so "80x" gives 80; "abc", "0" and overflow give 64.
  return r.ec == std::errc() && size > 0 ? size : kDefaultLineSize;
}

void host_print_line_size_override(int32_t size) { g_override = size > 0 ? size : 0; }
