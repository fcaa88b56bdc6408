// The style scheme of a graph description: see stgschm.h.
#include "destinations/statgraph/stgschm.h"

#include <string_view>

#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stgvalue.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/colour_bytes.h"
#include "yol/include/yol_services.h"

namespace {
constexpr size_t kColourNameLength = 8;
// Written in this order inside each StatDataStyle, all three naming the same style element.
constexpr std::string_view kDataAttributes[] = {"StatDataStyleColorAttributes", "StatDataStyleMarkerAttributes",
                                                "StatDataStyleLineAttributes"};
constexpr std::string_view kSchemes[] = {
    "StatAxisLineScheme",     "StatGridLineScheme",    "StatOutlineScheme",     "StatBorderLineScheme",
    "StatTitleTextScheme",    "StatFootnoteTextScheme", "StatDataTextScheme",   "StatLabelTextScheme",
    "StatValueTextScheme",    "StatBackFillScheme",    "StatWallFillScheme",    "StatFloorFillScheme",
    "StatLegendFillScheme",   "StatHeaderFillScheme",
};

AttributeItem name(std::string_view element) { return item_text(attr::positional, element); }

// Opens an element that a later finish with the same name must close.
Status start(const SchemeContext& c, std::string_view element) { return send(c.document, sel::event_out, name(element)); }
Status start_ref(const SchemeContext& c, std::string_view element, std::string_view ref) {
  return send(c.document, sel::event_out, name(element), item_text(attr::ref_id, ref));
}
Status finish(const SchemeContext& c, std::string_view element) {
  return send(c.document, sel::event_out, name(element), item_i32(attr::finish, 1));
}
// A complete element naming a style element.
Status styled(const SchemeContext& c, std::string_view element, std::string_view style, bool flagged) {
  // The flagged form is sent raw and without the view's attributes; the other form carries the
  // collection.
  if (flagged)
    return send(c.document, sel::event_out, name(element), item_i32(attr::empty, 1), item_text(attr::style, style),
                item_i32(attr::raw, 1));
  return send(c.document, sel::event_out, name(element), item_text(attr::style, style), item_i32(attr::empty, 1),
              item_obj(attr::event_dynamic_values, c.attributes));
}
Status complete(const SchemeContext& c, std::string_view element) {
  return send(c.document, sel::event_out, name(element), item_i32(attr::empty, 1),
              item_obj(attr::event_dynamic_values, c.attributes));
}

// `ref` is the id given to the data style and `style` the style element its three parts name: "1"
// goes with "GraphData1", "Default" with "GraphDataDefault". After a failure nothing more is sent,
// not even the finish.
Status data_style(const SchemeContext& c, std::string_view ref, std::string_view style) {
  Status s = start_ref(c, "StatDataStyle", ref);
  for (std::string_view e : kDataAttributes)
    if (!failed(s)) s = styled(c, e, style, true);
  return failed(s) ? s : finish(c, "StatDataStyle");
}

// "GraphData1", "GraphData2" ... as far as the style defines them.
Status numbered_data_styles(const SchemeContext& c) {
  Status s = start(c, "StatDataStyles");
  // There is no upper bound: the first number the style lacks ends the run. With GraphData1,
  // GraphData2 and GraphData4 defined, only 1 and 2 are written. With none defined, the container
  // is still opened and closed, empty.
  for (int n = 1; !failed(s); ++n) {
    const std::string element = "GraphData" + std::to_string(n);
    if (!yolv::yolgstl(c.style, c.strings, nullptr, element.data(), size32(element.size()))) break;
    s = data_style(c, std::to_string(n), element);
  }
  return failed(s) ? s : finish(c, "StatDataStyles");
}

// Each step runs only while the status is good, so the first failure skips the rest and is what
// stg_process_scheme reports.
Status scheme(const SchemeContext& c) {
  Status s = start_ref(c, "StatStyleScheme", "GraphScheme0");
  // The ramps and the plain schemes below send this collection with their events, so anything left
  // in it from earlier would end up on them.
  if (!failed(s) && c.attributes) s = send(c.attributes, sel::remove_all);
  if (!failed(s)) s = start(c, "StatGraphScheme");
  if (!failed(s)) s = data_style(c, "Default", "GraphDataDefault");
  if (!failed(s)) s = numbered_data_styles(c);
  if (!failed(s)) s = styled(c, "StatThreeColorRampScheme", "ThreeColorRamp", false);
  if (!failed(s)) s = styled(c, "StatThreeColorAltRampScheme", "ThreeColorAltRamp", false);
  for (std::string_view e : kSchemes)
    if (!failed(s)) s = complete(c, e);
  // Closed innermost first: the graph scheme, then the style scheme that encloses it.
  if (!failed(s)) s = finish(c, "StatGraphScheme");
  return failed(s) ? s : finish(c, "StatStyleScheme");
}
}  // namespace

Status stg_process_scheme(const SchemeContext& c) { return stg_reported(scheme(c)); }

// On a failed read of the handle `out` is left untouched; otherwise it is set.
Status stg_convert_color(Object* strings, StringHandle handle, std::string* out) {
  const char* text = nullptr;
  int32_t length = 0;
  Status s = yolv::yolgstr(strings, handle, &text, &length);
  if (failed(s)) return stg_reported(s);
  // A null text or a length of 0 or less becomes an empty string, which is given back without a
  // colour lookup.
  const std::string given(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
  // Only the first 8 characters are looked up, but an unknown name is given back whole: of a
  // 10-character text 8 are tried, and all 10 are returned when the table has no match.
  const std::string colour = given.substr(0, kColourNameLength);
  ColourBytes bytes{};
  if (colour.empty() || yolv::getcolor(colour.data(), size32(colour.size()), &bytes) == 0) {
    *out = given;
    return 0;
  }
  *out = stg_colour_text(bytes.red, bytes.green, bytes.blue);
  return 0;
}
