/*
 * Reads option texts as switches, words, numbers and columns, and remembers in `failed_` when a
 * column could not be resolved.
 */
#include "graphengine/plot_options.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace graph_engine {

bool is_on(std::string_view v) { return v == "true" || v == "TRUE" || v == "1"; }

bool holds_word(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i)
    if (strncasecmp(text.data() + i, word.data(), word.size()) == 0) return true;
  return false;
}

// strtod needs terminated text, which a view does not promise, hence the copy. "12" gives 12,
// while "12px" stops at the p and gives the fallback.
double number_or(std::string_view text, double fallback) {
  const std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return s.empty() || !end || *end ? fallback : v;
}

int32_t PlotOptions::column(std::string_view key, bool needed) {
  const std::string_view named = node_.attr(key);
  if (named.empty()) {
    if (needed) {
      fault("the option " + std::string(key) + " is missing; the plot is left out");
      failed_ = true;
    }
    return -1;
  }
  const int32_t i = find_variable(variables_, named);
  // `failed_` is tested before it is set, so a second unknown name adds no line.
  if (i < 0 && !failed_) fault("the variable " + std::string(named) + " is not in the data; the plot is left out");
  failed_ = failed_ || i < 0;
  return i;
}

bool PlotOptions::number_given(std::string_view key, double* out) const {
  // NaN marks "no number here", so the text "nan" also counts as not given, and *out stays
  // untouched.
  const double v = number_or(node_.attr(key), std::numeric_limits<double>::quiet_NaN());
  if (std::isnan(v)) return false;
  *out = v;
  return true;
}

void PlotOptions::fault(std::string_view what) const { log_.fault(file_, node_.name, node_.line, what); }

}  // namespace graph_engine
