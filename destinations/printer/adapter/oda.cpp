// PRINTER.ODA: the class, new, delete, presentation, renew and
// has_after_notes, with the guard and the status tail every operation shares.
#include "destinations/printer/adapter/oda.h"

#include <span>
#include <vector>

#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/classes.h"
#include "destinations/printer/document/document.h"
#include "host/core/log.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kNewBodyMessage = 717;
constexpr int32_t kNoPrinter = 194;
// Keeps the top bit and the low 22 bits of a status, so that psooda_tail compares two statuses
// without regard to bits 22 to 30.
constexpr uint32_t kStatusMask = 0x803FFFFFu;
// The style a printer uses when the request names none.
constexpr std::string_view kPrinterStyle = "Styles.Printer";

// The caller's items as a span, empty when the pointer is null or the count is not positive.
std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, items && count > 0 ? static_cast<size_t>(count) : 0);
}

// The first item is made an output item so that the parent's new can return the object in it. The
// defaults are set only after that call, when the instance data exists.
YOL_METHOD(oda_new) {
  (void)selector;
  if (count > 0) items[0] = item_obj_out(attr::positional);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  PsoOdaData* d = pso_oda(items[0].v.obj);
  d->file_kind = psofile::postscript;
  d->contents_directories = 0x1000000;
  return s;
}

// The document is ended first, and the strings are freed while the object and its pool can still
// be reached. The inner block makes the trace end before the parent's delete, which the object
// does not outlive.
YOL_METHOD(oda_delete) {
  PsoOdaData* d = pso_oda(self);
  {
    TraceGuard trace(self, context, selector);
    (void)count, (void)items;
    if (d->document) send(d->document, sel::doc_end);
    psooda_clear_titles(self, d);
    free_gen_string(self->pool, &d->byline);
    free_gen_string(self->pool, &d->last_reference);
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// PostScript is the answer when there are no page globals and for each kind other than PDF and
// PCL.
int32_t file_kind_of(const PageGlobals* g) {
  if (!g) return psofile::postscript;
  if (g->kind == pgkind::pdf) return psofile::pdf;
  if (g->kind == pgkind::pcl) return psofile::pcl;
  return psofile::postscript;
}

YOL_METHOD(oda_presentation) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  // A document that has already failed stops the request here, before a style is presented or a
  // message is written.
  Status s = psooda_guard(d);
  if (failed(s)) return s;
  s = genoda_present_own_style(self, context->parent, given(count, items), kPrinterStyle);
  if (failed(s)) return psooda_tail(s);
  // A byline kept from an earlier request must not carry over into this one.
  free_gen_string(self->pool, &d->byline);
  const auto* g = static_cast<const PageGlobals*>(d->page_globals);
  d->no_file = !g || g->file_path.length == 0;
  // This host prints nowhere: output without a file would be lost unseen.
  if (g && d->no_file && !(g->flags & pgopt::display)) {
    // The message already tells the user, so the status returned is "reported", which psooda_tail
    // does not log again. The identification is copied by its length.
    xpmlog(kTable, kNoPrinter, {std::string(g->identification.text, static_cast<size_t>(g->identification.length))});
    return st::reported;
  }
  d->file_kind = file_kind_of(g);
  // Bit 0 of messages_once records that the message was given, so it appears once for this object
  // however many requests follow.
  if (d->newfile && !(d->messages_once & 1)) {
    xpmlog(kTable, kNewBodyMessage);
    d->messages_once |= 1;
  }
  return psooda_tail(s);
}

// After the document was renewed for a later request: the title cache starts
// again.
YOL_METHOD(oda_renew) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  PsoOdaData* d = pso_oda(self);
  // Asks the document for its failed flag as psooda_guard does, but hands a failed query back
  // unchanged and unlogged. After either failure the title cache and the visited levels stay as
  // they are.
  if (d->document) {
    AttributeItem failed_flag = item_of(attr::failed, ty::i32);
    Status s = send(d->document, sel::get_attrs, failed_flag);
    if (failed(s)) return s;
    if (gen_item_int(failed_flag)) return st::reported;
  }
  psooda_clear_titles(self, d);
  d->visited_count = 0;  // the levels are entered again in the new file's contents
  return 0;
}

YOL_METHOD(oda_has_after_notes) {
  (void)self, (void)context, (void)selector;
  PsoOdaData* d = pso_oda(self);
  // Without a document or an item the notice is ignored and still answered with success.
  if (d->document && count > 0) pso_doc(d->document)->after_notes = gen_item_int(items[0]);
  return 0;
}

// new_ is bound to the class, as no instance exists when it is called. The psooda_ functions are
// defined outside this unit, and the guard and tail below are there for them to share.
constexpr Method kMethods[] = {
    {sel::new_, oda_new, Bind::class_method},
    {sel::delete_, oda_delete, Bind::instance},
    {sel::presentation, oda_presentation, Bind::instance},
    {sel::has_after_notes, oda_has_after_notes, Bind::instance},
    {sel::renew, oda_renew, Bind::instance},
    {sel::init, psooda_init, Bind::instance},
    {sel::new_body, psooda_new_body, Bind::instance},
    {sel::setup, psooda_setup, Bind::instance},
    {sel::new_page, psooda_new_page, Bind::instance},
    {sel::title, psooda_title, Bind::instance},
    {sel::new_title, psooda_new_title, Bind::instance},
    {sel::byline, psooda_byline, Bind::instance},
    {sel::system_titles, psooda_system_titles, Bind::instance},
    {sel::make_dir, psooda_make_dir, Bind::instance},
    {sel::directory_start, psooda_add_dir, Bind::instance},
    {sel::dirf, psooda_end_dir, Bind::instance},
    {sel::add_object, psooda_add_object, Bind::instance},
    {sel::end_object, psooda_end_object, Bind::instance},
};
const char* const kModules[] = {"QUVPSO  "};
}  // namespace

// Tells whether work may go on: 0 without a document or with a healthy one, otherwise "reported".
// A failed query is logged here unless it was reported before, so callers can return the result as
// it is.
Status psooda_guard(PsoOdaData* d) {
  if (!d->document) return 0;
  AttributeItem failed_flag = item_of(attr::failed, ty::i32);
  Status s = send(d->document, sel::get_attrs, failed_flag);
  if (failed(s)) {
    if (!status_is(s, st::reported)) xprrlog(0, s);
    return st::reported;
  }
  return gen_item_int(failed_flag) ? st::reported : 0;
}

// Ends an operation by logging its status once. A failure becomes "reported", which keeps callers
// further up from logging it again; a nonzero status that is no failure is logged too but returned
// unchanged.
Status psooda_tail(Status s) {
  const auto masked = static_cast<uint32_t>(s) & kStatusMask;
  if (s != 0 && masked != (static_cast<uint32_t>(st::reported) & kStatusMask)) xprrlog(0, s);
  return failed(s) ? st::reported : s;
}

// Each text is freed before its entry is reset, since the reset drops the only pointer the entry
// holds. The page-start mark is cleared with them, as it describes cached titles that no longer
// exist.
void psooda_clear_titles(Object* self, PsoOdaData* d) {
  for (PsoCachedTitle& t : d->titles) {
    free_gen_string(self->pool, &t.text);
    t = PsoCachedTitle{};
  }
  d->cached_at_page_start = 0;
}

Status psooda(ClassRequest* request) {
  return setup_class(request,
                     {"PRINTER", "ODA", "GENDOC.ODA", kModules, {}, static_cast<int32_t>(sizeof(PsoOdaData)), 0x801},
                     kMethods);
}
