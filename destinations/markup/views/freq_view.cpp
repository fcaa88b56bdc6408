// MARKUP.FREQ_VIEW: a crosstab for a markup document. A document whose tagset
// asks for cubes gets the whole crosstab as one cube of tagset events, built
// from what the table's template exports (freq_cube.cpp, freq_labels.cpp);
// any other document gets the output event and then the generic frequency
// view's table.
#include <span>
#include <string>

#include "destinations/markup/classes.h"
#include "destinations/markup/views/freq_cube.h"
#include "destinations/markup/views/freq_labels.h"
#include "destinations/oda/include/freq_view.h"
#include "host/classes/methods.h"
#include "yol/include/output_interface.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kHostFormat = st::make(0x001222B5u);  // the format is the host's: nothing to write

// The generic view's data must stay the first member: the parent class works on the same instance
// and expects its own fields at the front. The instance size given in mupfrev covers the whole
// struct.
struct MarkupFreqViewData {
  FreqViewData freq;
  Object* cube_document;       // 765 of the adapter
  int32_t adapter_number;      // 2962 of the adapter
  int32_t output_number;       // 1070 of the template
  const CrosstabCube* record;  // 1065
  const CubeStatisticNames* names;  // 292
  double total;                // 1068
};

MarkupFreqViewData* view_data(Object* self, ClassRecord* context) { return data_of<MarkupFreqViewData>(self, context); }

// A negative count becomes an empty span; cast to size_t directly, it would turn into a huge
// length.
std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, static_cast<size_t>(count > 0 ? count : 0));
}

// The user format's definition goes ahead of the cube, so that a tagset can
// map the values it formats.
Status write_user_format(Object* self, Object* document, const CrosstabOptions& options) {
  if (!options.user_format) return 0;
  Object* writer = nullptr;
  AttributeItem placement = item_ptr(attr::pool, self->pool);
  Status s = host_new_inst("Format", "QuvReport", &writer, &placement);
  if (failed(s)) return s;
  s = send(writer, sel::load, item_i64(attr::second_text, options.format.format));
  // This status is set to 0 so that the caller sees success with nothing written; any other status
  // that has not failed leads to the write into the document.
  if (status_is(s, kHostFormat)) {
    s = 0;
  } else if (!failed(s)) {
    AttributeItem name = item_of(attr::name, ty::text);
    s = send(writer, sel::write, item_obj(attr::document, document), name);
  }
  // The writer is deleted whether load and write succeeded or not. Their failure is returned
  // before that of the deletion.
  const Status deleted = host_delete(writer);
  return failed(s) ? s : deleted;
}

// The events' status, unless that of the labels is positive.
Status cube_end(CubeEvents& ev, Status labels) {
  const Status finished = ev.finish(tev::cube);
  return labels > 0 ? labels : finished;
}

// Writes the crosstab as one cube event around dimensions, axes, values and labels. It needs the
// record, the names and the document that view_setup puts in the view's data, and answers bad_item
// if one is absent. The dimensions come before the values because they fill the measure table.
Status hierender(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  MarkupFreqViewData* d = view_data(self, context);
  if (!d->record || !d->names || !d->cube_document || !d->freq.view.adapter) return st::bad_item;
  const CrosstabCube& x = *d->record;
  // FreqCube requires a checked record, since it indexes the record's arrays by the numbers found
  // in it. A failure here returns before an event has been started.
  if (Status s = freq_cube_check(x); failed(s)) return s;
  write_user_format(self, d->cube_document, *x.options);  // a format it cannot write leaves the cube as it is
  AttributeItem reference = item_of(attr::reference_number, ty::i64);
  if (Status s = send(d->freq.view.adapter, sel::get_attrs, reference); failed(s)) return s;
  Object* strings = d->freq.view.interface_copy.string_manager;
  // The cube's name is made from the adapter, output and table numbers and the reference number
  // just read from the adapter, then copied into a string of its own for the start event.
  const StringHandle handle = yolv::yoliqnm(strings, d->adapter_number, d->output_number, x.table_number, reference.v.i64);
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text) return st::out_of_memory;
  const std::string name(text, static_cast<size_t>(length > 0 ? length : 0));

  CubeEvents ev(d->cube_document);
  FreqCube cube(ev, x, *d->names, d->total);
  ev.start(tev::cube, {item_text(attr::name, name)});
  ev.start(tev::Dimensions);
  cube.dimensions();
  ev.finish(tev::Dimensions);
  ev.start(tev::Axes);
  cube.axes();
  if (Status s = ev.finish(tev::Axes); failed(s)) return s;
  const bool missing_totals = x.frequency_missing != 0 && (x.options->bytes[2] & cubeopt::missing_totals);
  Status labels = 0;
  // One of four conditions is enough for the value blocks: the record has values, the total is not
  // zero, only counts are wanted, or there are missing observations and the option to total them.
  // A table with total 0, no values and neither of the others gets its axes and the "= 0" sentence
  // only.
  if (x.values || d->total != 0 || x.counts_only || missing_totals) {
    if (Status s = cube.values(); failed(s)) return s;
    labels = freq_cube_labels(ev, x);
  } else {
    labels = freq_cube_empty_labels(ev, x);
  }
  if (failed(labels)) return labels;
  return cube_end(ev, labels);
}

// What the table's template exports for its cube.
Status export_crosstab(MarkupFreqViewData* d) {
  Object* templ = d->freq.view.interface_copy.templ;
  if (!templ) return st::bad_item;
  AttributeItem ask[] = {item_of(attr::crosstab_record, ty::pointer), item_of(attr::statistic_names, ty::pointer),
                         item_of(attr::table_total, ty::dbl), item_of(attr::crosstab_flags, ty::i32),
                         item_of(attr::output_number, ty::i32)};
  if (Status s = send(templ, sel::export_interface, std::span(ask)); failed(s)) return s;
  d->record = static_cast<const CrosstabCube*>(ask[0].v.ptr);
  d->names = static_cast<const CubeStatisticNames*>(ask[1].v.ptr);
  d->total = ask[2].v.d;
  d->output_number = ask[4].v.i32;
  return 0;
}

// Chooses between the two ways of writing. In cube mode the view exports the crosstab, sends
// hierender to itself and returns without the parent's set-up, so the generic table is not written
// too. Otherwise the output event goes to the adapter first and the parent's set-up follows.
Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  MarkupFreqViewData* d = view_data(self, context);
  Object* adapter = d->freq.view.adapter;
  if (!adapter) return st::bad_item;
  AttributeItem ask[] = {item_obj_out(attr::document_object), item_of(attr::adapter_number, ty::i32)};
  if (Status s = send(adapter, sel::get_attrs, std::span(ask)); failed(s)) return s;
  d->cube_document = ask[0].v.obj;
  d->adapter_number = ask[1].v.i32;
  if (!d->cube_document) return st::bad_item;
  AttributeItem cube_mode = item_of(attr::hierarchical_data_field, ty::i32);
  if (Status s = send(d->cube_document, sel::get_attrs, cube_mode); failed(s)) return s;
  if (item_int(cube_mode) != 0) {
    if (Status s = export_crosstab(d); failed(s)) return s;
    const Status s = send(self, sel::hierender);
    // The pointers are cleared whether hierender failed or not, so that the view does not keep
    // addresses of data it does not own; a later hierender without a new export then stops with
    // bad_item.
    d->record = nullptr;  // the procedure's
    d->names = nullptr;
    return s;
  }
  AttributeItem interface = item_ptr(0, nullptr);
  // The search begins at the second item. If several items carry the output interface, the last
  // one is used; if none does, the event gets a null pointer.
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::output_interface) interface.v.ptr = items[i].v.ptr;
  if (Status s = send(adapter, sel::add_output_event, interface); failed(s)) return s;
  return send_to(self, context->parent, sel::setup, given(count, items));
}

constexpr Method kMethods[] = {
    {sel::setup, view_setup, Bind::instance},
    {sel::hierender, hierender, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status mupfrev(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "FREQ_VIEW", "GENDOC.FREQ_VIEW", kModules, {}, static_cast<int32_t>(sizeof(MarkupFreqViewData)), 3},
                     kMethods);
}
