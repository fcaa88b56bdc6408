// DS.GRSEG_VIEW: a stored graphics segment written as a data set of one
// observation naming it: _Libname_, _Memname_ (the catalog) and _Entry_. The
// root view only checks that the catalog is there; nothing is drawn.
#include <cstring>
#include <string>

#include "destinations/datasets/classes.h"
#include "destinations/datasets/views/ds_view.h"
#include "destinations/oda/include/grseg_view.h"
#include "host/classes/methods.h"

namespace {
// Writes one observation of three text variables during setup, when a data set request came with
// the items. Setup takes the request into the shared view state, runs the parent's setup, then
// copies the three names into a row record inside the instance data, opens the data set, binds the
// variables to that record and writes it. Delete hands the same state to the shared view delete.
constexpr int32_t kSegmentVariables = 3;
constexpr int32_t kLibraryWidth = 8;
constexpr int32_t kMemberWidth = 32;
constexpr int32_t kEntryWidth = 8;

struct SegmentRow {
  char library[kLibraryWidth];
  char member[kMemberWidth];
  char entry[kEntryWidth];
};

// The row lives in the instance data, not on the stack, because its variables are bound by address
// and must stay valid after the define calls return.
struct DsGrsegViewData : GrsegViewData {
  DsViewState ds;
  SegmentRow row;
};

DsGrsegViewData* view_data(Object* self, const ClassRecord* context) {
  return data_of<DsGrsegViewData>(self, context);
}

// The length is capped at kGrsegNameRoom, so a name that fills its buffer without a terminating
// null is not read past the end. The result points into the caller's buffer and copies nothing.
std::string_view field(const char* text) { return {text, strnlen(text, kGrsegNameRoom)}; }

Status write_segment(Object* self, DsGrsegViewData* v) {
  ds_fill_text(v->row.library, kLibraryWidth, field(v->libname));
  ds_fill_text(v->row.member, kMemberWidth, field(v->memname));
  ds_fill_text(v->row.entry, kEntryWidth, field(v->entry));
  const OutputInterface& out = v->view.interface_copy;
  Status s = ds_view_open(self, v->view.adapter, &v->ds, ds_handle_text(out.string_manager, out.label, 256),
                          kSegmentVariables);
  if (failed(s)) return s;
  const auto at = [](const char* p) { return reinterpret_cast<uintptr_t>(p); };
  s = ds_view_define(&v->ds, {"_Libname_", false, kLibraryWidth}, dsface::bind_address, at(v->row.library));
  // Each define runs only if the one before it succeeded, so no observation is written with a
  // variable missing.
  if (!failed(s)) s = ds_view_define(&v->ds, {"_Memname_", false, kMemberWidth}, dsface::bind_address, at(v->row.member));
  if (!failed(s)) s = ds_view_define(&v->ds, {"_Entry_", false, kEntryWidth}, dsface::bind_address, at(v->row.entry));
  if (failed(s)) return s;
  ds_view_used_handle(&v->ds);
  return ds_view_write(&v->ds, nullptr);
}

Status ds_grseg_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  DsGrsegViewData* v = view_data(self, context);
  ds_view_take_request(&v->ds, count, items);
  if (!v->ds.request) return 0;
  v->no_render = 1;  // the segment is named, not drawn
  Status s = wobmth(self, context->parent, selector, count, items);
  // A failure of the parent goes back to the caller, unlike a failed write below, which still
  // answers 0. When defined is already set, a repeated setup stops here and adds no second
  // observation.
  if (failed(s) || v->ds.defined) return s;
  if (s = write_segment(self, v); failed(s)) {
    // Reported once; the output goes on to the other destinations.
    ds_view_refuse(&v->ds, s);
  }
  return 0;
}

Status ds_grseg_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DsGrsegViewData* v = view_data(self, context);
  return ds_view_delete(self, context, &v->ds, v->view.adapter);
}

constexpr Method kMethods[] = {
    {sel::delete_, ds_grseg_delete, Bind::instance},
    {sel::setup, ds_grseg_setup, Bind::instance},
};
const char* const kModules[] = {"QUVDAT  "};
}  // namespace

Status datgsgv(ClassRequest* request) {
  return setup_class(
      request, {"DS", "GRSEG_VIEW", "YOL.GRSEG_VIEW", kModules, {}, static_cast<int32_t>(sizeof(DsGrsegViewData)), 3},
      kMethods);
}
