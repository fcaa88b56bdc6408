// The parent's records as GENDOC.TABLE_VIEW reads them: see table_view_source.h.
#include "destinations/generic/adapter/table_view_source.h"

#include <algorithm>
#include <cstring>

#include "host/core/pools.h"
#include "yol/include/template_element.h"

namespace {

// Turns the parent's view records into the GenTable that the table view formats from. tv_collect
// runs once set-up is complete and builds columns, stacks, merge links, headers and footers in the
// view's pool. tv_refresh_row then runs before each row and points the same columns at the row's
// current values. Texts and raw values are views into the parent's records rather than copies, so
// those records must stay in place while the GenTable is used.
GenColumn* column_of(Object* view, const ViewColumn* c) {
  auto* g = static_cast<GenColumn*>(pool_alloc(view->pool, sizeof(GenColumn)));
  if (!g) return nullptr;
  // The record is kept as the column's identity: columns_of matches merge neighbours by it, and
  // tv_refresh_row reads the row's values through it.
  g->source = const_cast<ViewColumn*>(c);
  g->position = c->position;
  g->header = c->header_text && c->header_length > 0
                  ? std::string_view(c->header_text, static_cast<size_t>(c->header_length))
                  : std::string_view();
  g->header_style = c->header_style;
  g->header_object = c->header_object;
  g->header_flag = c->header_flag;
  g->header_template = c->header_template;
  // Either the header's own setting or the column's fixed flag keeps the header text as it is.
  g->header_as_is = c->header_as_is != 0 || flag_bit(c->flags, colbit::fixed);
  g->header_justification = c->header_justification;
  g->header_justification_source = c->header_justification_source != 0;
  g->value_type = c->value_type;
  g->format_width = c->format_width;
  g->decimals = c->decimals;
  // Covers the full fixed width, trailing blanks included, so readers trim it before use.
  g->format_name = std::string_view(c->format_name, kFormatNameSize);
  g->col_width = c->width;
  g->column_width = c->column_width;
  g->column_width_second = c->column_width_second;
  g->break_level = c->break_level;
  g->view_template_byte = c->view_template_byte;
  g->continue_above = c->continue_above;
  for (int i = 0; i < 4; ++i) g->texts[i] = c->texts[i];
  g->data_style = c->data_style;
  g->data_object = c->style_object;
  g->data_flag = c->style_flag;
  g->column_template = c->column_template;
  g->justification = c->justification;
  // Zero and negative codes become 0, for which no vertical justification item is written.
  g->vertical_justification = c->vertical_justification > 0 ? static_cast<char>(c->vertical_justification) : 0;
  // A definition name takes precedence over the data name.
  g->name = c->definition_name ? c->definition_name : c->data_name;
  g->label = c->label;
  g->identifier = flag_bit(c->flags, colbit::identifier);
  g->print_header = flag_bit(c->flags, colbit::header);
  g->fixed = flag_bit(c->flags, colbit::fixed);
  g->merge_next = flag_bit(c->flags, colbit::merge_next);
  g->merge_previous = flag_bit(c->flags, colbit::merge_previous);
  return g;
}

GenSpan* span_of(Object* view, const ViewTitle* t, uint8_t caption) {
  auto* s = static_cast<GenSpan*>(pool_alloc(view->pool, sizeof(GenSpan)));
  if (!s) return nullptr;
  s->text = t->text && t->length > 0 ? std::string_view(t->text, static_cast<size_t>(t->length)) : std::string_view();
  // A title without a first or last column gets position 0 for that end.
  s->first = t->first ? t->first->position : 0;
  s->last = t->last ? t->last->position : 0;
  s->style = t->style;
  s->object = t->style_object;
  s->object_flag = t->style_flag;
  s->justification = t->justification;
  s->as_is = flag_bit(t->flags, titlebit::fixed);
  // The caption bits are passed on only for a title that spans all columns.
  s->caption_bits = t->spans_all ? caption : 0;
  return s;
}

// Appends the titles in record order and links them both ways, so the chain can be walked from
// either end. When memory runs out, the spans already linked stay in the chain.
Status spans_of(Object* view, const ViewTitleList& list, uint8_t caption, GenSpan** first, GenSpan** last) {
  for (const ViewTitle* t = list.first; t; t = t->next) {
    GenSpan* s = span_of(view, t, caption);
    if (!s) return st::out_of_memory;
    s->previous = *last;
    (*last ? (*last)->next : *first) = s;
    *last = s;
  }
  return 0;
}

// The visible columns in display order, each with its stack; the merge order
// is the column order of the records.
Status columns_of(Object* view, const ViewTable* t, GenTable* g) {
  GenColumn* previous = nullptr;
  for (const ViewColumn* c = t->visible_first; c; c = c->display_next) {
    GenColumn* head = column_of(view, c);
    if (!head) return st::out_of_memory;
    (previous ? previous->next : g->first) = head;
    previous = head;
    GenColumn* at = head;
    for (const ViewColumn* s = c->stack_next; s; s = s->stack_next) {
      GenColumn* value = column_of(view, s);
      if (!value) return st::out_of_memory;
      // Stacked values share one cell, so each takes the head's position: under a head at position
      // 3, a value whose own record says 5 also reports 3.
      value->position = head->position;
      at->stack_next = value;
      at = value;
    }
  }
  // A second pass, because a merge neighbour may come later in display order and must exist before
  // it can be linked. Each value, stacked ones included, is compared with all the others, so 10
  // values take 100 steps. A neighbour that is not among the visible columns leaves no link.
  for (GenColumn* c = g->first; c; c = c->next)
    for (GenColumn* v = c; v; v = v->stack_next) {
      const auto* source = static_cast<const ViewColumn*>(v->source);
      for (GenColumn* o = g->first; o; o = o->next)
        for (GenColumn* w = o; w; w = w->stack_next) {
          if (w->source == source->previous) v->merge_before = w;
          if (w->source == source->next) v->merge_after = w;
        }
    }
  return 0;
}

}  // namespace

Status tv_collect(Object* view, GenTable** out) {
  *out = nullptr;
  TableViewData* d = table_view_data(view);
  const ViewTable* t = &d->table;
  // An unfinished set-up is not an error: the answer is success with a null table, which tells
  // tv_setup to try again on its next pass.
  if (t->setup_state != 1) return 0;
  auto* g = static_cast<GenTable*>(pool_alloc(view->pool, sizeof(GenTable)));
  if (!g) return st::out_of_memory;
  g->visible_count = t->visible_count;
  g->data_columns = t->data_column_count;
  g->table_template = d->view.interface_copy.templ;
  g->strings = d->view.interface_copy.string_manager;
  g->string_set = d->view.strings;
  g->style_source = t->style;
  g->adapter = d->view.adapter;
  g->table_record = const_cast<ViewTable*>(t);
  g->table_style = t->table_style;
  // Copies the smaller of the two sizes, so neither array is overrun if their lengths differ.
  std::memcpy(g->table_flags, t->flags, std::min(sizeof g->table_flags, sizeof t->flags));
  Status s = columns_of(view, t, g);
  if (!failed(s)) s = spans_of(view, t->header_lines, spancaption::header_row, &g->headers_first, &g->headers_last);
  if (!failed(s)) s = spans_of(view, t->footer_lines, spancaption::footer_row, &g->footers_first, &g->footers_last);
  if (failed(s)) return s;  // what was made stays in the view's pool until the view goes
  *out = g;
  return 0;
}

namespace {
// For these types the raw value is the cell's text pointer and not bytes at a place in the row
// record.
bool is_text_type(int32_t type) {
  return type == coltype::byte || type == coltype::counted || type == coltype::handle || type == coltype::zero_text;
}
}  // namespace

// Must run before tv_format_row for each row, since value and raw otherwise still describe the row
// before. Stacked values are refreshed along with their heads.
void tv_refresh_row(Object* view, GenTable* g) {
  const ViewTable* t = &table_view_data(view)->table;
  // The control column's one character, at its place in the row record.
  g->control_value = t->control_column && t->current_row
                         ? static_cast<char>(t->current_row[t->control_column->row_offset])
                         : 0;
  for (GenColumn* c = g->first; c; c = c->next)
    for (GenColumn* v = c; v; v = v->stack_next) {
      const auto* source = static_cast<const ViewColumn*>(v->source);
      v->value = source->cell_text && source->cell_length > 0
                     ? std::string_view(source->cell_text, static_cast<size_t>(source->cell_length))
                     : std::string_view();
      if (source->cell_style) v->data_style = source->cell_style;
      if (source->cell_object) v->data_object = source->cell_object;
      if (is_text_type(source->value_type) || source->value_is_text) {
        v->raw = source->value_text;
        // A null text gets length 0 whatever length the record holds.
        v->raw_length = source->value_text ? source->value_length : 0;
      } else if (source->data_column && t->current_row && source->value_type != coltype::number) {
        // Points straight into the current row record: an offset of 24 and a width of 4 give the 4
        // bytes from byte 24, which raw_text can read as an integer. Numbers and columns without a
        // place in the row use the number held in the column record instead.
        v->raw = t->current_row + source->value_offset;
        v->raw_length = source->value_width;
      } else {
        v->raw = &source->number;
        v->raw_length = sizeof source->number;
      }
    }
}
