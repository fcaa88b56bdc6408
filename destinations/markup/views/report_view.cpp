// MARKUP.REPORT_VIEW: report tables for a markup document. A document whose
// tagset asks for cubes gets each page as one cube (report_cube.cpp) built
// from the heading trees the generic report view grows cell by cell; any
// other document gets the generic report view's table, each later page of one
// body file set apart by four line breaks when pages would be new bodies.
// Every event the view writes goes through its own event_out, which turns
// string handles into texts and a label of one blank into an empty one.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "destinations/generic/include/report/report_view_data.h"
#include "destinations/markup/classes.h"
#include "destinations/markup/views/report_cube.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kPageBreakLines = 4;
constexpr int32_t kOneBodyPerOutput = 2;  // new-file mode: each page has a body file of its own
// The most items one event of this view carries; a longer call is refused.
constexpr int32_t kEventItems = 16;

struct MarkupReportViewData {
  ReportViewData report;
  int32_t cube_mode;       // the document's 3047
  int32_t adapter_number;  // the adapter's 2962
  int32_t pages;           // pages written as cubes
  int32_t reserved;
};

MarkupReportViewData* view_data(Object* self, ClassRecord* context) {
  return data_of<MarkupReportViewData>(self, context);
}

std::string_view style_name(const StyleRecord* style) {
  return {style->name, static_cast<size_t>(std::clamp<int16_t>(style->name_length, 0, kStyleNameLength))};
}

std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, static_cast<size_t>(count > 0 ? count : 0));
}

Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  // The parent sets the heading trees up in both modes: a cube is written from them.
  if (Status s = send_to(self, context->parent, selector, given(count, items)); failed(s)) return s;
  MarkupReportViewData* d = view_data(self, context);
  const ReportCellViewState& c = d->report.cell;
  if (!c.adapter || !c.document) return st::bad_item;
  AttributeItem number = item_of(attr::adapter_number, ty::i32);
  if (failed(send(c.adapter, sel::get_attrs, number))) number.v.i32 = 0;  // an adapter without a number is number 0
  d->adapter_number = item_int(number);
  AttributeItem cube_mode = item_of(attr::hierarchical_data_field, ty::i32);
  if (failed(send(c.document, sel::get_attrs, cube_mode))) cube_mode.v.i32 = 0;
  d->cube_mode = item_int(cube_mode);
  return 0;
}

// The events of this view: string handles become texts, a label of exactly
// one blank becomes empty (two blanks stay).
Status event_out(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  MarkupReportViewData* d = view_data(self, context);
  if (count < 1 || !items) return st::bad_item;
  if (count > kEventItems) {
    host_log(Severity::error, "A report cube event carries " + std::to_string(count) + " items; at most " +
                                  std::to_string(kEventItems) + " are written.");
    return st::bad_item;
  }
  std::vector<AttributeItem> out(items, items + count);
  Object* strings = d->report.cell.string_manager ? d->report.cell.string_manager : yolv::yolgsm();
  for (AttributeItem& it : out) {
    if (it.type == ty::handle) {
      const char* text = nullptr;
      int32_t length = 0;
      if (!it.v.ptr || failed(yolv::yolgstr(strings, static_cast<StringHandle>(it.v.ptr), &text, &length)) || !text)
        length = 0;
      it = item_text(it.id, std::string_view(text ? text : "", static_cast<size_t>(std::max(length, 0))));
    }
    if (it.id == attr::label && it.type == ty::text && it.text_view() == " ") it = item_text(attr::label, "");
  }
  return send(d->report.cell.document, sel::event_out, std::span(out));
}

// The page's labels: the page heading (registered with the adapter as the
// page's object) and the box text.
Status page_labels(Object* self, ReportViewData* d, CubeEvents& ev, const CrossingTerm** slice) {
  const ReportCellViewState& c = d->cell;
  if (c.has_page) {
    AttributeItem heading = item_of(attr::positional, ty::text);
    AttributeItem style = item_ptr(attr::positional, nullptr);
    AttributeItem statistic = item_ptr(attr::page_statistic, nullptr);
    if (Status s = send(self, sel::format_page_header, heading, style, statistic); failed(s)) return s;
    *slice = static_cast<const CrossingTerm*>(statistic.v.ptr);
    const std::string text(heading.text_view());
    const auto* record = static_cast<const StyleRecord*>(style.v.ptr);
    if (!record) record = c.styles.before_caption;
    if (Status s = send(c.adapter, sel::add_object, item_i32(attr::link_only, 1), item_text(attr::cell_text, text));
        failed(s))
      return s;
    const bool in_box = c.options.heading_in_box != 0;
    const std::string element = in_box ? "Header" : record ? std::string(style_name(record)) : "BeforeCaption";
    ev.start(tev::cube_label, {item_text(attr::style, element), cube_byte_item(attr::text_align, in_box ? 'C' : 'L'),
                               item_i32(attr::control, 0), item_text(attr::scalar_value, text),
                               item_text(attr::position, in_box ? "left" : "top")});
    ev.finish(tev::cube_label);
  }
  if (c.options.box_text) {
    ev.start(tev::cube_label, {item_i32(attr::control, 0), item_text(attr::scalar_value, c.options.box_text),
                               item_text(attr::position, "left")});
    ev.finish(tev::cube_label);
  }
  return ev.status();
}

Status cube_name(MarkupReportViewData* d, std::string* name) {
  const ReportCellViewState& c = d->report.cell;
  AttributeItem reference = item_of(attr::reference_number, ty::i64);
  if (failed(send(c.adapter, sel::get_attrs, reference))) reference.v.i64 = 0;
  Object* strings = c.string_manager ? c.string_manager : yolv::yolgsm();
  const StringHandle handle = yolv::yoliqnm(strings, d->adapter_number, c.options.report_number, d->pages, reference.v.i64);
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text) return st::out_of_memory;
  name->assign(text, static_cast<size_t>(std::max(length, 0)));
  return 0;
}

Status write_cube(Object* self, MarkupReportViewData* d) {
  ReportViewData& r = d->report;
  const ReportCellViewState& c = r.cell;
  ++d->pages;
  std::string name;
  if (Status s = cube_name(d, &name); failed(s)) return s;
  // A page whose values do not fit its grid writes nothing.
  if (Status s = report_cube_check(c); failed(s)) return s;
  CubeEvents ev(self);
  ev.start(tev::cube, {item_text(attr::name, name)});
  const CrossingTerm* slice = nullptr;
  if (Status s = page_labels(self, &r, ev, &slice); failed(s)) return s;
  ReportCube cube(ev, {self, &c, &r.heads, slice});
  cube.dimensions();
  cube.axes();
  if (Status s = cube.values(); failed(s)) return s;
  if (Status s = ev.finish(tev::cube); failed(s)) return s;
  return c.has_page ? send(c.adapter, sel::end_object) : 0;
}

Status output_page(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  MarkupReportViewData* d = view_data(self, context);
  if (!d->cube_mode) return send_to(self, context->parent, selector, given(count, items));
  ReportViewData& r = d->report;
  if (!r.cell.skip) {
    if (!r.first_page) {
      Status s = r.cell.options.page_break_as_body && r.cell.new_file_mode != kOneBodyPerOutput
                     ? send(r.cell.adapter, sel::new_body, item_i32(attr::positional, 2))
                     : send(r.cell.adapter, sel::new_page, item_i32(attr::page_begin, 1));
      if (failed(s)) return s;
    }
    if (Status s = write_cube(self, d); failed(s)) return s;
    r.first_page = 0;
  }
  // The parent empties the heading trees down to their crossings' nodes when
  // told to write nothing.
  const uint8_t skip = r.cell.skip;
  r.cell.skip = 1;
  const Status s = send_to(self, context->parent, selector, given(count, items));
  r.cell.skip = skip;
  return s;
}

// Pages that would be new bodies but share one file are set apart.
Status pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  ReportViewData& r = view_data(self, context)->report;
  if (r.cell.options.page_break_as_body && !r.first_page) {
    AttributeItem mode = item_of(attr::newfile, ty::i32);
    Status s = send(r.cell.adapter, sel::get_attrs, mode);
    if (failed(s)) return s;
    for (int32_t i = 0; i < kPageBreakLines && item_int(mode) != kOneBodyPerOutput && !failed(s); ++i)
      s = send(r.cell.document, sel::break_line);
    if (failed(s)) return s;
  }
  return send_to(self, context->parent, selector, given(count, items));
}

constexpr Method kMethods[] = {
    {sel::setup, view_setup, Bind::instance},
    {sel::output_page, output_page, Bind::instance},
    {sel::pre_table, pre_table, Bind::instance},
    {sel::event_out, event_out, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status muprptv(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "REPORT_VIEW", "GENDOC.REPORT_VIEW", kModules, {},
                      static_cast<int32_t>(sizeof(MarkupReportViewData)), 3},
                     kMethods);
}
