// RTF.TABLE, RTF.TROW and RTF.TCELL in their first form: every row a
// table row of equal cells, each cell's text escaped. Borders, spans,
// widths, heights and panels come with the RTF table writers.
#include <algorithm>
#include <span>
#include <string>

#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/rtf/classes.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/tables/row_cells.h"

namespace {
constexpr int32_t kPrintable = 9360;  // twips across the page when the globals give none
constexpr int32_t kNarrowest = 720;

#define METHOD(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)

std::span<AttributeItem> all(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(items && count > 0 ? count : 0)};
}

RtfRowCells* row_of(Object* doc) {
  RtfDocData* d = rtf_doc(doc);
  if (!d->row) d->row = new RtfRowCells;
  return d->row;
}

// Collects a piece of the writers' output in a string.
class TextSink : public RtfSink {
 public:
  Status put(std::string_view text, int32_t flags) override {
    bytes.append(text);
    if (flags & wflag::line_end) bytes += ' ';
    return 0;
  }
  std::string bytes;
};

METHOD(row_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::row_start, all(count, items));
  if (failed(s)) return s;
  if (Object* doc = genrow_data(self)->document) row_of(doc)->cells.clear();
  return 0;
}

Status write_row(Object* doc, RtfRowCells& row) {
  if (row.cells.empty()) return 0;
  const int32_t n = static_cast<int32_t>(row.cells.size());
  const int32_t width = std::max(kNarrowest, kPrintable / n);
  RtfDocSink body(doc, rtftarget::body);
  Status s = body.put("\\trowd\\trgaph108", wflag::line_end);
  for (int32_t i = 0; i < n && !failed(s); ++i)
    s = body.put("\\cellx" + std::to_string((i + 1) * width), 0);
  if (!failed(s)) s = body.put("", wflag::line_end);
  for (const std::string& cell : row.cells) {
    if (!failed(s)) s = body.put("\\pard\\intbl ", 0);
    if (!failed(s)) s = body.put(cell, 0);
    if (!failed(s)) s = body.put("\\cell", wflag::line_end);
  }
  if (!failed(s)) s = body.put("\\row", wflag::line_end);
  row.cells.clear();
  return s;
}

METHOD(row_end) {
  TraceGuard trace(self, context, selector);
  Object* doc = genrow_data(self)->document;
  if (doc) {
    Status s = write_row(doc, *row_of(doc));
    if (failed(s)) return s;
  }
  return send_to(self, context->parent, sel::row_end, all(count, items));
}

METHOD(cell_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::cell_start, all(count, items));
  if (failed(s)) return s;
  Object* doc = gencell_data(self)->document;
  if (!doc || !rtf_doc(doc)->charset) return 0;
  const AttributeItem* text = textout::find_item(count, items, attr::cell_text);
  TextSink cell;
  if (text && esc_rtf(cell, *rtf_doc(doc)->charset, textout::item_text_of(*text), rtfesc::escape, false) < 0)
    return st::reported;
  row_of(doc)->cells.push_back(std::move(cell.bytes));
  return 0;
}

METHOD(table_end) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::table_end, all(count, items));
  if (failed(s)) return s;
  Object* doc = gentable_data(self)->document;
  if (!doc) return 0;
  RtfDocSink body(doc, rtftarget::body);
  return body.put("\\pard\\par", wflag::line_end);
}
#undef METHOD

constexpr Method kTableMethods[] = {{sel::table_end, table_end, Bind::instance}};
constexpr Method kRowMethods[] = {{sel::row_start, row_start, Bind::instance}, {sel::row_end, row_end, Bind::instance}};
constexpr Method kCellMethods[] = {{sel::cell_start, cell_start, Bind::instance}};

Status over_genio(ClassRequest* request, const char* name, std::span<const Method> methods) {
  static const char* const kModules[] = {"QUVRTF  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", name, &parent);
  if (failed(s)) return s;
  const std::string parent_name = std::string("GENIO.") + name;
  return setup_class(request, {"RTF", name, parent_name.c_str(), kModules, {}, parent->layout->instance_size},
                     methods);
}
}  // namespace

Status rtftbl(ClassRequest* request) { return over_genio(request, "TABLE", kTableMethods); }
Status rtftrow(ClassRequest* request) { return over_genio(request, "TROW", kRowMethods); }
Status rtftcell(ClassRequest* request) { return over_genio(request, "TCELL", kCellMethods); }
