// RTF.ODA's navigation: a bookmark before each output object, named from the
// anchor (IDX, IDX1, IDX2 ... by default), and a hidden contents entry for
// each level of an output's path, which the next table writes into the body
// so that a word processor's contents field finds it.
#include <algorithm>
#include <string>
#include <string_view>

#include "destinations/rtf/adapter/oda.h"
#include "destinations/rtf/adapter/oda_writer.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace {
constexpr size_t kEntryTextMax = 256;
constexpr int32_t kDeepestLevel = 9;

std::string_view node_text(const OutputPathNode* node, bool label_on) {
  if (label_on && node->label_length > 0)
    return {output_path_label(node), static_cast<size_t>(node->label_length)};
  return {output_path_name(node), static_cast<size_t>(node->name_length)};
}

constexpr int32_t kLevelEvent = 5;  // the server's event: a level and the bookmark that leads to it
constexpr std::string_view kTocField = "\\plain{\\field\\fldedit{\\*\\fldinst {\\fs24 TOC \\tcf67 \\\\h }}}";

Object* server() {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b ? b->server.object : nullptr;
}

// The server hears of each level with the file and the bookmark before it.
Status report_level(RtfOdaData* d, const OutputPathNode* node) {
  Object* to = server();
  if (!to) return 0;
  std::string file;
  if (d->document) {
    AttributeItem name = item_of(attr::file_label, ty::text);
    if (!failed(send(d->document, sel::get_attrs, name))) file = std::string(name.text_view());
  }
  const std::string_view bookmark(d->bookmark, static_cast<size_t>(d->bookmark_length));
  return send(to, sel::event, item_i32(0, kLevelEvent), item_ptr(attr::special_chars, const_cast<OutputPathNode*>(node)),
              item_text(0, file), item_text(0, bookmark));
}

// Escapes into a string: a contents entry's text must not end its group.
class EntrySink : public RtfSink {
 public:
  Status put(std::string_view text, int32_t) override {
    bytes.append(text);
    return 0;
  }
  std::string bytes;
};
}  // namespace

std::string rtf_contents_entry(std::string_view text, int32_t level) {
  EntrySink escaped;
  const RtfCharset charset = RtfCharset::for_session(0);
  esc_rtf(escaped, charset, text.substr(0, std::min(text.size(), kEntryTextMax)), rtfesc::escape, false);
  return "{\\tc\\v " + escaped.bytes + " \\tcf67 \\tcl" + std::to_string(std::clamp(level, 1, kDeepestLevel)) + " }";
}

void rtf_bookmark_advance(RtfOdaData* d) {
  if (d->bookmark_counter < INT32_MAX) ++d->bookmark_counter;
  const std::string digits = std::to_string(d->bookmark_counter);
  const auto n = size32(digits.size());
  if (d->bookmark_prefix + n > kRtfBookmarkMax) d->bookmark_prefix = kRtfBookmarkMax - n;
  std::copy(digits.begin(), digits.end(), d->bookmark + d->bookmark_prefix);
  d->bookmark_length = d->bookmark_prefix + n;
}

Status rtfoda_bookmark(RtfOdaData* d) {
  if (d->bookmark_length == 0 || !d->document) return 0;
  const std::string_view name(d->bookmark, static_cast<size_t>(d->bookmark_length));
  RtfOdaWriter w(d);
  w.put("{\\*\\bkmkstart ", 2).put(name, 0).put("}{\\*\\bkmkend ", 2).put(name, 0).put("}", 2);
  if (Status s = w.flush(); failed(s)) return s;  // the same name next time
  rtf_bookmark_advance(d);
  d->bookmark_written = 1;
  return 0;
}

// The contents entry of a directory level, once per level.
YOL_METHOD(rtfoda_make_dir) {
  TraceGuard trace(self, context, selector);
  (void)self;
  RtfOdaData* d = rtf_oda(self);
  const auto* node =
      count > 0 && items[0].type != ty::text ? static_cast<const OutputPathNode*>(items[0].v.ptr) : nullptr;
  if (!node || (node->flags & pathflag::hidden)) return 0;
  if (!d->contents) d->contents = new RtfContents;
  if (!d->contents->visited.insert(node->level_id).second) return 0;
  if (!d->toc_data)
    d->contents->entries.push_back(rtf_contents_entry(node_text(node, host_option_on("LABEL")), node->depth));
  return report_level(d, node);
}

Status rtfoda_contents_page(RtfOdaData* d, bool* written) {
  *written = false;
  const auto* g = static_cast<const PageGlobals*>(d->page_globals);
  if (d->contents_page_written || !d->document || !g || !(g->flags & pgopt::contents)) return 0;
  d->contents_page_written = 1;
  *written = true;
  RtfOdaWriter w(d);
  w.put("\\sectd\\linex0\\endnhere", 3);
  Status s = w.flush();
  if (failed(s)) return s;
  // A failing event leaves the rest of the page out; the file goes on.
  Object* doc = d->document;
  Status e = send(doc, sel::table_start, item_text(attr::style, "ContentTitle"));
  if (!failed(e)) e = send(doc, sel::row_start);
  if (!failed(e)) e = send(doc, sel::format_cell, item_text(attr::style, "ContentTitle"), item_text(attr::into_set, ""));
  if (!failed(e)) e = send(doc, sel::row_end);
  if (!failed(e)) e = send(doc, sel::table_end);
  if (failed(e)) return 0;
  w.put(kTocField, 3);
  return w.flush();
}

// The contents entries waiting are written, each on its own line.
YOL_METHOD(rtfoda_make_tocentry) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  RtfOdaData* d = rtf_oda(self);
  if (!d->contents || d->contents->entries.empty() || !d->document || d->in_page_start) return 0;
  RtfOdaWriter w(d);
  w.put("", 3);
  for (const std::string& entry : d->contents->entries) w.put(entry, 1);
  Status s = w.flush();
  if (!failed(s)) d->contents->entries.clear();
  return s;
}

// Before an output object's content: its bookmark, unless setup wrote it.
YOL_METHOD(rtfoda_add_object) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  Items in(count, items);
  Status s = 0;
  if (in.empty()) return rtfoda_bookmark(d);
  if (in.i32(attr::has_children) != 0) {
    ++d->objects_on_page;
    return 0;
  }
  if (!(d->bookmark_written && !in.text(attr::cell_text).empty())) s = rtfoda_bookmark(d);
  d->bookmark_written = 0;
  ++d->objects_on_page;
  return failed(s) ? s : 0;
}

// After an output object's content: RTF marks nothing there.
YOL_METHOD(rtfoda_end_object) {
  TraceGuard trace(self, context, selector);
  (void)self, (void)count, (void)items;
  return 0;
}

// The name the next bookmark will carry.
YOL_METHOD(rtfoda_get_anchor) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  if (count < 1) return 0;
  items[0] = item_text(0, std::string_view(d->bookmark, static_cast<size_t>(d->bookmark_length)));
  return 0;
}
