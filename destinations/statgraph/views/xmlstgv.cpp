// MARKUP.STATGRAPHVIEW, the graph view of a tagset destination: the generic
// view writes the graph description into two temporary files, the graph
// image renderer draws the picture beside the destination's output, and the
// view sends the picture to the destination's document inside
// "align_output", its image map (when asked for) in a "map" event before it.
// A tagset that names no image formats shows no graph (580/604). A picture
// that cannot be made leaves a warning and no reference: the output goes on.
#include <span>
#include <string>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/views/stgdest.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNoImageType = 604;
constexpr int32_t kRasterDocument = 7;
constexpr int32_t kRasterDpi = 200;

// The name has to be the positional item, so it is put before the others; `more` is a copy and can
// grow.
Status event(Object* document, std::string_view name, std::vector<AttributeItem> more = {}) {
  more.insert(more.begin(), item_text(attr::positional, name));
  return send(document, sel::event_out, std::span(more));
}
Status finish(Object* document, std::string_view name) { return event(document, name, {item_i32(attr::finish, 1)}); }

// The end of "map" is sent even when the start or the text failed, so that the document is not
// left inside the element. The first failure is the one returned.
Status put_map(Object* document, const DrawnImage& image) {
  Status s = event(document, "map", {item_text(attr::name, image.base)});
  if (!failed(s) && !image.map_text.empty())
    s = send(document, sel::put_string, item_text(0, image.map_text), item_i32(attr::keep_blanks, 1),
             item_i32(attr::end_line, 0));
  const Status ended = finish(document, "map");
  return failed(s) ? s : ended;
}

// The reference is worked out before any event, so a failure there leaves the document untouched.
// The map, when there is one, is complete before "align_output" starts.
Status put_image(Object* self, Object* document, const DrawnImage& image) {
  std::string reference;
  Status s = stgdest_reference(self, image.file_name, &reference);
  if (failed(s)) return s;
  std::string alt = stgdest_output_label(self);
  if (alt.empty()) alt = reference;
  if (image.map && failed(s = put_map(document, image))) return s;
  if (failed(s = event(document, "align_output"))) return s;
  std::vector<AttributeItem> items = {item_text(0, reference), item_text(attr::transfer, reference),
                                      item_text(attr::alt_text, alt), item_i32(attr::style_width, image.width),
                                      item_i32(attr::height_alias, image.height), item_i32(attr::no_base_url, 1)};
  // The same base name that put_map gave the "map" event, which ties the picture to its map.
  if (image.map) items.push_back(item_text(attr::name, image.base));
  s = send(document, sel::image, std::span(items));
  // Sent whatever the image call returned, so an "align_output" that was started is also ended.
  const Status ended = finish(document, "align_output");
  return failed(s) ? s : ended;
}

// The picture drawn and shown, once the description is complete.
Status show(Object* self, DestView* v) {
  DrawnImage image;
  image.base = stgdest_base_name(self);
  DrawRequest r;
  r.type = lower_case(v->image_type);
  r.test = stgdest_test(self);
  std::string full;
  // A test run only changes the extension of this name to "grf"; the request keeps the real image
  // type.
  Status s = stgview_full_image_name(stgdest_image_folder(self), image.base, r.test ? "grf" : r.type, &full);
  if (failed(s)) return s;
  // The full name ends in a point and the type, so the last point is the one to cut at:
  // "out/plot1.png" gives "out/plot1", and points in folder names stay.
  r.base_path = full.substr(0, full.rfind('.'));
  r.map = stgdest_wants_map(self);
  // Only a document of type 7 asks for 200 dpi; the request for any other carries 0.
  r.dpi = v->document_type == kRasterDocument ? kRasterDpi : 0;
  r.utf8 = stgdest_utf8(self);
  // Drawing comes before the first event, so a failed one leaves no open element in the document,
  // and the 0 returned lets the output go on.
  if (failed(stgdest_draw(self, r, &image))) {
    stgdest_not_drawn(self, full);
    return 0;
  }
  return put_image(self, v->document, image);
}

// The order matters: the temporary files are made before the parent's setup runs, because the
// generic view expects its file attributes to be set by then.
Status xml_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v) return stg_reported(st::out_of_memory);
  stgview_timestamp(stgdest_session(self), "Begin xmlView.setup");
  Status s = stgdest_begin(self, v);
  if (failed(s)) return stg_reported(s);
  // Returns without the parent's setup. xml_process tests the same flag and passes no rows on, so
  // the parent is not handed rows it was never set up for.
  if (v->no_graph) {
    xpmlog(kMessages, kNoImageType, {stgdest_text(v->document, attr::object_text)});
    return 0;
  }
  stgdest_static_only(v);
  s = stgdest_files(self, "MRK", true, "statgraph");
  // Set only once the files exist; xml_process draws nothing without it.
  if (!failed(s)) v->static_files = true;
  if (!failed(s)) s = stgdest_parent(self, context, selector, count, items);
  stgview_timestamp(stgdest_session(self), "End xmlView.setup");
  return stg_reported(s);
}

Status xml_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v || v->no_graph) return 0;
  Status s = stgdest_parent(self, context, selector, count, items);
  // The parent has handled this call first, the one that ends the rows included, so the
  // description is written by the time show draws from it. Earlier calls stop here.
  if (failed(s) || !stgdest_end_of_rows(count, items) || !v->static_files) return s;
  s = show(self, v);
  stgview_timestamp(stgdest_session(self), "End xmlView.processData");
  return stg_reported(s);
}

Status xml_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  // The view's own state goes first, while the instance still exists; the parent's delete comes
  // last and gives the status.
  stgdest_free(self, context);
  return stgdest_parent(self, context, selector, count, items);
}

// Each of these passes the call on to the parent through stgdest_parent, except that setup and
// process_data stop short when there is no graph to show.
constexpr Method kMethods[] = {
    {sel::delete_, xml_delete, Bind::instance},
    {sel::setup, xml_setup, Bind::instance},
    {sel::process_data, xml_process, Bind::instance},
};
}  // namespace

Status xmlstgv(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "STATGRAPHVIEW", "GENDOC.STGGRAPHVIEW", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(DestGraphViewData)), 3},
                     kMethods);
}
