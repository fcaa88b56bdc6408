// RTF.TABLE: the rows wait in a work file while the table is built (RTF.TROW
// adds them); at the table's end the columns are laid out from what the
// cells measured, and the rows are written once per panel, panels one after
// the other with an empty paragraph between them. A table asking for text
// columns flows in as many as fit beside each other.
#include <algorithm>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/rtf/classes.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/tables/rtf_table.h"
#include "destinations/rtf/tables/table_writer.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"

namespace {
constexpr int32_t kNarrowest = 720;    // twips of a column when nothing was measured
constexpr int32_t kColumnGap = 720;    // between text columns
constexpr int32_t kOnePanel = -4;      // the adapter's data-panel setting that never splits a table
constexpr int32_t kFixedPanelWidth = 0x4;  // table flag: every panel as wide as the widest

struct RtfTableData {
  RtfRowSpool* spool;
  std::vector<int32_t>* estimates;  // the widest cell of each column, as its text reckons it
  int32_t full_width;  // a paragraph's table takes the width of the page
  int32_t placed_by_x;  // a view's table: placed at the x position the generic table gives
};
int32_t g_offset = -1;

RtfTableData* rtf_table(Object* table) {
  return reinterpret_cast<RtfTableData*>(reinterpret_cast<char*>(table) + sizeof(Object) + g_offset);
}

// Asked at every cell: a class name is compared by its length first, then its bytes.
bool is_rtf_table(Object* o) {
  if (!o || g_offset < 0) return false;
  for (ClassRecord* c = o->cls; c; c = c->parent)
    if (c->layout && c->layout->name == std::string_view("RTF.TABLE")) return true;
  return false;
}

bool centred() {
  int64_t value = 0;
  return failed(xyrngef(option::center, &value)) || value != 0;
}

std::string alignment(const RtfEnvRecord* table) {
  switch (table ? table->align : 0) {
    case 'L': return "\\trql";
    case 'R': return "\\trqr";
    case 'C': return "\\trqc";
    default: return centred() ? "\\trqc" : "\\trql";
  }
}

// Columns the formatting engine could not measure (a word processor's fonts
// have no metrics here) take the widths their cells' texts reckon; a table
// wider than the page is then split into panels, each headed by the
// identifier columns.
void reckon(RtfTableLayout& l, const std::vector<int32_t>* estimates, int32_t identifiers, int32_t page_width,
            bool one_panel) {
  int32_t total = 0;
  for (size_t k = 0; k < l.columns.size(); ++k) {
    const int32_t e = estimates && k < estimates->size() ? (*estimates)[k] : 0;
    l.columns[k].width = std::max(kNarrowest, e);
    l.columns[k].panel = 0;
    total += l.columns[k].width;
  }
  l.panels = 1;
  const auto n = size32(l.columns.size());
  identifiers = std::clamp(identifiers, 0, n - 1);
  if (total <= page_width || one_panel) return;
  // A long text wraps: no column is wider than what the page leaves it.
  int32_t head = 0;
  for (int32_t k = 0; k < identifiers; ++k) {
    RtfColumn& c = l.columns[static_cast<size_t>(k)];
    c.width = std::min(c.width, std::max(kNarrowest, page_width / 2));
    head += c.width;
  }
  for (int32_t k = identifiers; k < n; ++k) {
    RtfColumn& c = l.columns[static_cast<size_t>(k)];
    c.width = std::min(c.width, std::max(kNarrowest, page_width - head));
  }
  if (n - identifiers < 2) return;
  for (int32_t k = 0; k < identifiers; ++k) l.columns[static_cast<size_t>(k)].panel = -1;
  int32_t used = head, in_panel = 0, panel = 0;
  for (int32_t k = identifiers; k < n; ++k) {
    RtfColumn& c = l.columns[static_cast<size_t>(k)];
    if (in_panel > 0 && used + c.width > page_width) ++panel, used = head, in_panel = 0;
    c.panel = panel;
    used += c.width;
    ++in_panel;
  }
  l.panels = panel + 1;
}

// The adapter's data-panel setting; without an adapter, none.
int32_t data_panel_of(Object* adapter) {
  if (!adapter) return 0;
  AttributeItem ask = item_i32(attr::datapanel, 0);
  return failed(send(adapter, sel::get_attrs, ask)) ? 0 : item_int(ask);
}

RtfTableLayout layout_of(GenTableData* t, RtfTableData* own, const RtfPage& page, bool one_panel) {
  RtfTableLayout l;
  // Kept in one panel, a table wider than the page runs past its edge.
  l.panels = one_panel ? 1 : std::max(1, t->widths.m.panel_count);
  bool measured = false;
  for (const ColumnSpec* c = t->widths.m.columns; c; c = c->next_in_list) {
    l.columns.push_back({c->number, l.panels > 1 ? c->panel : 0, c->width, c->decimal_before});
    // A column the engine gave no width (it had no room to lay out in) was
    // not measured either.
    measured = measured || (c->natural > 0 && c->width > 0);
  }
  // A single column whose cells' texts give no width (a note's box) takes
  // the page's; one of a data table takes what its texts reckon, as the
  // columns of a wider table do.
  const bool estimated = own->estimates && !own->estimates->empty() && own->estimates->front() > kNarrowest;
  if (l.columns.size() == 1 && (own->full_width || (!measured && !estimated))) {
    l.columns[0].width = page.width;
    l.columns[0].panel = 0;
    l.panels = 1;
  } else if (!measured && !l.columns.empty()) {
    reckon(l, own->estimates, t->widths.identifier_columns, page.width, one_panel);
  }
  l.table = rtf_env_record(t->environment);
  l.rules = t->widths.m.record ? gen_slot_int(t->widths.m.record[envslot::rules_word]) : 0;
  l.align = alignment(l.table);
  // The table flag that makes the panels of each row follow each other.
  l.interleaved = (t->widths.flags & tableflag::full_width) && l.panels > 1;
  return l;
}

int32_t first_panel_width(const RtfTableLayout& l) {
  int32_t w = 0;
  for (const RtfColumn& c : l.columns)
    if (l.panels <= 1 || c.panel <= 0) w += c.width;
  return w;
}

// The widest panel, identifier columns included.
int32_t widest_panel_width(const RtfTableLayout& l) {
  int32_t widest = 0;
  for (int32_t p = 0; p < l.panels; ++p) {
    int32_t w = 0;
    for (const RtfColumn& c : l.columns)
      if (c.panel < 0 || c.panel == p) w += c.width;
    widest = std::max(widest, w);
  }
  return widest;
}

// The table's x position for a table `width` wide, as the generic table
// computes it from the width and its style's justification (0 leaves it to
// the alignment words), kept within what the page or text column leaves
// beside the table.
Status place(Object* self, GenTableData* t, RtfTableLayout& layout, int32_t available, int32_t width) {
  t->widths.table_width = width;
  const Status s = send(self, sel::set_x);
  if (failed(s)) return s;
  layout.x = std::clamp(t->x_offset, 0, std::max(0, available - t->widths.table_width));
  return 0;
}

Status write_table(Object* self, GenTableData* t, RtfTableData* own, Object* doc) {
  RtfPage page = rtf_page_of(t->globals);
  // In a section of text columns a table is as wide as one column.
  page.width = rtf_column_width(page.width, kRtfColumnGutter, rtf_doc(doc)->section_columns);
  Status s = 0;
  Object* adapter = rtf_doc(doc)->adapter;
  const bool one_panel = data_panel_of(adapter) == kOnePanel;
  if (t->globals) {
    AttributeItem width = item_i32(attr::column_width, page.width);
    s = own->full_width ? send(self, sel::calculate_colwidths, std::span(&width, 1))
                        : send(self, sel::calculate_colwidths);
    if (failed(s)) return s;
  }
  RtfTableLayout layout = layout_of(t, own, page, one_panel);
  if (own->placed_by_x && t->globals) {
    if (failed(s = place(self, t, layout, page.width, first_panel_width(layout)))) return s;
    // Panels of one fixed width stand where a panel of that width stands.
    if ((t->widths.flags & kFixedPanelWidth) && layout.panels >= 2 &&
        failed(s = place(self, t, layout, page.width, widest_panel_width(layout))))
      return s;
  }
  const int32_t m = rtf_text_columns(t->widths.page_columns, first_panel_width(layout), page.width);
  RtfDocSink body(doc, rtftarget::body);
  if (m > 1) {
    s = body.put("\\sect\\sbknone", wflag::convert);
    if (!failed(s)) s = body.put(rtf_format("\\cols%d", m), 0);
  }
  // A table with a foot has no images around it: its section is back to
  // the body's when it ends.
  // The style's texts before and after the table are paragraphs of their own.
  AttributeItem* record = t->widths.m.record;
  if (adapter && record)
    s = send(adapter, sel::put_style_item, item_i32(0, attr::pretext), item_ptr(0, record));
  const bool images = own->spool->rows_in(section::foot) == 0 && t->widths.m.record;
  if (images && !failed(s)) s = body.flush();
  if (images && !failed(s)) s = rtfdoc_style_picture(doc, t->widths.m.record, true);
  RtfTableWriter writer(body, layout);
  if (failed(s)) return s;
  if (layout.interleaved) {
    s = writer.interleaved(*own->spool);
  } else {
    for (int32_t p = 0; p < layout.panels && !failed(s); ++p) {
      if (p > 0) s = body.put("\\pard\\par", wflag::convert | wflag::line_end);
      if (!failed(s)) s = writer.panel(*own->spool, p);
    }
  }
  // The table ends with a paragraph of its own: a table that follows at
  // once would otherwise join it as more rows of one table.
  if (!failed(s)) s = body.put("\\pard\\par", wflag::convert);
  if (!failed(s) && m > 1) s = body.put("\\sect\\sbknone\\cols1", wflag::convert);
  if (!failed(s)) s = body.put("", wflag::line_end);
  if (!failed(s)) s = body.flush();
  if (images && !failed(s)) s = rtfdoc_style_picture(doc, t->widths.m.record, false);
  if (adapter && record && !failed(s))
    s = send(adapter, sel::put_style_item, item_i32(0, attr::posttext), item_ptr(0, record));
  return s;
}

Status table_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  RtfTableData* own = rtf_table(self);
  Status s = 0;
  if (t->document && own->spool && rtf_doc(t->document)->store) s = write_table(self, t, own, t->document);
  delete own->spool;
  own->spool = nullptr;
  delete own->estimates;
  own->estimates = nullptr;
  const Status parent = send_to(self, context->parent, sel::table_end, rtf_items(count, items));
  return failed(s) ? s : parent;
}

Status table_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    RtfTableData* own = rtf_table(self);
    delete own->spool;
    own->spool = nullptr;
    delete own->estimates;
    own->estimates = nullptr;
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status table_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || count < 1 || !items[0].v.obj) return s;
  TraceGuard trace(items[0].v.obj, context, sel::new_);
  // A table a view starts names the view's record; paragraphs, captions and
  // titles name none.
  rtf_table(items[0].v.obj)->placed_by_x = ev::read<ev::table_start>(count - 1, items + 1).view_record.ptr() != nullptr;
  return s;
}

constexpr Method kMethods[] = {{sel::new_, table_new, Bind::class_method},
                               {sel::table_end, table_end, Bind::instance},
                               {sel::delete_, table_delete, Bind::instance}};
}  // namespace

int32_t rtf_text_columns(int32_t asked, int32_t width, int32_t available) {
  // A table of no width takes one column: nothing to divide by.
  if (asked <= 1 || width <= 0 || available <= 0) return 1;
  int32_t m = std::min(asked, available / width);
  while (m > 1 && int64_t(m) * width + int64_t(m - 1) * kColumnGap > available) --m;
  return std::max(1, m);
}

RtfRowSpool* rtf_table_spool(Object* table) {
  if (!is_rtf_table(table)) return nullptr;
  RtfTableData* own = rtf_table(table);
  if (!own->spool) own->spool = new RtfRowSpool;
  return own->spool;
}

Status rtf_table_add_row(Object* table, const RtfSpoolRow& row) {
  RtfRowSpool* spool = rtf_table_spool(table);
  return spool ? spool->add(row) : 0;
}

void rtf_table_note_width(Object* table, int32_t first_column, int32_t span, int32_t width) {
  if (!is_rtf_table(table) || first_column < 1 || span != 1) return;
  RtfTableData* own = rtf_table(table);
  if (!own->estimates) own->estimates = new std::vector<int32_t>;
  auto& e = *own->estimates;
  if (e.size() < static_cast<size_t>(first_column)) e.resize(static_cast<size_t>(first_column), 0);
  e[static_cast<size_t>(first_column - 1)] = std::max(e[static_cast<size_t>(first_column - 1)], width);
}

void rtf_table_full_width(Object* table) {
  if (is_rtf_table(table)) rtf_table(table)->full_width = 1;
}

Status rtftbl(ClassRequest* request) { return rtf_over_genio(request, "TABLE", kMethods, sizeof(RtfTableData), &g_offset); }
