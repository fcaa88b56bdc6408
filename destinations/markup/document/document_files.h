// What the markup document's file and inline selectors share: events sent
// to the document itself, its adapter's attributes, link requests, and the
// environment flag stack kept in step with events that were not sent.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/markup/document/document.h"
#include "destinations/markup/document/event_send.h"

namespace docevent {
// Event numbers of the tagset event vocabulary.
constexpr int32_t contents = 0, paragraph = 1, activex_graph = 2, activex_unsupported = 3, anchor = 4, association = 6, auth_oper = 7, body_frame = 8,
                  breakline = 10, caption = 12, center = 16, code_body = 17, code_file = 18, code_head = 19,
                  code_meta = 20, code_title = 21, code_stylesheet_link = 22, content_frame = 27, contents_body = 28,
                  contents_head = 29, contents_title = 30, contents_stylesheet_link = 31, doc = 33, doc_body = 34,
                  doc_head = 35, doc_meta = 36, doc_title = 37, dynamic = 38, format = 41, graph_attribute = 42, graph_fillin_block = 43,
                  graph_fxd_attributes = 44, graph_fxd_parameters = 45, graph_parameter = 47, java_graph = 51,
                  java_unsupported = 52, output_object = 62,
                  graph_onload = 46, hyperlink = 49, image = 50, javascript = 53, line = 55, list = 56, list_entry = 57,
                  map = 58, shortstyles = 68, shutdown_function = 69, startup_function = 70, style_class = 71,
                  style_inline = 72, styles = 73, stylesheet = 74, stylesheet_link = 75, code_link = 76, top_code = 84,
                  top_file = 85, top_head = 86, top_meta = 87, top_title = 88, verbatim = 89, windowload = 91,
                  embedded_stylesheet = 100, data_body = 115, data_file = 116, data_head = 117, data_meta = 118,
                  data_title = 119, data_stylesheet_link = 120, contents_list = 131, put_value = 132, map_area = 143,
                  map_coordinate = 144, pages_frame = 145, content_title = 146, contents_auth_oper = 147,
                  code_auth_oper = 148, data_auth_oper = 149, put_value_cr = 182, no_top = 186, no_bottom = 187;
}  // namespace docevent

// File kinds of a markup document.
namespace filekind {
constexpr int32_t body = 1, contents = 2, pages = 3, frame = 4, stylesheet = 5, code = 6, data = 7;
}

// The document's adapter's text or number attribute ("" or 0 without one).
std::string markup_adapter_text(Object* document, int16_t id);
int32_t markup_adapter_int(Object* document, int16_t id);
// The link the adapter makes for a file name (or, with `file` given, for
// that document or file object); without an adapter, or with one that makes
// no links, the name itself.
Status markup_link(Object* document, std::string_view name, Object* file, std::string* link);
// A whole number from a slot of the document's current style (a double is
// truncated), 0 when unset.
int32_t markup_style_number(Object* document, int16_t id);
// The frame file's layout from the contents position (style slot 89):
// "t" one column, contents first; "b" one column, contents last; "l" two
// columns, contents first; another letter two columns, contents last; none
// two columns, contents first.
struct FrameLayout {
  const char* columns;  // "1" or "2"
  bool contents_first;
};
FrameLayout markup_frame_layout(char position);
// An entry pushed onto (or popped off) the document's flag stack outside an
// event: a full stack flushes and logs 523, an empty one flushes and logs
// 524, and the depth stays as it was.
Status markup_push_flag(Object* document, bool opened);
Status markup_pop_flag(Object* document, bool* opened);
