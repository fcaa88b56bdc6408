#include "destinations/markup/interpreter/markup_tagset_document.h"

#include <new>
#include <span>
#include <vector>

#include "destinations/markup/document/document.h"
#include "destinations/markup/interpreter/run_statements.h"
#include "host/methods.h"

MarkupTagsetDocument::MarkupTagsetDocument(Object* document) : doc_(document), d_(markup_doc(document)) {}

// Through the document's write interface, as every writer of the document
// does: the text-output level is another module's, reached only so.
Status MarkupTagsetDocument::put_pieces(const PendingText* pieces, int32_t count) {
  std::vector<PutEntry> entries;
  entries.reserve(static_cast<size_t>(count) + 1);
  for (int32_t i = 0; i < count; ++i) entries.push_back({pieces[i].text, pieces[i].length, pieces[i].flags, 0});
  entries.push_back({nullptr, 0, -1, 0});
  const WriteInterface& w = d_->iface;
  return w.putit ? w.putit(w.state, nullptr, entries.data()) : 0;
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

void MarkupTagsetDocument::mark_failed() { d_->failed = 1; }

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
