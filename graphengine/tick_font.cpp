/*
 * Reads an axis's font attributes once and applies them to a cairo canvas on request. A size that
 * cannot be read is kept as 0, which size() replaces with the caller's fallback.
 */
#include "graphengine/tick_font.h"

#include <strings.h>

#include <cstdlib>

namespace graph_engine {
namespace {
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kLargest = 200;  // pixels: a size beyond it is taken as none
constexpr const char* kFamily = "DejaVu Sans";

// The lengths are compared first, so strncasecmp() does not read past `a`, which need not be
// null-terminated.
bool same_word(std::string_view a, const char* b) {
  return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// "8pt", "8" (points) or "12px" in pixels at 96 dpi; 0 for anything else.
double pixels(std::string_view text) {
  // strtod() needs a terminated string, and `unit` below points into this copy.
  const std::string t(text);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // Written as !(v > 0) so that NaN is turned away too.
  if (end == t.c_str() || !(v > 0)) return 0;
  const std::string_view unit(end);
  // "9pt" gives 12 pixels; "9 pt" gives 0, as the blank counts as part of the unit.
  const double px = unit.empty() || same_word(unit, "pt") ? v * kPixelsPerPoint : same_word(unit, "px") ? v : 0;
  return px <= kLargest ? px : 0;
}
}  // namespace

TickFont::TickFont(const ViewNode& axis)
    : family_(axis.attr("valuefontfamily")),
      size_(pixels(axis.attr("valuefontsize"))),
      bold_(same_word(axis.attr("valuefontweight"), "bold")),
      italic_(same_word(axis.attr("valuefontstyle"), "italic")) {
  while (!family_.empty() && (family_.back() == ' ' || family_.back() == '\'' || family_.back() == '"')) family_.pop_back();
  while (!family_.empty() && (family_.front() == '\'' || family_.front() == '"')) family_.erase(0, 1);
}

// The canvas keeps its current face when the axis gives no family, bold or italic; the size is set
// regardless.
void TickFont::select(cairo_t* cr, double fallback, double scale) const {
  if (!family_.empty() || bold_ || italic_)
    cairo_select_font_face(cr, family_.empty() ? kFamily : family_.c_str(),
                           italic_ ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold_ ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size(fallback) * scale);
}

}  // namespace graph_engine
