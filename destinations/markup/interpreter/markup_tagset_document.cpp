#include "destinations/markup/interpreter/markup_tagset_document.h"

#include <array>
#include <deque>
#include <string>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "destinations/markup/document/document.h"
#include "destinations/markup/interpreter/run_statements.h"
#include "host/collections/associative_array.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace {
// A piece with a byte its file cannot hold points at its held form instead.
// The room for held forms is made only when a piece needs one: most calls
// write nothing the file cannot hold.
void hold_bytes(ByteRule rule, std::span<PutEntry> entries, std::optional<std::deque<std::string>>* held) {
  for (PutEntry& e : entries) {
    if (!e.text || e.length <= 0 || (e.flags & wflag::blanks)) continue;
    const std::string_view text(e.text, static_cast<size_t>(e.length));
    if (bytes_held(rule, text) == text.size()) continue;
    if (!*held) held->emplace();
    const std::string& form = (*held)->emplace_back(held_form(rule, text));
    e.text = form.data();
    e.length = static_cast<int64_t>(form.size());
  }
}
}  // namespace

MarkupTagsetDocument::MarkupTagsetDocument(Object* document) : doc_(document), d_(markup_doc(document)) {}

// Through the document's write interface, as every writer of the document
// does: the text-output level is another module's, reached only so.
Status MarkupTagsetDocument::put_pieces(const PendingText* pieces, int32_t count) {
  // A call's few pieces are listed on the stack; a long list on the heap.
  constexpr size_t kOnStack = 64;
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  std::array<PutEntry, kOnStack> room;
  std::vector<PutEntry> heap;
  PutEntry* entries = room.data();
  if (n + 1 > kOnStack) {
    heap.resize(n + 1);
    entries = heap.data();
  }
  for (size_t i = 0; i < n; ++i) entries[i] = {pieces[i].text, pieces[i].length, pieces[i].flags, 0};
  std::optional<std::deque<std::string>> held;  // the pieces written in the form the file can hold
  if (d_->byte_rule != ByteRule::keep) hold_bytes(d_->byte_rule, std::span(entries, n), &held);
  entries[n] = {nullptr, 0, -1, 0};
  const WriteInterface& w = d_->iface;
  return w.putit ? w.putit(w.state, nullptr, entries) : 0;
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

// The caller's style items go with the level's style, as they go with the
// environment of the event the caller named.
Status MarkupTagsetDocument::env_start_level(std::string_view style, bool style_flag,
                                             std::span<const AttributeItem> extra) {
  std::vector<AttributeItem> more(extra.begin(), extra.end());
  AttributeItem call[] = {item_text(attr::style, style), item_bits(attr::text_align, ty::byte, 'C', 0),
                          item_i32(attr::element_kind, sel::event_out), item_flag(attr::raw, style_flag ? 1 : 0),
                          item_list(kContinueList, more.data(), static_cast<uint16_t>(more.size()))};
  return send(doc_, sel::env_start, std::span(call, more.empty() ? 4 : 5));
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

namespace {
// An option's value as the tagset reads it: a text, or a number.
MemoryEntry option_entry(const AttributeItem& value) {
  if (value.type == ty::text) return {tval::text, 0, std::string(value.text_view())};
  if (value.type == ty::dbl) return {tval::number, value.v.d, {}};
  return {tval::number, static_cast<double>(item_int(value)), {}};
}

bool same_entry(const MemoryEntry& a, const MemoryEntry& b) {
  return a.type == b.type && (a.type == tval::text ? a.text == b.text : a.number == b.number);
}
}  // namespace

// The document's options dictionary (the statement's OPTIONS) is what the
// tagset reads as $options: an option is put into the interpreter's
// dictionary of that name when it is new or the document's value changed
// since it was last put. What a tagset set itself stays until then; a tagset
// that made $options a plain value or a list keeps it.
void markup_take_options(Object* options, TagsetState& state) {
  const int32_t n = options ? assoc_array_count(options) : 0;
  if (n == 0) return;
  const MemoryValue* held = state.memory.find("options");
  if (held && (!held->collection || !held->collection->dictionary)) return;
  for (int32_t i = 0; i < n; ++i) {
    AttributeItem key{}, value{};
    if (!assoc_array_entry(options, i, &key, &value) || key.type != ty::text) continue;
    MemoryEntry entry = option_entry(value);
    std::string name = lower_case(key.text_view());
    auto seen = state.options_taken.find(name);
    if (seen != state.options_taken.end() && same_entry(seen->second, entry)) continue;
    state.memory.collection("options", true, true)->entries[name] = entry;
    state.options_taken[std::move(name)] = std::move(entry);
  }
}

Status markup_run_statements(Object* document, const EventRun& run) {
  MarkupDocData* d = markup_doc(document);
  if (!d->calls) return 0;
  if (!d->statements) {
    if (!(d->statements = new (std::nothrow) TagsetState)) return st::out_of_memory;
    // Read once for the document: the statements' prepared form can be
    // turned off to compare what it writes with the statements read as they run.
    d->statements->prepare = yolv::zbugi("tagset_unprepared") <= 0;
  }
  TagsetState& state = *d->statements;
  state.indent = d->indentation;
  state.indent_step = d->indent_step;
  state.started = d->started;
  markup_take_options(d->options, state);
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
