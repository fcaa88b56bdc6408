// HTML.TABLE: writes the TABLE element of an HTML table, its head, body and
// foot tags, and the centring and style texts around it, from the
// table's style (the document's current environment while the table starts
// and ends). Rows and cells are HTML.TROW and HTML.TCELL.
#include <span>
#include <string>

#include "destinations/generic/include/tables/table_data.h"
#include "destinations/html/document/document.h"
#include "destinations/html/classes.h"
#include "destinations/html/tables/table_markup.h"
#include "destinations/html/document/html_writer.h"
#include "host/classes/methods.h"
#include "hostcm/strings.h"

namespace {

Object* document_of(Object* table) { return gentable_data(table)->document; }

bool centred(Object* document) {
  const std::string j = html_style_value(document, attr::horizontal_justify);
  return !j.empty() && (j[0] == 'c' || j[0] == 'C');
}

// The attributes every table writes as attributes, and those that the CSS
// writer replaces when the document writes presentation as CSS.
constexpr htmlattr::Spec kLeading[] = {
    {attr::extra_attributes, " ", false},       {attr::border_spacing, " cellspacing=", false},
    {attr::cell_padding, " cellpadding=", false}, {attr::border_color_left, " bordercolorlight=", true},
    {attr::border_color_right, " bordercolordark=", true}, {attr::rule_name, " class=", true},
    {attr::element_id, " id=", true},           {attr::rules, " rules=", false},
    {attr::frame, " frame=", false},
};
constexpr htmlattr::Spec kPresentation[] = {
    {attr::border_width, " border=", false},     {attr::column_width, " width=", false},
    {attr::background_image, " background=", true}, {attr::background_color, " bgcolor=", true},
    {attr::border_color, " bordercolor=", true}, {attr::inline_style, " style=", true},
};

Status table_start(Object* table) {
  Object* doc = document_of(table);
  HtmlWriter w(doc);
  // No font markup goes around the table: a font element cannot hold a
  // table (each cell writes its own font markup).
  Status s = html_body_font_close(doc);
  if (failed(s)) return s;
  if (centred(doc) && failed(s = w.put("<CENTER>", hflag::line).write())) return s;
  if (failed(s = send(doc, sel::put_pre_post_style_items, item_i32(0, 1))) ||
      failed(s = send(doc, sel::put_style_item, item_i32(0, attr::pretext))))
    return s;
  w.put(" ", hflag::line).put("<TABLE ", hflag::conv);
  htmlattr::put(w, doc, kLeading);
  if (failed(s = w.write())) return s;
  if (html_doc(doc)->css) {
    if (failed(s = send(doc, sel::write_style, item_i32(0, 1)))) return s;
  } else {
    htmlattr::put(w, doc, kPresentation);
  }
  return w.put(">", hflag::line).write();
}

YOL_METHOD(table_new) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* table = items[0].v.obj;
  Status r = send_to(table, nullptr, sel::table_start, std::span(items + 1, static_cast<size_t>(count - 1)));
  if (!failed(r)) return s;
  // A table whose start failed is not handed out half written.
  send(table, sel::delete_);
  items[0].v.obj = nullptr;
  return r;
}

YOL_METHOD(table_start_method) {
  TraceGuard trace(self, context, selector);
  return table_start(self);
}

YOL_METHOD(table_end) {
  TraceGuard trace(self, context, selector);
  Object* doc = document_of(self);
  Status s = HtmlWriter(doc).put("</TABLE>", hflag::line).write();
  if (failed(s) || failed(s = send(doc, sel::put_style_item, item_i32(0, attr::posttext))) ||
      failed(s = send(doc, sel::put_pre_post_style_items, item_i32(0, 0))))
    return s;
  if (centred(doc) && failed(s = HtmlWriter(doc).put("</CENTER>", hflag::line).write())) return s;
  if (failed(s = html_body_font_reopen(doc))) return s;
  return send_to(self, context->parent, sel::table_end, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// Head, body and foot: the generic method first, then the tag.
YOL_METHOD(table_part) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  std::string_view tag;
  switch (selector) {
    case sel::head_start: tag = "<thead>"; break;
    case sel::head_end: tag = "</thead>"; break;
    case sel::body_start: tag = "<tbody>"; break;
    case sel::body_end: tag = "</tbody>"; break;
    case sel::foot_start: tag = "<tfoot>"; break;
    default: tag = "</tfoot>"; break;
  }
  return HtmlWriter(document_of(self)).put(tag, hflag::line).write();
}

constexpr Method kMethods[] = {
    {sel::new_, table_new, Bind::class_method},
    {sel::table_start, table_start_method, Bind::instance},
    {sel::table_end, table_end, Bind::instance},
    {sel::head_start, table_part, Bind::instance},
    {sel::head_end, table_part, Bind::instance},
    {sel::body_start, table_part, Bind::instance},
    {sel::body_end, table_part, Bind::instance},
    {sel::foot_start, table_part, Bind::instance},
    {sel::foot_end, table_part, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status htmtbl(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", "table", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"HTML", "TABLE", "GENIO.TABLE", kModules, {}, parent->layout->instance_size},
                     kMethods);
}
