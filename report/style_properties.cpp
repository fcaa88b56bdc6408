// The table of report-model style properties.
#include "report/style_properties.h"

#include <algorithm>

#include "host/core/ids.h"
#include "host/core/letter_case.h"

namespace {
// The rows must stay in the order that compare() gives, because find_style_property searches by
// halves. The ordinal can't be taken from a row's place: marginBottom is the 47th row but has
// ordinal 49, while color is the 29th and has 29. Rows without an attribute have 0 for both
// ordinal and id.
constexpr StyleProperty kProperties[] = {
    {"backgroundAttachment", 0, 0, false},
    {"backgroundColor", 2, attr::background_color, false},
    {"backgroundImage", 3, attr::background_image, false},
    {"backgroundPosition", 0, 0, false},
    {"backgroundRepeat", 0, 0, false},
    {"borderBottom", 0, 0, false},
    {"borderBottomColor", 15, attr::border_bottom_color, false},
    {"borderBottomStyle", 19, attr::border_bottom_style, false},
    {"borderBottomWidth", 23, attr::border_bottom_width, false},
    {"borderColor", 6, attr::border_color, false},
    {"borderLeft", 0, 0, false},
    {"borderLeftColor", 16, attr::border_left_color, false},
    {"borderLeftStyle", 20, attr::border_left_style, false},
    {"borderLeftWidth", 24, attr::border_left_width, false},
    {"borderRight", 0, 0, false},
    {"borderRightColor", 14, attr::border_right_color, false},
    {"borderRightStyle", 18, attr::border_right_style, false},
    {"borderRightWidth", 22, attr::border_right_width, false},
    {"borderSpacing", 7, attr::border_spacing, true},
    {"borderStyle", 8, attr::border_style_all, false},
    {"borderTop", 0, 0, false},
    {"borderTopColor", 13, attr::border_top_color, false},
    {"borderTopStyle", 17, attr::border_top_style, false},
    {"borderTopWidth", 21, attr::border_top_width, false},
    {"borderWidth", 25, attr::border_width, false},
    {"captionSide", 0, 0, false},
    {"clear", 0, 0, false},
    {"clip", 0, 0, false},
    {"color", 29, attr::foreground_color, true},
    {"counterIncrement", 0, 0, false},
    {"counterReset", 0, 0, false},
    {"cursor", 0, 0, false},
    {"direction", 0, 0, false},
    {"display", 0, 0, false},
    {"emptyCells", 0, 0, false},
    {"fontFamily", 36, attr::font_face, true},
    {"fontSize", 37, attr::font_size, true},
    {"fontStretch", 38, attr::font_width, true},
    {"fontStyle", 39, attr::font_style, true},
    {"fontVariant", 0, 0, false},
    {"fontWeight", 41, attr::font_weight, true},
    {"height", 42, attr::height_alias, false},
    {"listStyleImage", 0, 0, false},
    {"listStylePosition", 0, 0, false},
    {"listStyleType", 0, 0, false},
    {"margin", 0, 0, false},
    {"marginBottom", 49, attr::margin_bottom, false},
    {"marginLeft", 50, attr::margin_left, false},
    {"marginRight", 48, attr::margin_right, false},
    {"marginTop", 47, attr::margin_top, false},
    {"markerOffset", 0, 0, false},
    {"maxHeight", 0, 0, false},
    {"maxWidth", 0, 0, false},
    {"minHeight", 0, 0, false},
    {"minWidth", 0, 0, false},
    {"overflow", 0, 0, false},
    {"padding", 57, attr::cell_padding, false},
    {"paddingBottom", 0, 0, false},
    {"paddingLeft", 0, 0, false},
    {"paddingRight", 0, 0, false},
    {"paddingTop", 0, 0, false},
    {"pageBreakAfter", 0, 0, false},
    {"pageBreakBefore", 0, 0, false},
    {"pageBreakInside", 0, 0, false},
    {"textAlign", 65, attr::text_align, true},
    {"textDecoration", 66, attr::text_decoration, false},
    {"textIndent", 0, 0, false},
    {"textShadow", 0, 0, false},
    {"textTransform", 0, 0, false},
    {"unicodeBidi", 0, 0, false},
    {"verticalAlign", 71, attr::vertical_align, false},
    {"visibility", 0, 0, false},
    {"width", 73, attr::style_width, false},
};
// Checks the number of rows, not their order: a row put in the wrong place still compiles, but
// lookups may then miss it or its neighbours.
static_assert(std::size(kProperties) == 73);

// Compares as the blank-padded upper-case names would.
int compare(std::string_view a, std::string_view b) {
  // Running to the longer length sets the extra characters of one name against blanks, so "color
  // " equals "color", and "margin" sorts before "marginTop" because a blank is less than 'T'.
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = i < a.size() ? upper_char(a[i]) : ' ';
    const char y = i < b.size() ? upper_char(b[i]) : ' ';
    // Compared as unsigned bytes, so characters above 127 sort after the ASCII letters whether or
    // not plain char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  return 0;
}
}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and the caller has
// nothing to release.
std::span<const StyleProperty> style_properties() { return kProperties; }

// A found row may still have id 0, as "clip" does, so callers must test the id before using it as
// an attribute. The pointer is into the constant table and must not be freed.
const StyleProperty* find_style_property(std::string_view name) {
  // Finds the first row that does not sort before the name, in about seven comparisons for the 73
  // rows.
  const auto* it = std::lower_bound(std::begin(kProperties), std::end(kProperties), name,
                                    [](const StyleProperty& p, std::string_view n) { return compare(p.name, n) < 0; });
  // The row found may be just the next one in order: "colour" lands on counterIncrement, and the
  // second comparison turns that into null. The end test must come first, since a name such as
  // "zoom" sorts after the last row and leaves no row to read.
  return it != std::end(kProperties) && compare(it->name, name) == 0 ? it : nullptr;
}
