/*
 * Supplies the styles, terms, texts and values of a small report table and wires them into a
 * view's state. The layout step reads the sample's current terms and values and leaves pointers to
 * them in the state, so the sample must outlive the view's use of it. Resizing those vectors
 * afterwards calls for another layout.
 */
#include "standins/sample/report_sample.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

StyleRecord report_style_named(std::string_view name) {
  StyleRecord s{};
  // A name that fills the record has no terminator; name_length alone marks its end.
  const size_t length = std::min(name.size(), sizeof s.name);
  s.name_length = static_cast<int16_t>(length);
  std::memcpy(s.name, name.data(), length);
  return s;
}

// The term keeps the variable and style pointers, so both must outlive it.
CrossingTerm report_term(int16_t type, int64_t label, const CrossingVariable* variable, const StyleRecord* style) {
  CrossingTerm t{};
  t.element_kind = crossing_element::term;
  t.type = type;
  t.label = label;
  t.variable = variable;
  t.label_style = style;
  t.value_style = style;
  return t;
}

std::string_view report_sample_label(const void*, int64_t handle) {
  switch (handle) {
    case 1: return "Sex";
    case 2: return "Age";
    case 3: return "Mean";
    case 4: return "Region";
    case 5: return "N";
    case 6: return " ";
    case 7: return "Height";
    case 8: return "Group";
    case 9: return "Total";
    case 11: return "sex";
    case 12: return "age";
    case 13: return "region";
    case 14: return "group";
    case 15: return "total";
    default: return {};
  }
}

std::string_view report_sample_level(const void*, int16_t level_index, int64_t number) {
  if (level_index == 1) return number == 1 ? "F" : "M";
  if (level_index == 3) return number == 1 ? "East" : "West";
  // The returned view lasts until the next numeric level is asked for on the same thread.
  thread_local std::string text;
  text = std::to_string(number);
  return text;
}

CrossingCell ReportSample::first_cell() {
  CrossingCell c{};
  c.statistic = 5;
  c.format.width = 8;
  c.format.decimals = 2;
  return c;
}

void ReportSample::lay_out(ReportCellViewState& c, bool rows, bool page, Pool* page_pool) {
  column_elements.assign(1, &column_lead);
  for (const CrossingTerm& t : columns) column_elements.push_back(&t);
  // The count leaves out the lead element: two terms give three elements and a count of 2.
  column_crossing = {static_cast<int16_t>(columns.size()), {}, column_elements.data()};
  column_lead.level_count = column_levels;
  row_elements = {&row_lead, &row_term};
  row_crossing = {1, {}, row_elements.data()};
  row_lead.level_count = 1;
  page_elements.assign(1, &page_lead);
  for (const CrossingTerm& t : page_terms) page_elements.push_back(&t);
  page_crossing = {static_cast<int16_t>(page_terms.size()), {}, page_elements.data()};
  // The cell gets its own copy, so a style set on the cell before this call is overwritten.
  cell.style = data;
  c.has_row = rows;
  c.has_page = page;
  c.options.table_style = &table_style;
  c.options.box_style = &box;
  c.options.column_level_flags = no_sharing;
  c.options.row_level_flags = no_sharing;
  c.options.missing_text = "-";
  c.styles = {&cell.style, &before, &after, &header, &footer, &header};
  c.texts = {report_sample_label, report_sample_level, nullptr, nullptr};
  c.columns = {column_list, 1, 0};
  if (rows) c.rows = {row_list, 1, 0};
  if (page) {
    c.page = {page_list, 1, 0};
    c.page_crossing = &page_crossing;
  }
  c.cells = &cell;
  c.cell_count = 1;
  c.data_columns = 2;
  c.column_map = maps;
  c.column_widths = widths;
  c.data_rows = rows ? 2 : 1;
  // Rows and columns share one map array, so changing an entry affects both.
  c.row_map = maps;
  c.level_count = 3;
  c.pending = values.data();
  // Two columns by two rows place 4 values; without rows only the first 2 are used, 1.5 and 2.5 by
  // default. A shorter list lowers the count.
  c.pending_count = static_cast<int32_t>(std::min<size_t>(values.size(), rows ? 4u : 2u));
  c.page_pool = page_pool;
}
