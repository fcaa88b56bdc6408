// HTML.REPORT_VIEW: the generic report view for an HTML body. Its own
// `pre_table` keeps the pages of one body file apart with four line breaks
// when the table asks for page breaks as new bodies but the destination
// writes them into one file, and puts the page heading above the table as a
// caption inside an association as wide as the table.
#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/report/report_view_data.h"
#include "destinations/html/classes.h"
#include "destinations/html/adapter/oda.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kPageBreakLines = 4;
constexpr int32_t kOneBodyPerOutput = 2;  // new-file mode: each page has a body file of its own

ReportViewData* data(Object* self, const ClassRecord* context) { return data_of<ReportViewData>(self, context); }

std::string_view style_name(const StyleRecord* style) {
  if (!style) return {};
  return {style->name, static_cast<size_t>(std::clamp<int16_t>(style->name_length, 0, kStyleNameLength))};
}

bool is_html_adapter(const Object* adapter) {
  for (const ClassRecord* c = adapter ? adapter->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "HTML.ODA") return true;
  return false;
}

// The width (675) a style gives, as a size item (a size record's address);
// an item without a type when it gives none.
AttributeItem width_of(Object* style) {
  AttributeItem ask[] = {item_ptr(0, nullptr), item_of(attr::style_width, ty::v64)};
  if (!style || failed(send(style, sel::export_style, std::span<AttributeItem>(ask))) || ask[1].status != 0 ||
      (ask[1].type != ty::v64 && ask[1].type != ty::pointer) || !ask[1].v.ptr)
    return item_of(attr::style_width, 0);
  return ask[1];
}

// The association around caption and table is as wide as the table: the
// table style's width, or that of the element of its name in the
// destination's style.
AttributeItem association_width(const ReportViewData& d, const StyleRecord* table_style) {
  AttributeItem width = width_of(table_style ? table_style->style : nullptr);
  if (width.type || !is_html_adapter(d.cell.adapter)) return width;
  const std::string_view name = style_name(table_style);
  HtmlOdaData* h = html_oda(d.cell.adapter);
  if (name.empty() || !h->style) return width;
  Object* element = yolv::yolgstl(h->style, h->string_manager, nullptr, name.data(), size32(name.size()));
  return element ? width_of(element) : width;
}

Status break_page(ReportViewData* d, Object* document) {
  AttributeItem mode = item_of(attr::newfile, ty::i32);
  Status s = send(d->cell.adapter, sel::get_attrs, mode);
  if (failed(s) || item_int(mode) == kOneBodyPerOutput) return s;
  for (int32_t i = 0; i < kPageBreakLines && !failed(s); ++i) s = send(document, sel::break_line);
  return s;
}

// Items: 0 out heading-section-open flag, 1 page heading in the box, 2 the
// page heading, 3 the after-caption style record, 4 the table style record,
// 5 the continuation flag.
Status report_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData* d = data(self, context);
  Items in(count, items);
  if (in.size() < 6) return st::bad_item;
  Object* document = d->cell.document;
  if (!document || !d->cell.adapter) return st::bad_item;
  answer_i32(in[0], 0);
  const bool in_box = item_int(in[1]) != 0;
  const std::string_view heading = in[2].type == ty::text ? in[2].text_view() : std::string_view();
  const auto* table_style = static_cast<const StyleRecord*>(in[4].v.ptr);
  Status s = 0;
  // The first page starts the table; each later one follows in the same body.
  if (d->cell.options.page_break_as_body && !d->first_page && failed(s = break_page(d, document))) return s;
  if (d->cell.has_page && !in_box && !heading.empty()) {
    AttributeItem width = association_width(*d, table_style);
    s = width.type ? send(document, sel::association_start, width) : send(document, sel::association_start);
    if (failed(s)) return s;
    d->association_open = 1;
    std::vector<AttributeItem> caption = {byte_attr(attr::positional, 'T'), item_text(attr::positional, heading),
                                          item_ptr(attr::positional, const_cast<StyleRecord*>(d->caption_style)),
                                          byte_attr(attr::text_align, 'L'), item_i32(attr::caption_option, 1),
                                          item_of(attr::positional, ty::object)};
    if (failed(s = send(self, sel::format_caption, caption))) return s;
  }
  // The heading section holds the captions above the table and the column headings.
  const int32_t heading_rows = d->heads.column_heading_rows + std::max(d->cell.options.captions_before_count, 0);
  s = send(document, sel::table_start, item_text(attr::style, style_name(table_style)),
           item_i32(attr::repeat_columns, d->heads.row_heading_columns), item_i32(attr::page_setting_2, heading_rows),
           item_obj(attr::override_style, table_style ? table_style->style : nullptr));
  if (failed(s)) return s;
  return send(self, sel::colspecs);
}

constexpr Method kMethods[] = {
    {sel::pre_table, report_pre_table, Bind::instance},
};
const char* const kModules[] = {"QUVHTM  "};
}  // namespace

Status htmrptv(ClassRequest* request) {
  return setup_class(request,
                     {"HTML", "REPORT_VIEW", "GENDOC.REPORT_VIEW", kModules, {},
                      static_cast<int32_t>(sizeof(ReportViewData)), 1},
                     kMethods);
}
