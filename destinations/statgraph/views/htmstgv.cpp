// HTML.STATGRAPHVIEW, the graph view of the HTML destination: as the markup
// view up to the picture, then the view writes the HTML into the page itself:
// the image map the engine wrote in a map element, and an img element,
// centred when the page's current environment is. Every value inside quotes
// is escaped and every text is as long as it needs to be. The applet form is
// never written: the picture is drawn instead (580/601).
#include <span>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/views/stgdest.h"
#include "host/core/letter_case.h"
#include "hostcm/markup_escape.h"
#include "host/classes/methods.h"

namespace {

// `composed` is true for the markup built here, which asks the document to end the line, and false
// for the engine's map text, which is passed on without that request.
Status put(Object* document, const std::string& text, bool composed) {
  return send(document, sel::put_string, item_text(0, text), item_i32(attr::keep_blanks, 1),
              item_i32(attr::end_line, composed ? 1 : 0));
}

// Whether the page's current environment centres what it holds.
bool centred(Object* document) {
  AttributeItem it = item_of(attr::current_record, ty::list);
  // A document that is null, fails or has no environment record counts as not centring, so the
  // picture is still written.
  if (!document || failed(send(document, sel::get_attrs, it)) || it.status != 0 || it.type != ty::list || !it.p.items)
    return false;
  const AttributeItem& h = it.p.items[envslot::horizontal];
  // The setting may be held as a text or as a single byte. Only the first letter is compared, in
  // either case, so "center" and "C" both count.
  if (h.type == ty::text) return !h.text_view().empty() && (h.text_view()[0] == 'C' || h.text_view()[0] == 'c');
  if (h.type == ty::byte) return h.v.b == 'C' || h.v.b == 'c';
  return false;
}

std::string img_element(const std::string& reference, const std::string& alt, const DrawnImage& image) {
  std::string text = "<img src=\"" + markup_escaped(reference) + "\" alt=\"" + markup_escaped(alt) +
                     "\" width=\"" + std::to_string(image.width) + "\" height=\"" + std::to_string(image.height) + "\"";
  // The name after "#" must equal the one put_map gives the map element. Both come from image.base
  // through the same escaping, so change them together.
  if (image.map) text += " usemap=\"#" + markup_escaped(image.base) + "\"";
  return text + " border=\"0\">";
}

Status put_map(Object* document, const DrawnImage& image) {
  Status s = put(document, "<map name=\"" + markup_escaped(image.base) + "\">", true);
  // The engine's text is already markup, so it is written unescaped; escaping it would turn its
  // tags into visible text.
  if (!failed(s) && !image.map_text.empty()) s = put(document, image.map_text, false);
  return failed(s) ? s : put(document, "</map>", true);
}

// Writes the map first, outside the centring, then the img element inside it.
Status put_image(Object* self, Object* document, const DrawnImage& image) {
  const bool centre = centred(document);
  Status s = image.map ? put_map(document, image) : 0;
  if (!failed(s) && centre) s = send(document, sel::center_start);
  // Nothing is open yet if the map or the start of the centring failed, so returning here leaves
  // no unmatched center_end behind.
  if (failed(s)) return s;
  std::string reference;
  s = stgdest_reference(self, image.file_name, &reference);
  if (!failed(s)) {
    std::string alt = stgdest_output_label(self);
    // Without an output label the picture's own reference serves as the alternative text, so alt
    // is not left empty for lack of a label.
    if (alt.empty()) alt = reference;
    s = put(document, img_element(reference, alt, image), true);
  }
  // Once centring has started it is ended even if the reference or the img element failed. The
  // earlier failure is the one returned.
  const Status ended = centre ? send(document, sel::center_end) : 0;
  return failed(s) ? s : ended;
}

Status show(Object* self, DestView* v, int32_t count, AttributeItem* items) {
  DrawnImage image;
  image.base = stgdest_base_name(self);
  DrawRequest r;
  r.type = lower_case(v->image_type);
  r.test = stgdest_test(self);
  std::string full;
  // A test run uses the extension "grf" in place of the image type.
  Status s = stgview_full_image_name(stgdest_image_folder(self), image.base, r.test ? "grf" : r.type, &full);
  if (failed(s)) return s;
  // The drawing takes the path without its extension: "out/plot1.png" gives "out/plot1". `full`
  // itself is kept for the report when nothing is drawn.
  r.base_path = full.substr(0, full.rfind('.'));
  r.map = stgdest_wants_map(self);
  r.utf8 = stgdest_utf8(self);
  // Drawing comes before env_start, so a picture that fails leaves no empty environment in the
  // page. The failure is reported, then 0 is returned so that the output goes on.
  if (failed(stgdest_draw(self, r, &image))) {
    stgdest_not_drawn(self, full);
    return 0;
  }
  s = send(v->document, sel::env_start, item_i32(attr::element_kind, sel::process_data),
           item_list(kContinueList, items, static_cast<uint16_t>(count)));
  if (failed(s)) return s;
  s = put_image(self, v->document, image);
  // Sent even when put_image failed, to pair with the env_start above; the first failure still
  // wins.
  const Status ended = send(v->document, sel::env_end);
  return failed(s) ? s : ended;
}

Status htm_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v) return stg_reported(st::out_of_memory);
  stgview_timestamp(stgdest_session(self), "Begin htmView.setup");
  Status s = stgdest_begin(self, v);
  if (failed(s)) return stg_reported(s);
  // With no graph to make, setup succeeds without preparing files or calling the parent, and
  // htm_process tests the same flag to do nothing.
  if (v->no_graph) return 0;
  stgdest_static_only(v);
  s = stgdest_files(self, "XML", true, "statgraph");
  // Set only once the files are ready. htm_process draws nothing without it, so a failed
  // preparation does not lead to a picture.
  if (!failed(s)) v->static_files = true;
  if (!failed(s)) s = stgdest_parent(self, context, selector, count, items);
  stgview_timestamp(stgdest_session(self), "End htmView.setup");
  return stg_reported(s);
}

Status htm_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  DestView* v = stgdest_state(self, context);
  if (!v || v->no_graph) return 0;
  Status s = stgdest_parent(self, context, selector, count, items);
  // The parent sees every call first. The picture is drawn only on the call that marks the end of
  // the rows, when the parent has handled them all.
  if (failed(s) || !stgdest_end_of_rows(count, items) || !v->static_files) return s;
  s = show(self, v, count, items);
  stgview_timestamp(stgdest_session(self), "End htmView.processData");
  return stg_reported(s);
}

Status htm_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  // The view's own state is released before the parent's delete runs, while the object it is
  // reached through is still there.
  stgdest_free(self, context);
  return stgdest_parent(self, context, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::delete_, htm_delete, Bind::instance},
    {sel::setup, htm_setup, Bind::instance},
    {sel::process_data, htm_process, Bind::instance},
};
}  // namespace

Status htmstgv(ClassRequest* request) {
  return setup_class(request,
                     {"HTML", "STATGRAPHVIEW", "GENDOC.STGGRAPHVIEW", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(DestGraphViewData)), 3},
                     kMethods);
}
