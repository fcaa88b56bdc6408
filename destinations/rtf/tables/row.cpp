// RTF.TROW: a row gathers its cells (RTF.TCELL) while it is built; when it
// ends it goes, with its section, its keeping and its control character, to
// its table's rows (the table writes them all at its end).
#include "destinations/generic/include/engine/table_section.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/rtf/classes.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/tables/rtf_table.h"

namespace {
RtfRowCells* cells_of(Object* doc) {
  RtfDocData* d = rtf_doc(doc);
  if (!d->row) d->row = new RtfRowCells;
  return d->row;
}

Status row_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::row_start, rtf_items(count, items));
  if (failed(s)) return s;
  if (Object* doc = genrow_data(self)->document) {
    cells_of(doc)->cells.clear();
    cells_of(doc)->height = 0;
  }
  return 0;
}

// Kept with the next row: a head or foot row always, a body row when the
// table asks it to stay with more than itself.
bool kept(const GenRowData* r) { return r->section != section::body || r->keep > 1; }

Status row_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
               Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  Object* doc = r->document;
  Object* table = r->table.object;
  if (doc && table) {
    RtfSpoolRow row;
    row.section = r->section;
    row.keep = kept(r) ? 1 : 0;
    row.control = r->rule_char;
    row.page_break = r->overfull;
    row.panel_flags = r->row_kind;
    row.height = cells_of(doc)->height;
    row.cells = std::move(cells_of(doc)->cells);
    Status s = rtf_table_add_row(table, row);
    // The next row's cells take the room of these.
    cells_of(doc)->cells = std::move(row.cells);
    cells_of(doc)->cells.clear();
    if (failed(s)) return s;
  }
  return send_to(self, context->parent, sel::row_end, rtf_items(count, items));
}

constexpr Method kMethods[] = {{sel::row_start, row_start, Bind::instance}, {sel::row_end, row_end, Bind::instance}};
}  // namespace

std::string rtf_spacer_for(char control, bool page_top, bool first_without_head) {
  if (page_top) return "\\trowd\\trkeep\\trhdr\\trrh-1";
  if (first_without_head && control != 'B' && control != 'b') return {};
  return rtf_spacer_definition(control);
}

std::string rtf_spacer_definition(char control) {
  if (control == 'B' || control == 'b') return "\\trowd\\trkeep\\trrh-80";
  if (control >= '1' && control <= '9') return "\\trowd\\trkeep\\trrh-" + std::to_string(50 * (control - '0'));
  return {};
}

Status rtftrow(ClassRequest* request) { return rtf_over_genio(request, "TROW", kMethods); }
