// MARKUP.ODA: the by-line of the current by-group as a body event, and the
// by-group's variables handed to the tagsets as the "byvars" dictionary.
#include <span>
#include <string>

#include "destinations/markup/adapter/oda.h"
#include "host/core/options.h"

namespace {
constexpr int32_t kGraphSegments = 1;  // the graphics view kind of a graph-segment view
}  // namespace

YOL_METHOD(mupoda_byline) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  MarkupOdaData* d = markup_oda(self);
  const bool on = host_option_on("BYLINE");
  if (d->view_kind == kGraphSegments && d->gtitle) return 0;
  if (!genoda_by_view(d) || !on || !d->document) return 0;
  AttributeItem text = item_of(attr::byline, ty::text);
  Status s = send(genoda_by_view(d), sel::get_attrs, text);
  if (failed(s)) return s;
  if (d->references_started) {
    d->references_started = 0;
    AttributeItem anchor = item_of(attr::reference_name, ty::text);
    if (failed(s = send(d->document, sel::get_attrs, anchor))) return s;
    if (failed(s = send(d->document, sel::event_out, item_i32(0, mupevent::anchor), item_i32(attr::empty, 1),
                        item_text(attr::name, anchor.status == 0 ? anchor.text_view() : ""))))
      return s;
  }
  if (text.status != 0 || text.text_view().empty()) return 0;
  return send(d->document, sel::event_out, item_i32(0, mupevent::byline), item_i32(attr::empty, 1),
              item_i32(attr::control, 0), item_text(attr::style, "Byline"),
              item_i32(attr::contents_depth, d->contents_depth + 1), item_text(attr::scalar_value, text.text_view()));
}

// The dictionary is filled anew by the current by-group view for each group.
YOL_METHOD(mupoda_byvars) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  MarkupOdaData* d = markup_oda(self);
  if (!genoda_by_view(d)) return 0;
  Status s = 0;
  if (!d->byvars) {
    AttributeItem pool = item_ptr(attr::pool, self->pool);
    if (failed(s = host_new_inst("collection", "associativearray", &d->byvars, &pool))) return s;
  }
  if (failed(s = send(d->byvars, sel::remove_all))) return s;
  if (failed(s = send(genoda_by_view(d), sel::byvars, item_obj(0, d->byvars)))) return s;
  return send(d->memory, sel::add, item_text(0, "byvars"), item_obj(0, d->byvars));
}
