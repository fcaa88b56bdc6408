// GENDOC.FREQ_VIEW: a quiet view (standins/quiet_view.h) that keeps what a
// destination's frequency view needs for the header rows of a
// crosstabulation: the document, the table's style element, the total count
// and the crosstabulation record. No procedure makes crosstabulations yet:
// freq_view_crosstab hands the view one and asks for its header rows before
// the table, as the frequency procedure will.
#include "standins/freq_view.h"

#include "destinations/oda/include/freq_view.h"
#include <algorithm>
#include <span>
#include <string>

#include "host/assert.h"
#include "host/log.h"
#include "host/methods.h"
#include "standins/quiet_view.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"

namespace {
ClassRecord* g_freq_view = nullptr;
const char* const kFreqModules[] = {"STANDINS"};

std::string handle_text(Object* strings, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!strings || !handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text) return {};
  return std::string(text, static_cast<size_t>(std::max(0, length)));
}

// The view draws no table of a crosstab: the log says so once for each
// crosstab and destination, so that a title and footnote around nothing are
// not a riddle. A markup destination whose tagset writes cubes draws it in
// its own view and never reaches here.
void say_not_drawn(const ViewData& v) {
  AttributeItem name = item_of(attr::context_name, ty::text);
  if (!v.adapter || failed(send(v.adapter, sel::get_attrs, name)) || name.type != ty::text) return;
  const OutputInterface& o = v.interface_copy;
  std::string output = handle_text(o.string_manager, o.name);
  if (output.empty()) output = "crosstab";
  host_log_note("The crosstab " + output + " is not drawn by the " + std::string(name.text_view()) +
                " destination; a markup destination whose tagset writes cubes (QUVREPORT) draws it.");
}

// Its rows are taken whole, as a quiet view takes them.
Status freq_take_rows(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

Status freq_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  const Status s = send_to(self, context->parent, sel::setup, std::span(items, static_cast<size_t>(std::max(0, count))));
  if (!failed(s)) say_not_drawn(data_of<FreqViewData>(self, context)->view);
  return s;
}

constexpr Method kFreqMethods[] = {
    {sel::process_data, freq_take_rows, Bind::instance},
    {sel::setup, freq_setup, Bind::instance},
};
}  // namespace

Status gendoc_freq_view_setup(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "view", &parent);
  if (failed(s)) return s;
  if (!parent) return st::class_not_found;
  YOL_ASSERT(static_cast<int32_t>(sizeof(FreqViewData)) >= parent->layout->instance_size);
  s = setup_class(request, {"GENDOC", "FREQ_VIEW", "YOL.VIEW", kFreqModules, {}, static_cast<int32_t>(sizeof(FreqViewData)), 3},
                  kFreqMethods);
  if (!failed(s)) g_freq_view = request->result;
  return s;
}

Status freq_view_crosstab(Object* view, const FreqCrosstab& table, const CrosstabRecord* record) {
  if (!view || !record || !g_freq_view) return st::bad_item;
  FreqViewData* d = data_of<FreqViewData>(view, g_freq_view);
  d->document = table.document;
  d->style = table.style;
  d->total = table.total;
  d->crosstab = record;
  const Status s = send(view, sel::pre_table, item_text(0, table.label));
  d->crosstab = nullptr;  // the record is the caller's
  return s;
}
