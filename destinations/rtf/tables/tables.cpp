// RTF.TABLE, RTF.TROW and RTF.TCELL in their first form: every row a
// table row of equal cells, written when it ends; each cell's text is what
// the generic cell gathered, through the text writers. Borders, spans,
// widths, heights and panels come with the RTF table writers.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/rtf/classes.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/tables/row_cells.h"
#include "host/options.h"

namespace {
constexpr int32_t kPrintable = 9360;  // twips across the page when the globals give none
constexpr int32_t kNarrowest = 720;

#define METHOD(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)

RtfRowCells* row_of(Object* doc) {
  RtfDocData* d = rtf_doc(doc);
  if (!d->row) d->row = new RtfRowCells;
  return d->row;
}

// Collects a piece of the writers' output in a string.
class TextSink : public RtfSink {
 public:
  explicit TextSink(std::string_view link_base) : base_(link_base) {}
  Status put(std::string_view text, int32_t flags) override {
    bytes.append(text);
    if (flags & wflag::line_end) bytes += ' ';
    return 0;
  }
  std::string link_base() override { return base_; }
  std::string bytes;

 private:
  std::string base_;
};

METHOD(row_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::row_start, rtf_items(count, items));
  if (failed(s)) return s;
  if (Object* doc = genrow_data(self)->document) row_of(doc)->cells.clear();
  return 0;
}

}  // namespace

std::string rtf_spacer_definition(char control) {
  if (control == 'B' || control == 'b') return "\\trowd\\trkeep\\trrh-80";
  if (control >= '1' && control <= '9') return "\\trowd\\trkeep\\trrh-" + std::to_string(50 * (control - '0'));
  return {};
}

std::string rtf_cell_words(const AttributeItem* style, bool head) {
  if (!style) return {};
  std::string words;
  // A decimal column aligns right in the head; its body cells keep the left.
  switch (std::toupper(static_cast<unsigned char>(gen_slot_letter(style[envslot::horizontal])))) {
    case 'L': words += "\\ql"; break;
    case 'R': words += "\\qr"; break;
    case 'C': words += "\\qc"; break;
    case 'J': words += "\\qj"; break;
    case 'D': words += head ? "\\qr" : "\\ql"; break;
    default: break;
  }
  if (gen_slot_int(style[envslot::font_weight]) > 3) words += "\\b";
  const int32_t slant = gen_slot_int(style[envslot::font_style]);
  if (slant == 1 || slant == 2) words += "\\i";
  return words;
}

namespace {
bool centred() {
  int64_t value = 0;
  return failed(xyrngef(option::center, &value)) || value != 0;
}

// One table row: its definition (kept with the next row), each cell's right
// edge, then each cell's paragraph (empty in a spacer row).
Status put_row(RtfDocSink& body, std::string_view definition, const RtfRowCells& row, bool spacer) {
  const int32_t n = static_cast<int32_t>(row.cells.size());
  const int32_t width = std::max(kNarrowest, kPrintable / n);
  Status s = body.put(definition, 0);
  if (!failed(s)) s = body.put(centred() ? "\\trqc" : "\\trql", wflag::convert);
  if (!failed(s)) s = body.put("\\trgaph108", wflag::line_end);
  for (int32_t i = 0; i < n && !failed(s); ++i)
    s = body.put("\\cellx" + std::to_string((i + 1) * width), 0);
  if (!failed(s)) s = body.put("", wflag::line_end);
  for (const std::string& cell : row.cells) {
    if (!failed(s)) s = body.put("{\\pard\\plain\\intbl", 0);
    if (!failed(s) && !spacer) s = body.put(cell, 0);
    if (!failed(s)) s = body.put("\\cell}", wflag::line_end);
  }
  if (!failed(s)) s = body.put("{\\row}", wflag::convert | wflag::line_end);
  return s;
}

// The row, after the blank row its control character asks for: a digit d
// one of 50 times d twips, "B" one of 80; a head row repeats at page tops.
Status write_row(Object* doc, RtfRowCells& row, bool head, char control) {
  if (row.cells.empty()) return 0;
  RtfDocSink body(doc, rtftarget::body);
  Status s = 0;
  const std::string spacer = rtf_spacer_definition(control);
  if (!spacer.empty()) s = put_row(body, spacer, row, true);
  if (!failed(s)) s = put_row(body, head ? "\\trowd\\trkeep\\trhdr" : "\\trowd\\trkeep", row, false);
  if (!failed(s)) s = body.flush();
  row.cells.clear();
  return s;
}

METHOD(row_end) {
  TraceGuard trace(self, context, selector);
  Object* doc = genrow_data(self)->document;
  if (doc) {
    const GenRowData* r = genrow_data(self);
    Status s = write_row(doc, *row_of(doc), r->section == section::head, r->rule_char);
    if (failed(s)) return s;
  }
  return send_to(self, context->parent, sel::row_end, rtf_items(count, items));
}

// The cell's text is what the generic cell gathered (its start's text and
// every string put into it), written through the text writers when the cell
// ends: the engine's escape sequences become RTF.
METHOD(cell_end) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::cell_end, rtf_items(count, items));
  if (failed(s)) return s;
  GenCellData* c = gencell_data(self);
  Object* doc = c->document;
  if (!doc || !rtf_doc(doc)->charset) return 0;
  RtfDocData* d = rtf_doc(doc);
  TextSink cell(textout::owned_view(d->link_base));
  const std::string_view text(c->text.text ? c->text.text : "", static_cast<size_t>(std::max(0, c->text.length)));
  if (d->link && d->link->cell == self) {
    // A link given inside the cell: the cell's text is its display text.
    s = url_rtf(cell, *d->charset, text, d->link->target, d->link->no_base, false, rtfesc::escape);
    d->link->cell = nullptr;
  } else {
    s = fart(cell, *d->charset, text, false, rtfesc::escape);
  }
  if (failed(s)) return st::reported;
  row_of(doc)->cells.push_back(rtf_cell_words(c->style, c->section == section::head) + " " + cell.bytes);
  return 0;
}

METHOD(table_end) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::table_end, rtf_items(count, items));
  if (failed(s)) return s;
  Object* doc = gentable_data(self)->document;
  if (!doc) return 0;
  RtfDocSink body(doc, rtftarget::body);
  return body.put("\\pard\\par", wflag::line_end);
}
#undef METHOD

constexpr Method kTableMethods[] = {{sel::table_end, table_end, Bind::instance}};
constexpr Method kRowMethods[] = {{sel::row_start, row_start, Bind::instance}, {sel::row_end, row_end, Bind::instance}};
constexpr Method kCellMethods[] = {{sel::cell_end, cell_end, Bind::instance}};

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
