// RTF.REPORT_VIEW: a report's heading is the first row of its table's head,
// one cell across the whole table, rather than a caption above it (a word
// processor repeats a table's head on every page it runs onto).
#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "destinations/generic/include/report/report_view_data.h"
#include "destinations/rtf/classes.h"
#include "host/classes/methods.h"
#include "host/services/report_records.h"

namespace {
constexpr int32_t kPageBreakGap = 4;        // blank lines before a table that follows a page break
constexpr int32_t kWholeRowEdges = 0x07000008;  // the heading cell's edge word: a row of its own

std::string_view style_name(const StyleRecord* style) {
  if (!style) return {};
  return {style->name, static_cast<size_t>(std::clamp<int16_t>(style->name_length, 0, kStyleNameLength))};
}

// Items: 0 out (1 when the head is started here), 1 no heading row, 2 the
// heading, 3 the after-caption style record, 4 the table's style record,
// 5 the continuation flag. The results of the events are not the view's:
// the table is written as far as it goes.
Status report_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data_of<ReportViewData>(self, context);
  Items in(count, items);
  if (in.size() < 6) return st::bad_item;
  answer_i32(in[0], 0);
  Object* doc = d->cell.document;
  if (!doc) return st::bad_item;
  const std::string_view heading = in[2].type == ty::text ? in[2].text_view() : std::string_view();
  const auto* table_style = static_cast<const StyleRecord*>(in[4].v.ptr);
  const bool wanted = d->cell.has_page && item_int(in[1]) == 0 && !heading.empty();
  if (wanted && !failed(send(doc, sel::association_start))) d->association_open = 1;
  std::vector<AttributeItem> start = {item_text(attr::style, style_name(table_style)),
                                      item_i32(attr::repeat_columns, d->heads.row_heading_columns)};
  if (d->cell.options.page_break_as_body) start.push_back(item_i32(attr::ts, kPageBreakGap));
  start.push_back(item_obj(attr::override_style, table_style ? table_style->style : nullptr));
  send(doc, sel::table_start, std::span(start));
  send(self, sel::colspecs);
  if (!wanted) return 0;
  send(doc, sel::head_start);
  answer_i32(in[0], 1);
  send(doc, sel::row_start);
  std::vector<AttributeItem> cell = {item_of(attr::positional, ty::object),
                                     item_text(attr::positional, heading),
                                     item_ptr(attr::positional, const_cast<StyleRecord*>(d->caption_style)),
                                     byte_attr(attr::text_align, 'L'),
                                     item_i32(attr::cell_col_span, d->cell.data_columns + d->heads.row_heading_columns),
                                     item_i32(attr::edges_given, kWholeRowEdges),
                                     item_of(attr::positional, ty::object)};
  send(self, sel::format_cell, std::span(cell));
  send(doc, sel::row_end);
  return 0;
}

constexpr Method kMethods[] = {{sel::pre_table, report_pre_table, Bind::instance}};
const char* const kModules[] = {"QUVRTF  "};
}  // namespace

Status rtfrptv(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("gendoc", "report_view", &parent);
  if (failed(s)) return s;
  return setup_class(request,
                     {"RTF", "REPORT_VIEW", "GENDOC.REPORT_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
