// GENDOC.DOCUMENT: the structural document events. Environment brackets go
// through the environment manager; the table chain keeps the current table and
// a stack of outer ones; rows, cells and column descriptions go to the
// current table; captions and associations are marks; graphs are objects of
// the document's own package.
#include <algorithm>
#include <iterator>
#include <string>
#include <span>

#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/include/gendoc/env_mgr.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/log.h"

namespace {
// Turns structural events into calls on the environment manager and on the table or graph the
// document holds. Unless told not to, an opening event first sends env_start to the document
// itself; bracket() then stores the manager's current environment in the document's data, and the
// new table, graph or cell is given it from there. The closing event tells the object first and
// only then sends env_end. A no_bracket item has to agree between an element's start and end, or
// the manager's stack and the document's elements drift apart. A failing framed body sets
// d->failed, after which framed events answer st::reported at once.
constexpr Status kPassedOn = st::make(0x80008020u);

// The items a bracket or a new object sees first: the current environment
// and its record, then whatever follows.
AttributeItem environment_item(DocumentData* d) { return item_obj(attr::environment, d->environment); }
AttributeItem record_item(DocumentData* d) { return gen_record_item(attr::resolved, d->record); }

// Sends a bracket selector on to the manager with the caller's items and
// takes the environment it left current. Manager classes add no methods and
// share one data block, so that is read there rather than answered into out
// items of the document's own; the caller's out items are still answered.
Status bracket(DocumentData* d, int32_t selector, int32_t count, AttributeItem* items) {
  if (!d->env_mgr) return st::no_method;
  // The manager stores this count as a 16-bit list length when it makes an environment, so it is
  // held to 0..65535 here: 70000 becomes 65535, where a plain cast would leave 4464.
  Status s = wobmth(d->env_mgr, nullptr, selector, std::clamp(count, 0, 0xFFFF), items);
  // A failed bracket leaves the document's environment, record and element name as they were.
  if (failed(s)) return s;
  const EnvCurrent current = envmgr_current(d->env_mgr);
  d->environment = current.environment;
  d->record = current.record;
  d->element_name.set(current.name);
  // A manager that left a record answered the caller's items the same way;
  // only without a record are they rewritten.
  if (d->record) return s;
  gen_each_item(count, items, [&](AttributeItem& it) {
    if (it.id == attr::environment) it = environment_item(d);
    if (it.id == attr::resolved) it = record_item(d);
  });
  return s;
}

// Stacks the current table without clearing d->table. The reference simply moves, so neither a
// push nor a pop binds or releases. A full stack fails and changes nothing.
Status push_table(DocumentData* d) {
  if (d->table_depth >= kTableStackDepth) {
    host_log_error("YOL: Table nesting too deep");
    return st::reported;
  }
  d->tables[d->table_depth++] = d->table;
  return 0;
}

// Null means there is no outer table; gendoc_table_end stores it straight into d->table, which is
// how "no table open" is expressed.
Object* pop_table(DocumentData* d) {
  if (d->table_depth == 0) return nullptr;
  Object* t = d->tables[--d->table_depth];
  d->tables[d->table_depth] = nullptr;
  return t;
}

// d->table is replaced only once the new object exists, so after a failure it still names the
// outer table, if there was one. Success without an object is turned into out of memory.
Status make_table(Object* self, DocumentData* d, bool nested, int32_t count, AttributeItem* items) {
  AttributeItem made[6] = {item_ptr(attr::page_globals, d->globals), item_obj(attr::document, self),
                           item_i32(attr::nested, nested ? 1 : 0), environment_item(d), record_item(d),
                           gen_continue(count, items)};
  Object* table = nullptr;
  Status s = gendoc_new_object(self, "table", &table, 6, made);
  if (failed(s) || !table) return failed(s) ? s : st::out_of_memory;
  d->table = table;
  return s;
}

Status start_table(Object* self, DocumentData* d, int32_t count, AttributeItem* items) {
  const auto in = ev::read<ev::table_start>(count, items);
  if (failed(in.status)) return in.status;
  // With no_bracket set, the table is made in whatever environment is already current.
  if (!in.no_bracket.flag()) {
    Status s = gendoc_open_bracket(self, sel::table_start, count, items);
    if (failed(s)) return s;
  }
  // Nesting is judged by d->table, not by the stack depth: the first table finds null and stacks
  // nothing, the second finds the first, raises the depth from 0 to 1 and is told nested = 1.
  const bool nested = d->table != nullptr;
  if (nested)
    if (Status s = push_table(d); failed(s)) return s;
  Status s = make_table(self, d, nested, count, items);
  // Takes the entry off again; otherwise the outer table would stand both in d->table and on the
  // stack, and would be released twice.
  if (failed(s) && nested) d->table = pop_table(d);
  return s;
}

void release(Object* o) {
  if (o) send(o, sel::release);
}
}  // namespace

// Going through the selector puts env_start under its own frame, so a failing bracket marks the
// document failed even when the calling event is not framed, as in gendoc_cell_start.
Status gendoc_open_bracket(Object* self, int32_t kind, int32_t count, AttributeItem* items, bool no_cache) {
  AttributeItem open[3] = {item_i32(attr::element_kind, kind), item_i32(attr::no_cache, 1),
                           gen_continue(count, items)};
  // Without no_cache the continuation moves up to the second place and two items are sent. It has
  // to come last, because an item walk does not return to the rest of the array after a
  // continuation.
  if (!no_cache) open[1] = open[2];
  return wobmth(self, nullptr, sel::env_start, no_cache ? 3 : 2, open);
}

// The kind is the selector of the opening event at both ends, so a table's end passes
// sel::table_start.
Status gendoc_close_bracket(Object* self, int32_t kind, int32_t count, AttributeItem* items) {
  AttributeItem close[2] = {item_i32(attr::element_kind, kind), gen_continue(count, items)};
  return send(self, sel::env_end, std::span(close, 2));
}

// Goes from the innermost table outwards and nulls each place on the way, so a second call finds
// nothing left to release.
void gendoc_release_tables(DocumentData* d) {
  release(d->table);
  d->table = nullptr;
  while (d->table_depth > 0) release(pop_table(d));
}

// ---- environment brackets ----
GENDOC_EVENT(gendoc_env_start) {
  return gendoc_framed(self, context, selector,
                       [&](DocumentData* d) { return bracket(d, sel::env_start, count, items); });
}

GENDOC_EVENT(gendoc_env_end) {
  return gendoc_framed(self, context, selector,
                       [&](DocumentData* d) { return bracket(d, sel::env_end, count, items); });
}

// ---- the table chain ----
GENDOC_EVENT(gendoc_table_start) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    // While the table is made its environment neither comes from the cache nor goes into it.
    envmgr_set_table_start(d->env_mgr, true);
    Status s = start_table(self, d, count, items);
    // Reset whatever start_table answered; left on, it would make every later bracket bypass the
    // cache.
    envmgr_set_table_start(d->env_mgr, false);
    return s;
  });
}

GENDOC_EVENT(gendoc_table_end) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    const auto in = ev::read<ev::table_end>(count, items);
    if (failed(in.status)) return in.status;
    Status s = 0;
    if (Object* table = d->table) {
      // The table ends while its own environment is still current. It is then released and the
      // outer table restored even if it answered a failure; only the closing bracket depends on
      // success.
      s = wobmth(table, nullptr, sel::table_end, count, items);
      release(table);
      d->table = pop_table(d);
    }
    if (failed(s) || in.no_bracket.flag()) return s;
    return gendoc_close_bracket(self, sel::table_start, count, items);
  });
}

// Column descriptions, rows: the current table's answer, or 0 without a table.
GENDOC_EVENT(gendoc_forward) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  if (d->failed) return st::reported;
  // A failure goes back to the caller; this routine does not set d->failed for it.
  return d->table ? wobmth(d->table, nullptr, selector, count, items) : 0;
}

// Head, body and foot: 0 whatever the table answers, but a failure is logged.
GENDOC_EVENT(gendoc_forward_section) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  if (d->failed) return st::reported;
  if (!d->table) return 0;
  Status s = wobmth(d->table, nullptr, selector, count, items);
  // st::reported stands for a failure already logged where it arose, as in push_table, so logging
  // it here would repeat it.
  if (failed(s) && !status_is(s, st::reported) && !status_is(s, kPassedOn)) xprrlog(0, s);
  return 0;
}

// ---- cells ----
GENDOC_EVENT(gendoc_cell_start) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  if (d->failed) return st::reported;
  if (!d->table) return 0;
  // The record of the caller's items serves this event and every layer
  // below; the bracket rewrites values only, so it stays right.
  CellRecord local;
  CellRecord& rec = CellRecord::received(local, count, items);
  if (failed(rec.in.status)) return rec.in.status;
  const bool bracket = !rec.in.no_bracket.flag();
  AttributeItem ask[] = {item_obj_out(attr::result_object), item_obj(attr::environment, nullptr),
                         gen_record_item(attr::resolved, nullptr), CellRecord::carrier(), gen_continue(count, items)};
  // Built once, from the array of the first call, so the ids and their order in ask must be the
  // same on every call; only values may differ.
  static const HandOnPlan plan(ask);
  rec.hand_on(ask, plan, 1);
  if (bracket) {
    Status s = gendoc_open_bracket(self, sel::cell_start, count, items);
    if (failed(s)) return s;
  }
  // Filled in only now because the bracket may just have replaced both; without a bracket these
  // are the enclosing environment and record.
  ask[1] = environment_item(d);
  ask[2] = record_item(d);
  Status s = send(d->table, sel::cell_start, std::span(ask));
  // The out item is trusted only by its type: if the table did not answer an object, no cell is
  // current.
  d->cell = ask[0].type == ty::object ? ask[0].v.obj : nullptr;
  return s;
}

GENDOC_EVENT(gendoc_cell_end) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  if (d->failed) return st::reported;
  if (!d->table) return 0;
  const auto in = ev::read<ev::cell_end>(count, items);
  if (failed(in.status)) return in.status;
  // The table finishes the cell before the bracket closes, so the cell's environment is still
  // current. If it fails, d->cell and the bracket stay as they are.
  Status s = wobmth(d->table, nullptr, sel::cell_end, count, items);
  if (failed(s)) return s;
  d->cell = nullptr;
  if (in.no_bracket.flag()) return s;
  return gendoc_close_bracket(self, sel::cell_start, count, items);
}

GENDOC_EVENT(gendoc_format_cell) {
  TraceGuard trace(self, context, selector);
  if (gendoc_data(self)->failed) return st::reported;
  // Both halves get the same items, so a no_bracket flag holds for start and end alike.
  Status s = wobmth(self, nullptr, sel::cell_start, count, items);
  if (failed(s)) return s;
  return wobmth(self, nullptr, sel::cell_end, count, items);
}

// The values of a stacked cell are written one per line.
GENDOC_EVENT(gendoc_stacked_value_start) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::stacked_value_start>(count, items);
  if (failed(in.status)) return in.status;
  // With three values, the starts do nothing, format, format, and the ends break, break, nothing:
  // two line breaks in all. A single value flagged first and last causes neither.
  if (in.first_stacked_value.flag()) return 0;
  return wobmth(self, nullptr, sel::format_text, count, items);
}

GENDOC_EVENT(gendoc_stacked_value_end) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::stacked_value_end>(count, items);
  if (failed(in.status)) return in.status;
  if (in.last_stacked_value.flag()) return 0;
  return send(self, sel::break_line);
}

// ---- paragraphs, captions, associations ----
GENDOC_EVENT(gendoc_paragraph_start) {
  return gendoc_framed(self, context, selector, [&](DocumentData*) {
    return gendoc_open_bracket(self, sel::paragraph_start, count, items);
  });
}

GENDOC_EVENT(gendoc_paragraph_end) {
  return gendoc_framed(self, context, selector, [&](DocumentData*) {
    return gendoc_close_bracket(self, sel::paragraph_start, count, items);
  });
}

GENDOC_EVENT(gendoc_format_paragraph) {
  return gendoc_framed(self, context, selector, [&](DocumentData*) {
    Status s = wobmth(self, nullptr, sel::paragraph_start, count, items);
    // The end is sent only after a successful start, so env_end does not pop an environment this
    // paragraph never pushed.
    return failed(s) ? s : wobmth(self, nullptr, sel::paragraph_end, count, items);
  });
}

GENDOC_EVENT(gendoc_caption_start) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    const auto in = ev::read<ev::caption_start>(count, items);
    if (failed(in.status)) return in.status;
    d->in_caption = 1;
    // The option returns to 1 for each caption, while the position keeps its earlier value when no
    // item gives one.
    d->caption_option = 1;
    if (in.caption_position) {
      const std::string_view letter = in.caption_position.text();
      // A text gives its first character, so "Top" becomes 'T', and an empty text gives 0; another
      // type is read as a character code, so 84 is also 'T'.
      d->caption_position = in.caption_position.item()->type == ty::text ? (letter.empty() ? 0 : letter[0])
                                                                         : static_cast<char>(in.caption_position.i32());
    }
    if (in.caption_option) d->caption_option = in.caption_option.i32();
    return Status{0};
  });
}

GENDOC_EVENT(gendoc_caption_end) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    d->in_caption = 0;
    // Outlives the caption: gendoc_association_end clears it.
    d->caption_ended = 1;
    return Status{0};
  });
}

GENDOC_EVENT(gendoc_format_caption) {
  return gendoc_framed(self, context, selector, [&](DocumentData*) {
    const auto in = ev::read<ev::format_caption>(count, items);
    if (failed(in.status)) return in.status;
    AttributeItem value = item_i32(attr::caption_value, in.caption_value.i32());
    Status s = wobmth(self, nullptr, sel::caption_start, count, items);
    return failed(s) ? s : send(self, sel::caption_end, value);
  });
}

GENDOC_EVENT(gendoc_association_start) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    d->in_association = 1;
    return gendoc_open_bracket(self, sel::association_start, count, items);
  });
}

GENDOC_EVENT(gendoc_association_end) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    // Both marks are cleared before the bracket closes, so they are reset even if closing fails.
    d->caption_ended = 0;
    d->in_association = 0;
    return gendoc_close_bracket(self, sel::association_start, count, items);
  });
}

// ---- graphs ----
GENDOC_EVENT(gendoc_graph_start) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  const auto in = ev::read<ev::graph_start>(count, items);
  if (failed(in.status)) return in.status;
  // This event has no failed test of its own; in a failed document the framed env_start stops it
  // here.
  Status s = gendoc_open_bracket(self, sel::graph_start, count, items);
  if (failed(s)) return s;
  AttributeItem name = item_of(attr::graph_name, ty::handle);
  AttributeItem number = item_i32(attr::graph_number, in.graph_number.i32());
  // Only the value is taken over; the item's type stays ty::handle.
  if (in.graph_name) name.v = in.graph_name.item()->v;
  AttributeItem made[8] = {item_ptr(attr::page_globals, d->globals), item_obj(attr::document, self),
                           item_i32(attr::nested, 0), environment_item(d), record_item(d), name, number,
                           gen_continue(count, items)};
  Object* graph = nullptr;
  s = gendoc_new_object(self, "graph", &graph, 8, made);
  if (!failed(s)) d->graph = graph;
  return gen_frame(&d->failed, s);
}

GENDOC_EVENT(gendoc_graph_end) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  if (Object* graph = d->graph) {
    // There is no failed test here, so the graph is released even in a failed document. Its answer
    // does not affect the result, which is that of the closing bracket.
    wobmth(graph, nullptr, sel::graph_end, count, items);
    release(graph);
    d->graph = nullptr;
  }
  return gendoc_close_bracket(self, sel::graph_start, count, items);
}
