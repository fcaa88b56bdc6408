// MONOSPACE.STATGRAPHVIEW, the graph view of the listing destination: it
// always draws a static image (the applet form becomes one, 580/601), in a
// kind of its own list, and reports the picture to the destination server,
// which files it as an image entry ("_image_") under the output's path in
// the results tree. It keeps no catalog file reference.
#include <span>
#include <string>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/views/stgdest.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "yol/include/control_blocks.h"

namespace {
// The kinds the listing's pictures may have; the first is the default.
constexpr std::string_view kFormats = "GIF,BMP,JPEG,JFIF,PBM,PNG,PS,TIFF,EMF,EPSI,DIB,PCL,PICT,QUVEMF,WMF,XBM,XPM";
// The kind of a results entry that is an image.
constexpr int32_t kImageEvent = 20;

Status mon_valid_formats(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0] = item_text(0, kFormats);
  return 0;
}

Status mon_check_format(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  if (DestView* v = stgdest_state(self, context)) stgdest_static_only(v);
  return 0;
}

// The server files the picture under the output's path node.
Status mon_insert_image(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2 || !items) return st::bad_item;
  const SessionControlBlock* block = stgdest_session(self);
  Object* server = block ? block->server.object : nullptr;
  if (!server) return 0;
  void* node = stgview_data(self)->view.interface_copy.path_node;
  return send(server, sel::event, item_i32(0, kImageEvent), item_ptr(0, node), item_text(0, items[0].text_view()),
              item_text(0, items[1].text_view()));
}

Status mon_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v) return stg_reported(st::out_of_memory);
  AttributeItem formats = item_of(0, ty::text);
  Status s = send(self, sel::get_valid_image_formats, formats);
  if (!failed(s)) s = stgdest_begin(self, v, formats.text_view());
  if (!failed(s)) s = send(self, sel::check_image_format);
  if (!failed(s)) s = stgdest_files(self, "MRK", true, "statgraph");
  if (!failed(s)) v->static_files = true;
  if (!failed(s)) s = stgdest_parent(self, context, selector, count, items);
  return stg_reported(s);
}

Status show(Object* self, DestView* v) {
  DrawnImage image;
  image.base = stgdest_base_name(self);
  DrawRequest r;
  r.type = lower_case(v->image_type);
  r.test = stgdest_test(self);
  std::string full;
  Status s = stgview_full_image_name(stgdest_image_folder(self), image.base, r.test ? "grf" : r.type, &full);
  if (failed(s)) return s;
  r.base_path = full.substr(0, full.rfind('.'));
  if (failed(stgdest_draw(self, r, &image))) {
    stgdest_not_drawn(self, full);
    return 0;
  }
  return send(self, sel::insert_image, item_text(attr::name, image.path), item_text(attr::kind, image.type));
}

Status mon_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v) return 0;
  Status s = stgdest_parent(self, context, selector, count, items);
  if (failed(s) || !stgdest_end_of_rows(count, items) || !v->static_files) return s;
  return stg_reported(show(self, v));
}

Status mon_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  stgdest_free(self, context);
  return stgdest_parent(self, context, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::delete_, mon_delete, Bind::instance},
    {sel::setup, mon_setup, Bind::instance},
    {sel::process_data, mon_process, Bind::instance},
    {sel::get_valid_image_formats, mon_valid_formats, Bind::instance},
    {sel::check_image_format, mon_check_format, Bind::instance},
    {sel::insert_image, mon_insert_image, Bind::instance},
};
}  // namespace

Status monstgv(ClassRequest* request) {
  return setup_class(request,
                     {"MONOSPACE", "STATGRAPHVIEW", "GENDOC.STGGRAPHVIEW", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(DestGraphViewData)), 3},
                     kMethods);
}
