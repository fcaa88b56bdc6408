#include "destinations/markup/interpreter/markup_tagset_document.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "destinations/markup/document/document.h"
#include "destinations/markup/interpreter/run_statements.h"
#include "host/methods.h"

MarkupTagsetDocument::MarkupTagsetDocument(Object* document) : doc_(document), d_(markup_doc(document)) {}

Status MarkupTagsetDocument::put_pieces(const PendingText* pieces, int32_t count) {
  while (count > 0) {
    const int32_t n = std::min(count, kPendingMax);
    std::memcpy(d_->pending, pieces, sizeof(PendingText) * static_cast<size_t>(n));
    d_->pending_count = n;
    if (Status s = genio_putit2(doc_, d_); failed(s)) return s;
    pieces += n;
    count -= n;
  }
  return 0;
}

Status MarkupTagsetDocument::flush_buf() { return send(doc_, sel::flush_buf, item_i32(attr::everything, 1)); }

// All the text buffered goes to the output being left: the document's own
// switch writes only up to the last line end, and a tagset switches in the
// middle of lines (SET $$s, OPEN), so the rest would land in the other one.
Status MarkupTagsetDocument::switch_stream(Object* stream) {
  if (Status s = flush_buf(); failed(s)) return s;
  return stream ? send(doc_, sel::switch_stream, item_obj(attr::stream, stream)) : send(doc_, sel::switch_stream);
}

// The document itself: what is written to it goes to its current stream,
// or its open section, or its file.
Object* MarkupTagsetDocument::current_output() { return doc_; }

Status MarkupTagsetDocument::env_start_level(std::string_view style, bool style_flag) {
  AttributeItem call[] = {item_text(attr::style, style), item_bits(attr::text_align, ty::byte, 'C', 0),
                          item_i32(attr::element_kind, sel::event_out), item_flag(attr::raw, style_flag ? 1 : 0)};
  return send(doc_, sel::env_start, std::span(call));
}

Status MarkupTagsetDocument::env_end() { return send(doc_, sel::env_end, item_i32(attr::element_kind, 4)); }

Status MarkupTagsetDocument::trigger_elsewhere(int32_t file, Object* event, std::string_view anchor, int32_t count,
                                                AttributeItem* items, bool* handled) {
  Object* other = nullptr;
  Status s = markup_file_document(doc_, file, &other);
  *handled = other != nullptr;
  if (failed(s) || !other) return s;
  AttributeItem forward[3] = {item_obj(0, event), item_text(attr::anchor, anchor),
                              item_list(kContinueList, items, static_cast<uint16_t>(count))};
  return send(other, sel::event_out, std::span(forward, count > 0 && items ? 3 : 2));
}

int32_t MarkupTagsetDocument::file_kind() { return d_->kind; }

std::string MarkupTagsetDocument::tagset_name() { return std::string(markup_text(d_, MarkupText::tagset_name)); }

void MarkupTagsetDocument::mark_failed() { genio_mark_failed(doc_, d_); }

const AttributeItem* MarkupTagsetDocument::style_items() { return d_->record; }

std::set<std::string>& MarkupTagsetDocument::blocked() { return d_->calls->blocked; }

Status markup_run_statements(Object* document, const EventRun& run) {
  MarkupDocData* d = markup_doc(document);
  if (!d->calls) return 0;
  if (!d->statements && !(d->statements = new (std::nothrow) TagsetState)) return st::out_of_memory;
  TagsetState& state = *d->statements;
  state.indent = d->indentation;
  state.indent_step = d->indent_step;
  state.started = d->started;
  MarkupTagsetDocument tagset_document(document);
  const Status s = run_tagset_statements(tagset_document, state, run);
  d->indentation = state.indent;
  d->started = state.started;
  return s;
}

void markup_end_tagset_state(Object* document) {
  MarkupDocData* d = markup_doc(document);
  if (!d->statements) return;
  // A named stream still current is let go before it is deleted.
  if (d->statements->streams.current) send(document, sel::switch_stream);
  d->statements->streams.current = nullptr;
  delete d->statements;
  d->statements = nullptr;
}
