// GENDOC.REPORT_VIEW: one page as document events: captions, the box cell,
// the column headings level by level, the row body and the data cells.
#include <utility>

#include "destinations/generic/report/cell_text.h"
#include "destinations/generic/report/heading_build.h"
#include "destinations/generic/report/heading_entries.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/report_view_internal.h"
#include "host/collection_tree.h"
#include "host/format_values.h"
#include "host/methods.h"
#include "host/tasks.h"

namespace {
constexpr int32_t kCharacter = 20;  // value type of a text cell
constexpr int32_t kNumeric = 5;

Status open_heading(ReportViewData* d) {
  if (d->heading_open) return 0;
  d->heading_open = 1;
  return send(d->cell.document, sel::head_start);
}

Status captions(Object* view, ReportViewData* d, const char* const* texts, int32_t count, const StyleRecord* style) {
  if (count < 0 || (count > 0 && !texts)) return report_out_of_range("a caption count");
  Object* doc = d->cell.document;
  for (int32_t i = 0; i < count; ++i) {
    Status s = send(doc, sel::row_start);
    if (!s)
      s = report_cell(view, nullptr, texts[i] ? texts[i] : "", style,
                      {item_i32(attr::value_type, kCharacter), item_i32(attr::cell_row_span, 1),
                       item_i32(attr::cell_col_span, d->row_heading_columns + d->cell.data_columns),
                       byte_attr(attr::text_align, 'C')});
    if (!s) s = send(doc, sel::row_end);
    if (s) return s;
  }
  return 0;
}

// A heading cell of a label or a level, in the column or the row headings.
Status heading_cell(Object* view, ReportViewData* d, Object* node, const HeadingRecord& r, bool column) {
  const std::string_view text = r.kind == heading_kind::label ? report_label_text(*d, r.label) : report_level_text(*d, r);
  std::string trimmed(text);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  std::vector<AttributeItem> a = {item_i32(attr::value_type, kCharacter), item_i32(attr::heading_cell, 1)};
  if (column) {
    a.push_back(item_i32(attr::cell_row_span, r.depth_span + 1));
    a.push_back(item_i32(attr::cell_col_span, static_cast<int32_t>(r.breadth)));
    a.push_back(byte_attr(attr::text_align, 'C'));
  } else {
    a.push_back(item_i32(attr::cell_row_span, static_cast<int32_t>(r.breadth)));
    a.push_back(item_i32(attr::cell_col_span, r.depth_span + 1));
    a.push_back(byte_attr(attr::text_align, 'L'));
    a.push_back(byte_attr(attr::vertical_align, 'T'));
  }
  return report_cell(view, node, trimmed, r.style, std::move(a));
}

// The column headings, level by level below the per-crossing nodes.
Status column_headings(Object* view, ReportViewData* d, bool row_open) {
  ColumnHeadingWalk walk{d->cell.document, d->column_heading_rows,
                         [d] {
                           Status s = open_heading(d);
                           return s ? s : send(d->cell.document, sel::row_start);
                         },
                         [view, d](Object* node, const HeadingRecord& r) -> Status {
                           if (r.kind == heading_kind::label && r.placeholder) {
                             if (r.depth_span < 1) return 0;
                             return report_cell(view, node, "", r.style,
                                                {item_i32(attr::value_type, kCharacter), item_i32(attr::heading_cell, 1),
                                                 item_i32(attr::cell_row_span, r.depth_span),
                                                 item_i32(attr::cell_col_span, static_cast<int32_t>(r.breadth)),
                                                 byte_attr(attr::text_align, 'C')});
                           }
                           return heading_cell(view, d, node, r, true);
                         }};
  return report_column_headings(walk, d->column_root, row_open);
}
}  // namespace


Status report_data_row(Object* view, ReportViewData* d, int32_t row_span) {
  const ReportCellViewState& c = d->cell;
  for (int32_t column = 0; column < c.data_columns; ++column) {
    double value = host_missing_value('.');
    int32_t row = d->data_row_counter, col = column;
    if (c.pending_index < c.pending_count && c.pending[c.pending_index].position <= d->cell_counter) {
      const ReportPendingValue& p = c.pending[c.pending_index];
      value = p.value;
      if (c.data_columns > 0) {
        row = p.position / c.data_columns;
        col = p.position % c.data_columns;
      }
      if (Status s = send(view, sel::next_cell); failed(s)) return s;
    }
    if (col < 0 || col >= c.data_columns || (c.has_row && (row < 0 || row >= c.data_rows)))
      return report_out_of_range("a pending value's position");
    const int64_t cell_index = int64_t{c.has_row ? c.row_map[row] : 0} * c.columns.count + c.column_map[col];
    if (cell_index < 0 || cell_index >= c.cell_count) return report_out_of_range("a data cell's crossing");
    const CrossingCell& cell = c.cells[cell_index];
    const bool missing = host_missing_char(value) != 0;
    const StyleRecord* style = &cell.style;
    if (missing && style == c.styles.data && c.options.missing_style) style = c.options.missing_style;
    std::string text;
    Status s = report_value_text(host_current_context(), value, cell,
                                 report_missing_text(c.options.missing_text ? c.options.missing_text : ""), &text);
    if (failed(s)) return s;
    ReportFormatName name;
    if ((s = report_format_name(host_current_context(), cell.format, &name))) return s;
    std::vector<AttributeItem> a;
    if (row_span > 0) a.push_back(item_i32(attr::cell_row_span, row_span));
    a.insert(a.end(), {byte_attr(attr::text_align, 'R'), byte_attr(attr::vertical_align, 'B'),
                       item_i32(attr::value_type, kNumeric), item_ptr(attr::raw_value, &value), item_i32(attr::raw_length, 8),
                       item_i32(attr::format_width, cell.format.width), item_i32(attr::decimals_code, name.decimals),
                       item_text(attr::format_name_text, name.name)});
    if ((s = report_cell(view, nullptr, text, style, std::move(a)))) return s;
    ++d->cell_counter;
  }
  d->last_row_span = row_span > 0 ? row_span : 1;
  return 0;
}

// The row headings and data rows, walking the row tree depth first: a leaf
// closes its row with the data cells.
Status report_row_dim(Object* view, ReportViewData* d) {
  Object* doc = d->cell.document;
  Status s = 0;
  if (d->heading_open && (s = send(doc, sel::head_end))) return s;
  d->heading_open = 0;
  if ((s = send(doc, sel::body_start)) || (s = send(doc, sel::row_start))) return s;
  std::vector<Object*> stack;
  for (Object* c = tree_data(d->row_root)->first_child; c; c = tree_data(c)->next) stack.insert(stack.begin(), c);
  bool row_open = true;
  while (!stack.empty()) {
    Object* node = stack.back();
    stack.pop_back();
    std::vector<Object*> children;
    for (Object* c = tree_data(node)->first_child; c; c = tree_data(c)->next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    const HeadingRecord* r = report_node_record(node);
    if (!r) return report_out_of_range("a heading node without its record");
    bool wrote = false;
    if (r->kind == heading_kind::label && r->placeholder) {
      const bool class_with_levels = r->term && r->term->type == term_type::class_variable && r->level_index != 0;
      if ((r->flags & heading_flag::spanning) || r->level_index == 0 ||
          (r->depth_span >= 1 && (!class_with_levels || d->cell.options.row_layout >= 0)) ||
          (!class_with_levels && d->cell.options.keep_blank_labels)) {
        s = report_cell(view, node, "", r->style,
                        {item_i32(attr::value_type, kCharacter), item_i32(attr::heading_cell, 1),
                         item_i32(attr::cell_row_span, static_cast<int32_t>(r->breadth)),
                         item_i32(attr::cell_col_span, r->depth_span), byte_attr(attr::text_align, 'C')});
        wrote = true;
      }
    } else if (r->kind != heading_kind::group) {
      s = heading_cell(view, d, node, *r, false);
      wrote = true;
    }
    if (s) return s;
    if (!children.empty() || r->kind == heading_kind::group) continue;
    if ((s = report_data_row(view, d, 0))) return s;
    ++d->data_row_counter;
    if ((s = send(doc, sel::row_end))) return s;
    row_open = false;
    // The next row opens when this leaf took a place in the row headings.
    const bool class_with_levels = r->term && r->term->type == term_type::class_variable && r->level_index != 0 &&
                                   r->kind == heading_kind::label;
    if (!stack.empty() && (wrote || d->last_row_span == 2 || (!d->cell.options.keep_blank_labels && !class_with_levels))) {
      if ((s = send(doc, sel::row_start))) return s;
      row_open = true;
    }
  }
  if (row_open) s = send(doc, sel::row_end);
  return s;
}

Status report_out_page(Object* view, ReportViewData* d) {
  ReportCellViewState& c = d->cell;
  Object* doc = c.document;
  d->cell_counter = 0;
  d->data_row_counter = 0;
  d->heading_open = 0;
  d->association_open = 0;
  d->caption_style = c.styles.before_caption;
  Status s = 0;
  std::string heading;
  if (c.has_page) {
    AttributeItem text = item_of(attr::positional, ty::text);
    AttributeItem style = item_ptr(attr::positional, nullptr);
    if ((s = send(view, sel::format_page_header, text, style))) return s;
    heading.assign(text.text_view());
    if (style.v.ptr) d->caption_style = static_cast<const StyleRecord*>(style.v.ptr);
    if ((s = send(c.adapter, sel::add_object, item_i32(attr::link_only, 1), item_text(attr::cell_text, heading))))
      return s;
  }
  AttributeItem opened = item_i32(attr::positional, 0);
  std::vector<AttributeItem> pre = {opened,
                                    item_i32(attr::positional, c.options.heading_in_box),
                                    item_text(attr::positional, heading),
                                    item_ptr(attr::positional, const_cast<StyleRecord*>(c.styles.after_caption)),
                                    item_ptr(attr::positional, const_cast<StyleRecord*>(c.options.table_style)),
                                    item_i32(attr::positional, c.options.continuation)};
  if ((s = send(view, sel::pre_table, pre))) return s;
  d->heading_open = pre[0].v.i32 != 0;
  if (c.options.captions_before_count > 0 && (s = open_heading(d))) return s;
  if ((s = captions(view, d, c.options.captions_before, c.options.captions_before_count, c.styles.header))) return s;
  bool row_open = false;
  if (c.has_row) {
    const std::string box = c.options.box_text ? c.options.box_text : c.options.heading_in_box ? heading : "";
    if (d->row_heading_columns >= 1 && d->column_heading_rows >= 1) {
      if ((s = open_heading(d)) || (s = send(doc, sel::row_start))) return s;
      s = report_cell(view, nullptr, box, c.options.box_style,
                      {byte_attr(attr::text_align, 'C'), byte_attr(attr::vertical_align, 'C'),
                       item_i32(attr::value_type, kCharacter), item_i32(attr::heading_cell, 1),
                       item_i32(attr::cell_col_span, d->row_heading_columns),
                       item_i32(attr::cell_row_span, d->column_heading_rows)});
      if (s) return s;
      row_open = true;
    }
  }
  if ((s = column_headings(view, d, row_open))) return s;
  if (c.has_row) {
    if ((s = open_heading(d)) || (s = send(view, sel::format_row_dim))) return s;
  } else {
    if (d->heading_open && (s = send(doc, sel::head_end))) return s;
    if ((s = send(doc, sel::body_start)) || (s = send(doc, sel::row_start)) ||
        (s = report_data_row(view, d, 0)) || (s = send(doc, sel::row_end)))
      return s;
  }
  if ((s = captions(view, d, c.options.captions_after, c.options.captions_after_count, c.styles.footer))) return s;
  if ((s = send(doc, sel::body_end)) || (s = send(doc, sel::table_end))) return s;
  if (d->association_open && (s = send(doc, sel::association_end))) return s;
  if (c.has_page) s = send(c.adapter, sel::end_object);
  return s;
}

Status report_page_heading_of(ReportViewData* d, std::string* heading, const StyleRecord** style,
                              const CrossingTerm** statistic) {
  const ReportCellViewState& c = d->cell;
  *style = nullptr;
  *statistic = nullptr;
  heading->clear();
  if (!c.page_crossing) return 0;
  const Crossing& p = *c.page_crossing;
  if (p.term_count < 0 || (p.term_count > 0 && !p.elements)) return report_out_of_range("the page crossing");
  std::vector<PageHeadingTerm> terms;
  for (int32_t i = 0; i <= p.term_count; ++i) {
    const CrossingTerm* e = p.elements[i];
    if (!e) return report_out_of_range("the page crossing");
    PageHeadingTerm t;
    t.type = e->type;
    t.label = report_label_text(*d, e->label);
    const int16_t level = e->variable ? e->variable->level_index : 0;
    if (e->type == term_type::class_variable && level > 0) {
      if (level > c.level_count || !c.levels) return report_out_of_range("a page term's level index");
      HeadingRecord r{};
      r.level_index = level;
      r.label = c.levels[level - 1];
      t.has_level = true;
      t.level_text = report_level_text(*d, r);
    }
    if (!*style && e->label_style && e->type < term_type::first_skipped) *style = e->label_style;
    if (e->type == term_type::statistic) *statistic = e;
    terms.push_back(t);
  }
  *heading = report_page_heading(terms);
  return 0;
}
