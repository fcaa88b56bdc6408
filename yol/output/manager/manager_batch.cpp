// Output without a table template: a graphics segment already stored in a
// catalog (`add_grseg`), and a batch listing, the plain lines a procedure
// prints, captured between `batch` start and end into a data object of one
// row per line and output through the batch view. Whether the task still
// prints the lines itself depends on whether a listing destination wants them.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/services/print.h"
#include "host/core/callables.h"
#include "host/core/narrowing.h"
#include "yol/include/string_services.h"
#include "yol/output/manager/manager_data.h"

// Batch records move between two lists in ManagerData: batch_start takes one from the free list or
// the task pool, builds its table and pushes it on open_batches, and a successful batch_end moves
// it back. In between, capture_line puts printed lines into the table of the top record and, on
// the first line, adds the output that shows that table. One print capture serves the whole stack,
// so it is detached only once the stack is empty. A graphics segment uses none of this state:
// manager_add_grseg makes its data object, outputs it and terminates it within one call.
struct BatchRecord {
  BatchRecord* link;  // the next record below on the stack, or the next free one
  Object* data;
  Object* output;
  Object* manager;
  int32_t output_tried;
  int32_t suppress_print;
  int32_t page_state;  // -1: a page break was broadcast before the batch
  // Address of a variable belonging to whoever started the batch. It receives the record once the
  // table exists and null when the batch ends, so that storage must outlive the batch.
  void** owner_record;
};

namespace {
constexpr Status kNoBatchMemory = st::make(0x80000803u);
constexpr char kFormchar[] = "|----|+|---+=|-/\\<>*";
// A destination other than the listing and the internal document is open.
constexpr uint32_t kOtherDestinations = 0x00EFA05Au;
// Serves both as a bit of the session options (a listing is open) and as the kind mask of the
// query in decide_print.
constexpr int32_t kListingKind = 4;
constexpr int32_t kControlType = 1;
constexpr int32_t kTextType = 20;
constexpr int32_t kMessages = 580;
constexpr int32_t kFormcharNote = 569;
// Eight blanks stand in for the library when the request has no such item; the member falls back
// to GSEG in the same way.
constexpr char kDefaultLibrary[] = "        ";
constexpr char kDefaultMember[] = "GSEG";

ManagerData* batch_data(Object* self, const ClassRecord* context) { return data_of<ManagerData>(self, context); }

AttributeItem handle(ManagerData* d, int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolstxt(d->string_manager, text.data(), size32(text.size()));
  return it;
}

// The put record of one line: the counted text where column "batch" reads it
// (length at byte 2, address at byte 8), then the carriage-control byte.
struct LineSource {
  // Field order and widths are a contract with the column offsets in make_batch_table: 2 + 2 + 4
  // bytes put text at byte 8, and with eight-byte pointers control lands at byte 16.
  uint16_t capacity;
  uint16_t length;
  uint32_t unused;
  const char* text;
  uint8_t control;
};

uint32_t* session_options(ManagerData* d) { return d->base.session ? &d->base.session->options : nullptr; }

// The note that tables in captured listings are drawn with the user's own
// FORMCHAR, written once a session. A value that begins the default counts
// as the default.
void check_formchar(ManagerData* d) {
  uint32_t* options = session_options(d);
  if (!options || !(*options & kOtherDestinations) || (*options & sessopt::formchar_noted)) return;
  std::string value;
  // This return and the next leave formchar_noted unset, so the option is read again at the next
  // batch start and a later change is still noticed.
  if (failed(xoptcgt("FORMCHAR", &value))) return;
  const std::string_view standard(kFormchar);
  // For example "|----" passes as the default, while a value longer than the default never does,
  // even if it starts with it.
  if (value.size() <= standard.size() && standard.substr(0, value.size()) == value) return;
  xpmlog(kMessages, kFormcharNote);
  *options |= sessopt::formchar_noted;
}

Status make_batch_table(Object* self, ManagerData* d, Items in, int32_t line_size, BatchRecord* b) {
  std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0),
                                     item_i32(attr::separator, 0), handle(d, attr::name, "BatchOutput")};
  Status s = send(self, sel::new_inst, std::span<AttributeItem>(make));
  if (failed(s)) return s;
  // Stored in the record before later steps can fail, because batch_start deletes b->data on
  // failure. The index relies on item_obj_out staying third in the list.
  b->data = make[2].v.obj;
  if (!b->data) return st::bad_item;
  // Passed on only when the request carries them; otherwise the data object keeps its own
  // settings.
  for (int16_t id : {attr::rows_per_buffer, attr::every_row})
    if (AttributeItem* it = in.find(id); it && failed(s = send(b->data, sel::set_attrs, item_i32(id, item_int(*it)))))
      return s;
  s = send(b->data, sel::new_col, handle(d, attr::name, "type"), item_i32(attr::value_type, kControlType),
           item_i32(attr::offset, static_cast<int32_t>(offsetof(LineSource, control))));
  // The text column is one wider than the line size: a line size of 132 gives a length of 133.
  if (!failed(s))
    s = send(b->data, sel::new_col, handle(d, attr::name, "batch"), item_i32(attr::value_type, kTextType),
             item_i32(attr::length, line_size + 1), item_i32(attr::offset, 0));
  if (!failed(s)) s = send(b->data, sel::odo_init);
  return s;
}

// The line-capture routine the print services call for every printed line.
Status capture_line(void* manager, const char* line, int32_t length, int32_t carriage) {
  Object* self = static_cast<Object*>(manager);
  ManagerData* d = manager_data(self);
  BatchRecord* b = d->open_batches;
  if (!b || !b->data) return 0;
  if (!b->output && !b->output_tried) {
    // Set before the request, so a failed add_output is not repeated for every further line, and a
    // line printed from within add_output cannot start a second output. Later lines still go into
    // the table.
    b->output_tried = 1;
    std::vector<AttributeItem> add = {item_obj_out(0), item_obj(0, b->data), handle(d, attr::view_name, "BATCH_VIEW"),
                                      item_i32(attr::end_batch_first, 0)};
    add.insert(add.end(), d->batch_items, d->batch_items + d->batch_item_count);
    Status s = send(self, sel::add_output, std::span<AttributeItem>(add));
    if (failed(s)) return s;
    // add_output answers 0 even for failures it has already logged, so only the item's type tells
    // whether an output came back.
    if (add[0].type == ty::object) b->output = add[0].v.obj;
  }
  d->line_type = carriage;
  LineSource source{0, static_cast<uint16_t>(length), 0, line, static_cast<uint8_t>(carriage)};
  return send(b->data, sel::put, item_ptr(attr::source, &source));
}

BatchRecord* take_record(ManagerData* d) {
  BatchRecord* b = d->free_batches;
  if (b) d->free_batches = b->link;
  else b = static_cast<BatchRecord*>(pool_alloc(d->task_pool, sizeof(BatchRecord)));
  // A reused record still holds the data, output and output_tried of its last batch; without
  // clearing, the new batch would add no output of its own.
  if (b) std::memset(b, 0, sizeof *b);
  return b;
}

// Whether the task prints the captured lines itself: not while no listing is
// open, nor when the listing would not take this output.
Status decide_print(Object* self, ManagerData* d, Items in, BatchRecord* b, bool page_broadcast) {
  const uint32_t* options = session_options(d);
  const bool listing_open = options && (*options & kListingKind);
  if (!listing_open) {
    b->suppress_print = 1;
    if (page_broadcast) xppage();
  } else {
    // The would_deliver_too flag must stay the last item, since the answer is read from
    // ask.back(). Name and label are those of the request, so the listing is asked about this very
    // output.
    std::vector<AttributeItem> ask = {item_i64(attr::kind_mask, kListingKind)};
    if (AttributeItem* name = in.find(attr::name)) ask.push_back(*name);
    else ask.push_back(handle(d, attr::name, "BatchOutput"));
    if (AttributeItem* label = in.find(attr::label)) ask.push_back(*label);
    ask.push_back(item_flag(attr::would_deliver_too, 0));
    const Status s = send(self, sel::query_list, std::span<AttributeItem>(ask));
    // A failed query counts as a refusal: printing is suppressed and the batch goes on.
    b->suppress_print = failed(s) || !ask.back().p.flag ? 1 : 0;
  }
  b->page_state = page_broadcast ? -1 : 0;
  return xpopset(printopt::suppress, b->suppress_print);
}

Status batch_start(Object* self, ManagerData* d, Items in) {
  const int32_t line_size = xpoutl();
  check_formchar(d);
  if (Status s = manager_end_open_batches(self, d); failed(s)) return s;
  BatchRecord* b = take_record(d);
  if (!b) return kNoBatchMemory;
  b->manager = self;
  b->owner_record = static_cast<void**>(in.ptr(attr::source));
  Status s = make_batch_table(self, d, in, line_size, b);
  if (failed(s)) {
    // The record is not on the open stack yet, so it is undone here: the table is deleted and the
    // record goes straight to the free list.
    if (b->data) host_delete(b->data);
    b->link = d->free_batches;
    d->free_batches = b;
    return s;
  }
  if (b->owner_record) *b->owner_record = b;
  // At most three items are kept (group flag, name, label), exactly the room in batch_items; a
  // further one needs a larger array. capture_line appends them to its add_output.
  d->batch_item_count = 0;
  if (in.flag(attr::under_group)) d->batch_items[d->batch_item_count++] = item_flag(attr::under_group, 1);
  for (int16_t id : {attr::name, attr::label})
    if (AttributeItem* it = in.find(id)) d->batch_items[d->batch_item_count++] = *it;
  // From here on a failure leaves the record open, to be ended by the next batch_start or by
  // manager_batch_release.
  b->link = d->open_batches;
  d->open_batches = b;
  if (d->procedure_state <= 0 && failed(s = manager_init(self, d))) return s;
  // Must be read before manager_flush, which deals with the pending page break.
  const bool page_broadcast = d->page_pending && manager_server(d);
  if (s = manager_flush(self, d); failed(s)) return s;
  if (s = decide_print(self, d, in, b, page_broadcast); failed(s)) return s;
  if (!d->capture_handle) return xpyolac(vir2g(capture_line), line_size, self, &d->capture_handle);
  return 0;
}

Status batch_end(Object* self, ManagerData* d) {
  BatchRecord* b = d->open_batches;
  if (b) {
    // The table is terminated before its output ends. A batch that printed no line has no output,
    // so no end_output is sent. On failure the record stays on top of the stack with the capture
    // attached.
    Status s = b->data ? send(b->data, sel::term) : 0;
    if (!failed(s) && b->output) s = send(self, sel::end_output, item_obj(0, b->output));
    if (failed(s)) return s;
    if (b->owner_record) *b->owner_record = nullptr;
    d->open_batches = b->link;
    b->link = d->free_batches;
    d->free_batches = b;
  }
  // A batch further down is open again: its own print setting is restored and the capture stays.
  if (d->open_batches) return xpopset(printopt::suppress, d->open_batches->suppress_print);
  if (d->capture_handle) xpyoldc(d->capture_handle);
  d->capture_handle = nullptr;
  return xpopset(printopt::suppress, 0);
}

Status set_scalar(Object* o, ManagerData* d, std::string_view name, AttributeItem value) {
  // The parameter is a copy, so the caller's item keeps its id of 0.
  value.id = attr::scalar_value;
  return send(o, sel::scalar_set, handle(d, attr::scalar_name, name), value);
}
}  // namespace

// Serves three requests: start and end are told by selector, and whatever else arrives flushes the
// top batch's table, answering 0 when there is none.
YOL_METHOD(manager_batch) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = batch_data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  if (selector == sel::batch_start) return batch_start(self, d, Items(count, items));
  if (selector == sel::end_batch) return batch_end(self, d);
  BatchRecord* b = d->open_batches;
  return b && b->data ? send(b->data, sel::flush) : 0;
}

YOL_METHOD(manager_add_grseg) {
  ManagerData* d = batch_data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  Items in(count, items);
  std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "dsuper"), item_obj_out(0),
                                     item_i32(attr::separator, 0), handle(d, attr::name, "GRSEG")};
  if (s = send(self, sel::new_inst, std::span<AttributeItem>(make)); failed(s)) return s;
  Object* segment = make[2].v.obj;
  if (!segment) return st::bad_item;
  const struct {
    const char* name;
    AttributeItem value;
  } scalars[] = {
      {"libname", item_text(0, in.has(attr::library) ? in.text(attr::library) : kDefaultLibrary)},
      {"memname", item_text(0, in.has(attr::member) ? in.text(attr::member) : kDefaultMember)},
      {"entry", item_text(0, in.text(attr::entry_name))},
      {"BORDER", item_i32(0, in.i32(attr::image_border))},
  };
  // A failure leaves the loop with s set, which skips init and has the half-built segment deleted
  // below.
  for (const auto& sc : scalars)
    if (s = set_scalar(segment, d, sc.name, sc.value); failed(s)) break;
  if (!failed(s)) s = send(segment, sel::init);
  if (failed(s)) {
    host_delete(segment);
    return s;
  }
  std::vector<AttributeItem> add = {item_obj_out(0), item_obj(0, segment), handle(d, attr::view_name, "GRSEG_VIEW")};
  if (AttributeItem* name = in.find(attr::name)) add.push_back(*name);
  // The label is sent twice, once as the label and once under third_text.
  if (AttributeItem* label = in.find(attr::label)) {
    add.push_back(*label);
    add.push_back(*label);
    add.back().id = attr::third_text;
  }
  Status ended = 0;
  // A failing add_output is only logged; the segment is still terminated, and that status becomes
  // the answer.
  if (s = send(self, sel::add_output, std::span<AttributeItem>(add)); failed(s)) xprrlog(0, s);
  else if (add[0].type == ty::object && add[0].v.obj) ended = send(self, sel::end_output, item_obj(0, add[0].v.obj));
  const Status termed = send(segment, sel::term);
  return failed(ended) ? ended : termed;
}

Status manager_end_open_batches(Object* self, ManagerData* d) {
  // The top is read afresh each round because end_batch pops it.
  for (BatchRecord* open = d->open_batches; open; open = d->open_batches) {
    if (open->owner_record) *open->owner_record = nullptr;
    if (Status s = send(self, sel::end_batch); failed(s)) return s;
  }
  return 0;
}

// Calls batch_end directly instead of sending end_batch, so the forwarding check plays no part.
void manager_batch_release(Object* self, ManagerData* d) {
  while (d->open_batches) {
    if (failed(batch_end(self, d))) {
      // The output could not end: drop the record so the capture goes.
      BatchRecord* b = d->open_batches;
      d->open_batches = b->link;
    }
  }
  // Reached with a capture only after a record was dropped above, since a batch_end that empties
  // the stack detaches it itself.
  if (d->capture_handle) {
    xpyoldc(d->capture_handle);
    d->capture_handle = nullptr;
    xpopset(printopt::suppress, 0);
  }
}
