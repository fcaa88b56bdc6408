// MEASURED.ODA's class, its presentation and get_local.
#include "destinations/measured/adapter/oda.h"

#include "destinations/measured/classes.h"
#include "destinations/measured/document/measured_state.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNoFile = 192;  // the destination has no file it can write

// Stores the presentation value before the parent runs; if the item occurs twice, the last wins.
// The parent's status is returned only when a document exists and that status is not `reported`.
// Otherwise the no-file message is logged and `reported` returned, even if the parent gave 0 but
// made no document.
YOL_METHOD(oda_presentation) {
  TraceGuard trace(self, context, selector);
  MeasuredOdaData* m = meas_oda(self);
  for (int32_t i = 0; i < count && items; ++i)
    if (items[i].id == attr::presentation_value) m->presentation = item_int(items[i]);
  const Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  // The mask drops bits 22 to 30, so a status differing from `reported` only there still matches.
  if (meas_oda_document(self) && (static_cast<uint32_t>(s) & 0x803FFFFFu) != static_cast<uint32_t>(st::reported))
    return s;
  if (s != 0) xprrlog(0, s);
  xpmlog(kMessages, kNoFile);
  return st::reported;
}

// Copies the stored presentation into the document's state; without a document or state it does
// nothing and still returns 0.
YOL_METHOD(oda_get_local) {
  (void)context, (void)selector, (void)count, (void)items;
  MeasuredDocData* d = meas_doc(meas_oda_document(self));
  if (d && d->state) d->state->presentation = meas_oda(self)->presentation;
  return 0;
}

YOL_METHOD(oda_delete) {
  MeasuredOdaData* m = meas_oda(self);
  // The levels go back to the adapter's own pool, so whatever fills them must allocate there.
  if (m->visited.levels) pool_free(self->pool, m->visited.levels);
  m->visited = {};
  return call_fixed(self, context->parent, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::delete_, oda_delete, Bind::instance},
    {sel::presentation, oda_presentation, Bind::instance},
    {sel::new_page, measoda_new_page, Bind::instance},
    {sel::new_title, measoda_new_title, Bind::instance},
    {sel::title, measoda_title, Bind::instance},
    {sel::byline, measoda_byline, Bind::instance},
    {sel::make_dir, measoda_make_dir, Bind::instance},
    {sel::get_local, oda_get_local, Bind::instance},
    {sel::format_cell, measoda_format_cell, Bind::instance},
    {sel::vspace, measoda_vspace, Bind::instance},
    {sel::put_style_item, measoda_put_style_item, Bind::instance},
};
}  // namespace

// measoda hands this variable's address to meas_over. While it is 0, meas_oda points directly
// behind the Object header, so registration has to come before any use of the data.
int32_t& meas_oda_offset() {
  static int32_t offset = 0;
  return offset;
}

MeasuredOdaData* meas_oda(Object* adapter) {
  return reinterpret_cast<MeasuredOdaData*>(reinterpret_cast<char*>(adapter) + sizeof(Object) + meas_oda_offset());
}

Status measoda(ClassRequest* request) {
  return meas_over(request, "markup", "ODA", kMethods, 0x801, sizeof(MeasuredOdaData), &meas_oda_offset());
}
