// Images and client-side image maps of the HTML body: the IMG element, and a
// MAP with one AREA per link region. Links are percent-encoded where a URL
// cannot carry a byte and every value inside quotes is escaped.
#include <cmath>
#include <limits>
#include <string>

#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "host/classes/methods.h"
#include "host/core/log.h"

namespace {

// The document's base URL, put before image and area links unless the caller says not to.
std::string base_url(Object* self, bool no_base_url) {
  return no_base_url ? std::string() : html_text_attr(self, attr::base_url);
}

std::string quoted_link(std::string_view link) { return html_escape(html_href_encode(link)); }

// The environment's class and id, when the element has them.
void class_and_id(Object* self, HtmlWriter& w) {
  const std::string name = html_style_value(self, attr::rule_name);
  if (!name.empty()) w.put(" class=\"", hflag::conv).copy(html_escape(name)).put("\"", hflag::conv);
  const std::string id = html_style_value(self, attr::element_id);
  if (!id.empty()) w.put(" id=\"", hflag::conv).copy(html_escape(id)).put("\"", hflag::conv);
}

// "x,y,...,z " from the points truncated toward zero; empty when a value is
// not a finite number an int32 can hold (the area is then left out).
std::string coordinates(const double* values, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    const double v = std::trunc(values[i]);
    if (!std::isfinite(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return {};
    out += std::to_string(static_cast<int32_t>(v));
    out += i + 1 < n ? "," : " ";
  }
  return out;
}
}  // namespace

YOL_METHOD(htmdoc_image) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::image>(count, items);
  if (failed(in.status)) return in.status;
  HtmlWriter w(self);
  w.put("<img src=\"", hflag::conv).copy(quoted_link(base_url(self, in.no_base_url.flag()) + std::string(in.url.text())));
  w.put("\" border=\"0\"", hflag::conv);
  if (in.width) w.put(" width=\"", hflag::conv).copy(std::to_string(in.width.i32())).put("\"", hflag::conv);
  if (in.height) w.put(" height=\"", hflag::conv).copy(std::to_string(in.height.i32())).put("\"", hflag::conv);
  if (in.alt_text) w.put(" alt=\"", hflag::conv).copy(html_escape(in.alt_text.text())).put("\"", hflag::conv);
  if (in.map_name) w.put(" usemap=\"#", hflag::conv).copy(html_escape(in.map_name.text())).put("\"", hflag::conv);
  class_and_id(self, w);
  return w.put(">", hflag::line).write();
}

YOL_METHOD(htmdoc_map_start) {
  TraceGuard trace(self, context, selector);
  const std::string_view name = count > 0 && items[0].type == ty::text ? items[0].text_view() : std::string_view{};
  HtmlWriter w(self);
  w.put(" ", hflag::line).put("<MAP", hflag::conv).put(" NAME=\"", hflag::conv).copy(html_escape(name));
  return w.put("\">", hflag::line).write();
}

YOL_METHOD(htmdoc_map_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  return HtmlWriter(self).put("</MAP>", hflag::line).write();
}

YOL_METHOD(htmdoc_area) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  const int32_t points = in.i32(attr::point_count);
  const auto* values = static_cast<const double*>(in.ptr(attr::points));
  std::string coords;
  if (points > 0) {
    coords = values ? coordinates(values, 2 * points) : std::string();
    if (coords.empty()) {
      host_log_note("An image map area is left out: its coordinates are not whole numbers a page can hold.");
      return 0;
    }
  }
  const std::string base = base_url(self, in.i32(attr::no_base_url) != 0);
  HtmlWriter w(self);
  w.put("   <AREA ", hflag::conv).put("SHAPE=\"", hflag::conv).copy(html_escape(in.text(attr::area_shape)));
  // The area text is the drawing device's own attribute markup for the region.
  w.put("\" ", hflag::conv).copy(std::string(in.text(attr::area_text))).put("", hflag::end);
  const bool url = in.has(attr::href_text), fragment = in.has(attr::transfer);
  if (url || fragment) {
    std::string link = base;
    if (url) link += in.text(attr::href_text);
    if (fragment) link += "#" + std::string(in.text(attr::transfer));
    w.put("HREF=\"", hflag::conv).copy(quoted_link(link)).put("\" ", hflag::conv);
  }
  if (in.has(attr::event_target))
    w.put("TARGET=\"", hflag::conv).copy(html_escape(in.text(attr::event_target))).put("\" ", hflag::conv);
  if (points > 0) w.put("COORDS=\"", hflag::conv).copy(coords).put("\" ", hflag::conv);
  return w.put(">", hflag::conv).write();
}
