// The write path of the text-output document: pending texts into the output
// (or capture) buffer, the write interface `putit`, `put_string`, `flush_buf`
// moving whole lines to `write`, and `write` sending them to the current
// stream or section. A failing write marks the document failed and lets go of
// its streams, deleting only a stream the document owns.
#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/event_in_place.h"
#include "destinations/generic/include/text/document.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/document_internal.h"
#include "destinations/generic/text/streams.h"
#include "host/core/callables.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/services/text_services.h"

using textout::item_text_of;

namespace {

// Converts a text for flag 2 into `out`; the converter's status.
Status convert(const GenioDocData* d, const PendingText& t, std::string* out) {
  int32_t given = 0;
  if (Status s = narrow_size(static_cast<uint64_t>(t.length), "a text to convert", &given); failed(s)) return s;
  int32_t length = wztxcm2s_bound(given, d->transcode);
  out->resize(static_cast<size_t>(length));
  Status s = wztxcm2s(t.text, given, out->data(), &length, 0, d->transcode);
  out->resize(failed(s) ? 0 : static_cast<size_t>(length));
  return s;
}

// Makes room for `reserve` more bytes and one to spare: the output buffer is
// flushed first, and either buffer grows when it still cannot hold them.
Status make_room(Object* doc, GenioDocData* d, TextBuffer* b, int64_t reserve) {
  if (b->fill + reserve + 1 <= b->capacity) return 0;
  if (b == &d->output) {
    AttributeItem arg = item_i32(0, d->flush_argument);
    Status s = send(doc, sel::flush_buf, std::span(&arg, 1));
    ++d->flush_count;
    if (failed(s)) return s;
  }
  if (b->fill + reserve + 1 <= b->capacity) return 0;
  // The buffer counts its bytes in int32: a text that would take it past that fails.
  int32_t needed = 0;
  Status s = narrow_size(static_cast<uint64_t>(b->fill + reserve + 1), "a document's text buffer", &needed);
  if (failed(s)) return s;
  return genio_grow(doc->pool, b, needed, 1) ? 0 : st::out_of_memory;
}

void put_bytes(TextBuffer* b, const char* bytes, int64_t length) {
  if (length <= 0) return;
  std::memcpy(b->bytes + b->fill, bytes, static_cast<size_t>(length));
  b->fill += static_cast<int32_t>(length);
}

Status put_one(Object* doc, GenioDocData* d, const PendingText& t, Status* result) {
  TextBuffer* b = d->capture_on ? &d->capture : &d->output;
  const char* text = t.text ? t.text : "";
  const bool blanks = t.flags & wflag::blanks;
  int64_t length = (t.text || blanks) && t.length > 0 ? t.length : 0;
  std::string converted;
  if ((t.flags & wflag::convert) && !blanks && d->transcode && length > 0) {
    // Converted first, so the room reserved is what the converted text takes.
    *result = convert(d, t, &converted);
    text = converted.data();
    length = static_cast<int64_t>(converted.size());
  }
  const bool quote_after = t.flags & (wflag::close_quote | wflag::quoted);
  const bool quote_before = (t.flags & wflag::quoted) && !(t.flags & wflag::close_quote);
  const int64_t reserve = length + (t.flags & wflag::line_end ? d->terminator.length : 0) + quote_after + quote_before;
  Status s = make_room(doc, d, b, reserve);
  if (failed(s)) return s;
  b = d->capture_on ? &d->capture : &d->output;
  if (t.flags & wflag::line_start) d->written = 0;
  if (quote_before) put_bytes(b, "\"", 1);
  if (blanks) {
    std::memset(b->bytes + b->fill, ' ', static_cast<size_t>(length));
    b->fill += static_cast<int32_t>(length);
  } else {
    put_bytes(b, text, length);
  }
  if (length > 0) d->written = 1;
  if (quote_after) put_bytes(b, "\"", 1);
  if (t.flags & wflag::line_end) {
    put_bytes(b, d->terminator.bytes, d->terminator.length);
    if (b == &d->output) d->last_line_end = b->fill;
  }
  return 0;
}

// Logs a failure unless its stream or section logged it already.
Status report_once(Status s) {
  if (!status_is(s, st::reported)) xprrlog(0, s);
  return st::reported;
}

// Lets go of a stream: one the document owns is closed and deleted, a
// borrowed one is only unlinked. Both references are cleared.
Status drop_streams(GenioDocData* d) {
  Object* own = d->own_stream.object;
  const bool owned = own && !d->borrowed;
  obj_ref_unlink(&d->current_stream);
  obj_ref_unlink(&d->own_stream);
  d->open = 0;
  if (!owned) return 0;
  Status c = send(own, sel::close);
  Status s = send(own, sel::delete_);
  return failed(c) ? c : s;
}
}  // namespace

bool genio_grow(Pool* pool, TextBuffer* b, int64_t needed, int32_t step) {
  if (needed <= b->capacity) return true;
  int64_t capacity = step > 1 ? (needed + step - 1) / step * step : needed;
  if (capacity > INT32_MAX) return false;
  auto* bytes = static_cast<char*>(b->bytes ? xmrealc(pool, b->bytes, capacity) : pool_alloc(pool, capacity));
  if (!bytes) return false;
  b->bytes = bytes;
  b->capacity = static_cast<int32_t>(capacity);
  return true;
}

void genio_mark_failed(Object*, GenioDocData* d) { d->failed = 1; }

Status genio_release_streams(GenioDocData* d) { return drop_streams(d); }

Status genio_putit2(Object* doc, GenioDocData* d) {
  Status result = 0;
  const int32_t n = d->pending_count;
  d->pending_count = 0;
  for (int32_t i = 0; i < n; ++i) {
    Status s = put_one(doc, d, d->pending[i], &result);
    if (failed(s)) return s;
  }
  return result;
}

Status genio_putit(void* state, const void* form, const PutEntry* e) {
  auto* d = static_cast<GenioDocData*>(state);
  if (d->failed) return st::reported;
  for (; e && !(e->text == nullptr && e->flags == -1); ++e) {
    const char* text = e->text;
    int64_t length = e->length;
    if (form == state) {
      if (!e->extra) continue;
    } else if (form) {
      if (e->extra < -1) continue;
      if (e->extra >= 0) {
        std::string_view item = item_text_of(static_cast<const AttributeItem*>(form)[e->extra]);
        if (item.empty()) continue;
        if (length == 0) text = item.data(), length = static_cast<int64_t>(item.size());
      }
    }
    if (length < 0) length = text ? static_cast<int64_t>(std::strlen(text)) : 0;
    d->spare = nullptr;
    if (genio_put_plain(d, text, length, e->flags)) continue;
    d->pending[0] = {text, length, e->flags};
    d->pending_count = 1;
    Status s = genio_putit2(d->iface.document, d);
    if (failed(s)) return report_once(s);
  }
  return 0;
}

Status genio_put_string(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenioDocData* d = genio_doc(self);
  if (d->failed) return st::reported;
  if (count < 1) return stream_refuse("%zput_string: too few items (%d)", count);
  std::string_view text = item_text_of(items[0]);
  // The text is the first item whatever its id; the others are named.
  const auto in = ev::read_in_place<ev::put_string>(count - 1, items + 1);
  if (failed(in.status)) return in.status;
  const char* bytes = text.data();
  int64_t length = static_cast<int64_t>(text.size());
  if (!in.keep_blanks.flag() && length > 0) {
    AttributeItem split[] = {items[0], item_i32(attr::word_mode, in.word_mode.i32()),
                             item_i32(attr::blank_mode, in.blank_mode.i32()),
                             item_list(kContinueList, items, static_cast<uint16_t>(count))};
    Status s = send(self, sel::split_string, std::span(split, 4));
    if (failed(s)) return s;
    bytes = d->clean.bytes;
    length = d->clean.fill;
  }
  if (d->suppress) return 0;
  d->pending[0] = {bytes, length, wflag::line_start | (in.end_line.flag() ? wflag::line_end : 0)};
  d->pending_count = 1;
  Status s = genio_putit2(self, d);
  return failed(s) ? report_once(s) : 0;
}

Status genio_flush_buf(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenioDocData* d = genio_doc(self);
  const auto in = ev::read_in_place<ev::flush_buf>(count, items);
  if (failed(in.status)) return in.status;
  const int32_t everything = in.everything.flag() ? 1 : 0;
  const int32_t amount = everything || !d->last_line_end ? d->output.fill : d->last_line_end;
  if (amount == 0) return 0;
  AttributeItem w[] = {item_ptr(attr::bytes, d->output.bytes), item_i64(attr::stream_length, amount),
                       item_i32(attr::everything, everything)};
  Status s = send(self, sel::write, std::span(w, 3));
  if (failed(s)) return s;
  std::memmove(d->output.bytes, d->output.bytes + amount, static_cast<size_t>(d->output.fill - amount));
  d->output.fill -= amount;
  d->last_line_end = 0;
  return 0;
}

Status genio_write(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenioDocData* d = genio_doc(self);
  if (!d->open) return 0;
  if (count < 2) return stream_refuse("%zwrite: require 2 received %d parms", count);
  Object* current = d->current_stream.object;
  Object* own = d->own_stream.object;
  Status s = 0;
  if (current && current != own) {
    s = wobmth(current, nullptr, sel::write, count < 3 ? count : 3, items);
  } else if (genio_sections_open(d)) {
    s = genio_section_write(d, items);
    if (s == 0) return 0;
    // A section that cannot take the text leaves the file stream alone.
    genio_mark_failed(self, d);
    return s;
  } else if (own) {
    s = wobmth(own, nullptr, sel::write, count < 3 ? count : 3, items);
  } else {
    s = stream_refuse("%zwrite: the document has no stream (%d)", 0);
  }
  if (s == 0) return 0;
  genio_mark_failed(self, d);
  drop_streams(d);
  return s;
}
