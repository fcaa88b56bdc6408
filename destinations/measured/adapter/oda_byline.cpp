// MEASURED.ODA's by-line (a one-cell table in its own environment), its
// report of results-directory levels to the server, and the two document
// calls the adapter answers itself: a cell (the document's own) and a style
// item (a "bodytbl" event with the item's text).
#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/measured/adapter/oda.h"
#include "destinations/measured/document/measured_state.h"
#include "host/core/options.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kDirectoryEvent = 5;   // the server's event: a results-directory level
constexpr uint32_t kReported = 0x10000;  // the level's flag once a measured destination reported it

Object* server() {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b ? b->server.object : nullptr;
}

// The by-line as a table of one cell.
Status byline_table(Object* self, Object* doc, int32_t count, AttributeItem* items) {
  Status s = send(doc, sel::env_start, item_text(attr::style, "ByLine"), item_text(attr::resolved, ""));
  if (!failed(s)) s = send(doc, sel::table_start);
  if (!failed(s)) s = send(doc, sel::row_start);
  if (!failed(s)) s = send(self, sel::format_cell, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (!failed(s)) s = send(doc, sel::row_end);
  if (!failed(s)) s = send(doc, sel::table_end);
  if (!failed(s)) s = send(doc, sel::env_end);
  return s;
}
}  // namespace

YOL_METHOD(measoda_byline) {
  TraceGuard trace(self, context, selector);
  MeasuredOdaData* m = meas_oda(self);
  GenOdaData* g = genoda_data(self);
  Items in(count, items);
  AttributeItem* reply = in.find(attr::byline_answer);
  std::string text(in.text(attr::cell_text));
  if (text.empty() && genoda_by_view(g)) {
    AttributeItem read = item_of(attr::byline, ty::text);
    if (Status s = send(genoda_by_view(g), sel::get_attrs, read); failed(s)) return s;
    if (read.status == 0) text = std::string(read.text_view());
  }
  if (text.empty()) return 0;
  int64_t on = 0;
  if (!failed(xyrngef(option::byline_option, &on)) && on != 0) {
    m->byline_length = static_cast<int32_t>(std::min<size_t>(text.size(), kBylineRoom));
    std::memcpy(m->byline, text.data(), static_cast<size_t>(m->byline_length));
    const std::string_view kept(m->byline, static_cast<size_t>(m->byline_length));
    AttributeItem cell[2] = {item_text(attr::cell_text, kept), gen_continue(count, items)};
    if (Status s = byline_table(self, meas_oda_document(self), 2, cell); failed(s)) return s;
    ++m->byline_count;
  }
  m->byline_length = 0;
  if (reply) answer_i32(*reply, 1);
  return 0;
}

YOL_METHOD(measoda_make_dir) {
  TraceGuard trace(self, context, selector);
  auto* node = count > 0 && items ? static_cast<OutputPathNode*>(items[0].v.ptr) : nullptr;
  if (!node) return st::bad_item;
  if (!(node->flags & pathflag::in_contents) || (node->flags & pathflag::hidden)) return 0;
  MeasuredOdaData* m = meas_oda(self);
  if (textout::visited_find(&m->visited, node->level_id)) return 0;
  if (Object* to = server()) {
    std::string file;
    if (Object* doc = meas_oda_document(self)) {
      AttributeItem name = item_of(attr::file_label, ty::text);
      if (!failed(send(doc, sel::get_attrs, name)) && name.status == 0) file = std::string(name.text_view());
    }
    // The destination's path text: its directory as the statement named it.
    const Status s = send(to, sel::event, item_i32(0, kDirectoryEvent), item_ptr(attr::special_chars, node),
                          item_text(0, file), item_text(0, ""));
    if (failed(s)) return s;  // unmarked: a later call tries again
  }
  node->flags |= kReported;
  return textout::visited_add(self->pool, &m->visited, node->level_id);
}

// A cell the adapter renders (the by-line's) is the document's own cell.
YOL_METHOD(measoda_format_cell) {
  TraceGuard trace(self, context, selector);
  Object* doc = meas_oda_document(self);
  if (!doc) return st::bad_item;
  return send(doc, sel::format_cell, std::span(items, static_cast<size_t>(count > 0 && items ? count : 0)));
}

// A style item has no style sheet to go to here: its text is body text.
YOL_METHOD(measoda_put_style_item) {
  TraceGuard trace(self, context, selector);
  Object* doc = meas_oda_document(self);
  if (!doc) return st::bad_item;
  const std::string_view text = count > 0 && items && items[0].type == ty::text ? items[0].text_view() : "";
  return meas_fire(doc, "bodytbl", Fire::start, item_text(attr::value, text));
}
