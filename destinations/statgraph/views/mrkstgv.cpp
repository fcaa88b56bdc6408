// GENDOC.STGGRAPHVIEW, the generic graph view: binds to an output object's
// data like every view, and writes the complete graph description through a
// graph document (MARKUP.DOCUMENT running the "statgraph" tagset): on the
// first delivery the head of the data section, on every delivery the rows'
// values, at the end the rest of the data section, the style scheme, the user
// formats and the template's definition. In the two-file form the data file
// holds only "StatDataList" and the graph document is opened again on the
// view file for "StatDocument".
#include <cstdio>
#include <ctime>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stgschm.h"
#include "destinations/statgraph/views/stgview.h"
#include "host/stores/filerefs.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/options.h"
#include "host/core/assert.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr const char* kModules[] = {"QUVSTGR "};
constexpr std::string_view kTagset = "statgraph";
constexpr std::string_view kMonospace = "MONOSPACE";
ClassRecord* g_class = nullptr;  // GENDOC.STGGRAPHVIEW, once set up

StgGraphViewData* data(Object* self, const ClassRecord* context) { return data_of<StgGraphViewData>(self, context); }

// ---- Small calls ----

Status event(StgViewState* st, std::string_view name, std::vector<AttributeItem> more = {}) {
  // The name goes in front of the caller's items, so it is the first item of the event call
  // whatever else is sent with it.
  more.insert(more.begin(), item_text(attr::positional, name));
  return stgview_event(st, std::span(more));
}
Status finish(StgViewState* st, std::string_view name) { return stgview_finish(st, name); }
Status event_with_attributes(StgViewState* st, std::string_view name) { return stgview_attributed(st, name, false); }

// A null object, a failed send, an item with a status and a value of another type all give null.
// Calls can therefore be chained, as choose_document does with the adapter's document and that
// document's stream, but a caller cannot tell a missing attribute from a failed request.
Object* object_attribute(Object* o, int16_t id) {
  if (!o) return nullptr;
  AttributeItem it = item_obj_out(id);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0 || it.type != ty::object) return nullptr;
  return it.v.obj;
}
// Zero stands for a null object, a failed request and a true zero alike, so callers treat 0 as
// "not set".
int32_t int_attribute(Object* o, int16_t id) {
  if (!o) return 0;
  AttributeItem it = item_of(id, ty::i32);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0) return 0;
  return it.v.i32;
}
// Returns a copy of its own, which stays valid whatever later happens to the object that was
// asked.
std::string text_attribute(Object* o, int16_t id) {
  if (!o) return {};
  AttributeItem it = item_of(id, ty::text);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0 || it.type != ty::text) return {};
  return std::string(it.text_view());
}

bool to_files(const StgViewState* st) { return !st->view_file_ref.empty() || !st->view_file_path.empty(); }
// Tests the data file's name only, while to_files tests the view file's. Documents are opened on
// files only when to_files holds, so the two-file form needs a view file name as well.
bool two_files(const StgViewState* st) { return !st->data_file_ref.empty() || !st->data_file_path.empty(); }
// The item naming a file: its path when the destination gave one, else its reference.
AttributeItem file_item(const std::string& path, const std::string& ref) {
  return path.empty() ? item_text(attr::file_fileref, ref) : item_text(attr::file_path, path);
}
// The rows are written before the definition, so in the two-file form the data file comes first;
// reopen_on_view_file moves on to the view file later.
AttributeItem first_file(const StgViewState* st) {
  return two_files(st) ? file_item(st->data_file_path, st->data_file_ref)
                       : file_item(st->view_file_path, st->view_file_ref);
}

// ---- setup ----

struct Target {
  Object* current = nullptr;  // the adapter's current document (one-document form)
  Object* stream = nullptr;   // its stream
  // This and the encoding stay empty for a view whose class package is MONOSPACE; set_separator
  // then leaves the stream as it is.
  std::string separator;
  std::string encoding;
};

// An empty separator means the stream keeps the one it has. A document without a stream counts as
// success too.
Status set_separator(Object* document, const std::string& separator) {
  if (separator.empty()) return 0;
  Object* stream = object_attribute(document, attr::stream);
  return stream ? send(stream, sel::set_attrs, item_text(attr::record_separator, separator)) : 0;
}

// Deletes the graph document (closing its file) and takes it back from the adapter.
Status drop_document(Object* self, StgViewState* st) {
  Object* adapter = stgview_data(self)->view.adapter;
  // The adapter is made to forget the document before the delete, or it would keep a pointer to a
  // deleted object that the next choose_document would pick up. A different document held by the
  // adapter is left alone.
  if (adapter && object_attribute(adapter, attr::owned_object) == st->graph_document)
    send(adapter, sel::set_attrs, item_obj(attr::owned_object, nullptr));
  const Status s = host_delete(st->graph_document);
  // Cleared even when the delete failed, so that no later step sends to the document or deletes it
  // a second time.
  st->graph_document = nullptr;
  return s;
}

// Creates the graph document either on a file or, in the one-document form, on the stream the
// destination's current document writes to. The caller picks the file, because the same function
// serves the first file in setup and the view file in reopen_on_view_file.
Status make_document(Object* self, StgViewState* st, const Target& t, const AttributeItem& file) {
  std::vector<AttributeItem> items = {item_text(attr::tagset, kTagset), item_text(attr::encoding_name, t.encoding),
                                      item_obj(attr::style, st->style)};
  if (to_files(st)) items.push_back(file);
  else items.insert(items.end(), {item_obj(attr::stream, t.stream), item_i32(attr::style_flag, 1)});
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  Status s = host_new_inst("markup", "document", &st->graph_document, &task, size32(items.size()),
                           items.data());
  if (failed(s)) return s;
  Object* adapter = stgview_data(self)->view.adapter;
  // The adapter holds the document as its owned object, which is where choose_document looks for
  // one to open again. Only the file form takes it back, in drop_document; in the one-document
  // form it stays there for a later view.
  if (adapter) send(adapter, sel::set_attrs, item_obj(attr::owned_object, st->graph_document));
  // The creation items carry no record separator, so it is set on the new document's stream
  // afterwards. open_document passes it with the call instead.
  if (to_files(st)) s = set_separator(st->graph_document, t.separator);
  return s;
}

// Used when the adapter already owns a graph document from before: it is opened again on the
// destination's stream or on the first file, instead of a second one being created.
Status open_document(StgViewState* st, const Target& t) {
  if (!to_files(st)) return send(st->graph_document, sel::open, item_obj(attr::stream, t.stream));
  return send(st->graph_document, sel::open, first_file(st), item_text(attr::record_separator, t.separator),
              item_text(attr::encoding_name, t.encoding));
}

// Picks the graph document in this order: the one the adapter already owns, opened again; the
// destination's current document, when nothing goes to files and it allows that; else a new one. A
// view with a view file and no owned document thus always ends in make_document.
Status choose_document(Object* self, StgViewState* st) {
  Object* adapter = stgview_data(self)->view.adapter;
  Target t;
  if (!to_files(st)) {
    t.current = object_attribute(adapter, attr::document_object);
    t.stream = object_attribute(t.current, attr::stream);
  }
  st->graph_document = object_attribute(adapter, attr::owned_object);
  if (self->cls->layout->package != kMonospace) {
    t.separator = text_attribute(adapter, attr::record_separator);
    t.encoding = text_attribute(adapter, attr::encoding_name);
  }
  Status s = 0;
  // The graph document may write to the same stream as the current one, so what the current one
  // still holds goes out first and keeps its place. Its value type decides the embedded form: with
  // 1 the description is wrapped in an object block.
  if (!to_files(st) && t.current) {
    s = send(t.current, sel::flush);
    st->object_block_mode = int_attribute(t.current, attr::value_type);
  }
  if (failed(s)) return s;
  // Here the graph is written straight through the destination's own document, which is already
  // open and is neither registered with the adapter nor deleted by close_out in this form.
  if (!st->graph_document && !to_files(st) && t.current && int_attribute(t.current, attr::ext_graph_instance) == 0) {
    st->graph_document = t.current;
    return 0;
  }
  s = st->graph_document ? open_document(st, t) : make_document(self, st, t, first_file(st));
  if (failed(s)) return s;
  // A description in files is read by the renderer as it stands: never an
  // embedded object block, whose texts are cleaned twice.
  if (to_files(st)) st->object_block_mode = 0;
  return 0;
}

// The map taken here belongs to the template. stgview_process_datatags later puts the view's own
// map in its place and sets owns_map, which is how view_delete knows whether to delete it.
Status take_terms(Object* self, StgViewState* st) {
  Object* templ = stgview_data(self)->view.interface_copy.templ;
  st->term_map = object_attribute(templ, attr::graph_data_terms);
  // A plain assignment, not an added bit: it clears whatever was set before, and debug is added
  // after it.
  st->flags = stgview::first_delivery;
  std::string debug;
  xoptcgt("DEBUG", &debug);
  // Only the all-lower and all-upper spellings switch the debug notes on; a mixed one such as
  // "Quvstgr" does not.
  if (debug.find("quvstgr") != std::string::npos || debug.find("QUVSTGR") != std::string::npos)
    st->flags |= stgview::debug;
  return 0;
}

// The parent's setup runs first, and a failure there ends the call before any state is made. The
// steps after it read the adapter and the interface copy from the view's data, then choose the
// document, make the attribute collection and take the template's terms.
Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return stg_reported(s);
  // The state may exist already: setting a file attribute before setup creates it, and the names
  // stored then decide which document is chosen here.
  StgViewState* st = stgview_state(self);
  if (!st) return stg_reported(st::out_of_memory);
  st->value_stream = nullptr;
  // Read before choose_document, since make_document hands the style to the document it creates.
  st->style = object_attribute(data(self, context)->view.adapter, attr::style);
  s = choose_document(self, st);
  // Success without a document is turned into an error, because every later step sends to it.
  if (!failed(s) && !st->graph_document) s = st::attr_not_set;
  if (!failed(s)) {
    AttributeItem pool = item_ptr(attr::pool, self->pool);
    s = host_new_inst("collection", "AssociativeArray", &st->event_attrs, &pool);
  }
  if (!failed(s)) s = take_terms(self, st);
  return stg_reported(s);
}

// ---- processData ----

Status ask_dimensions(Object* self, StgViewState* st) {
  // Lets the template work out the graph's size from the dynamic variables of the data object. The
  // answers come back in the second and third items; zero or less is stored as 0, which
  // graph_attributes takes as "write no such attribute".
  const OutputInterface& out = stgview_data(self)->view.interface_copy;
  Object* table = object_attribute(out.data, attr::objects);
  Object* tables[1] = {table};
  AttributeItem array = item_of(attr::positional, 26);
  // Without a table the array is passed with length 0, so its single null entry does not count as
  // a table.
  array.v.counted.len = table ? 1 : 0;
  array.p.ptr = tables;
  AttributeItem items[3] = {array, item_of(attr::width, ty::i32), item_of(attr::height, ty::i32)};
  Status s = out.templ ? send(out.templ, sel::dimensions, std::span(items)) : 0;
  if (failed(s)) return s;
  st->graph_width = items[1].v.i32 > 0 ? items[1].v.i32 : 0;
  st->graph_height = items[2].v.i32 > 0 ? items[2].v.i32 : 0;
  return 0;
}

// Sent as a message and not called directly, so that a subclass with its own method for the block
// is served by it.
Status create_block(Object* self) { return send(self, sel::create_object_block); }

// Writes everything that stands before the first row. The size is asked first because the object
// block carries it, and the elements opened here stay open across deliveries until end_description
// finishes them in reverse order.
Status first_delivery(Object* self, StgViewState* st, int32_t count, AttributeItem* items) {
  Status s = ask_dimensions(self, st);
  if (!failed(s))
    s = send(st->graph_document, sel::env_start, item_i32(attr::element_kind, sel::process_data),
             item_list(kContinueList, items, static_cast<uint16_t>(count)));
  if (failed(s)) return s;
  // Set only once the environment has started, so that close_out never ends one that did not
  // begin.
  st->environment_open = true;
  if (st->object_block_mode == 1) s = create_block(self);
  if (!failed(s) && !two_files(st)) s = event(st, "graph_fxd_parameters", {item_i32(attr::empty, 1)});
  if (!failed(s) && !two_files(st)) s = event(st, "StatGraphXMLData");
  if (!failed(s)) s = event(st, "StatDataList");
  if (!failed(s))
    s = event(st, "StatGraphData", {item_i32(attr::empty, 0), item_text(attr::ref_id, "Data0"),
                                    item_text(attr::value_type, "EmbeddedData"),
                                    item_obj(attr::event_dynamic_values, st->event_attrs)});
  // Must come before any row: it fills the list of written columns, whose order the values of each
  // row follow.
  if (!failed(s)) s = send(self, sel::process_datatags);
  if (!failed(s)) s = event(st, "StatEmbeddedData");
  if (failed(s) || !two_files(st)) return s;
  // From here on the rows go straight to the stream, past the document. The start tags still in
  // its buffer have to be flushed first, or they would land behind the rows.
  s = send(st->graph_document, sel::flush_buf);
  if (!failed(s)) st->value_stream = object_attribute(st->graph_document, attr::stream);
  return s;
}

// Rows lie one after another, each of the data object's row length: with a length of 24 the third
// row starts at byte 48. A null row pointer writes nothing.
Status write_rows(Object* self, StgViewState* st, const uint8_t* rows, int32_t count) {
  const int32_t length = int_attribute(stgview_data(self)->view.interface_copy.data, attr::row_length);
  // With no column listed the count stays as it is, so the object block's end then reports 0
  // observations.
  if (!st->written.empty()) st->row_count += count;
  for (int32_t r = 0; rows && r < count; ++r, rows += length) {
    st->row_text.clear();
    for (const ViewTerm* term : st->written)
      if (Status s = stgview_process_value(self, st, term, rows); failed(s)) return s;
    // Only the direct mode gathers text, and it is written as one line per row. In the event mode
    // each value has already gone out through the document and the row text is still empty.
    if (st->value_stream && !st->row_text.empty()) {
      st->row_text += '\n';
      Status s = send(st->value_stream, sel::write, item_ptr(attr::bytes, st->row_text.data()),
                      item_i64(attr::stream_length, static_cast<int64_t>(st->row_text.size())));
      if (failed(s)) return s;
    }
  }
  return 0;
}

// "STG_TIMESTAMP: <date-time> Begin Graph XML output." when the session times graphs.
void log_timing(Object* self, std::string_view what) { stgview_timestamp(stgview_data(self)->view.base.session, what); }

// The data file is complete: its document goes, and a new one writes the view file.
Status reopen_on_view_file(Object* self, StgViewState* st) {
  Object* adapter = stgview_data(self)->view.adapter;
  Target t;
  t.encoding = text_attribute(adapter, attr::encoding_name);
  t.separator = text_attribute(adapter, attr::record_separator);
  // This stream came from the document that is about to be deleted. Clearing it also switches
  // value writing back to events.
  st->value_stream = nullptr;
  Status s = st->environment_open ? send(st->graph_document, sel::env_end) : 0;
  st->environment_open = false;
  const Status closed = drop_document(self, st);
  // The document is dropped even when ending its environment failed; the earlier failure is the
  // one returned.
  if (failed(s) || failed(s = closed)) return s;
  s = make_document(self, st, t, file_item(st->view_file_path, st->view_file_ref));
  if (!failed(s)) s = send(st->graph_document, sel::env_start, item_i32(attr::element_kind, sel::process_data));
  if (!failed(s)) st->environment_open = true;
  return s;
}

// Finishes the open elements from the inside out, mirroring first_delivery, then writes the
// definition. In the two-file form the data list must be finished before the document changes,
// because its end tag belongs in the data file.
Status end_description(Object* self, StgViewState* st) {
  Status s = finish(st, "StatEmbeddedData");
  if (!failed(s)) s = finish(st, "StatGraphData");
  if (!failed(s)) s = finish(st, "StatDataList");
  if (!failed(s) && !two_files(st)) s = finish(st, "StatGraphXMLData");
  if (!failed(s) && !two_files(st)) s = event(st, "StatGraphXMLView");
  // Not guarded by the status: the time is logged even when an earlier finish failed.
  log_timing(self, "Begin Graph XML output");
  if (!failed(s) && two_files(st)) s = reopen_on_view_file(self, st);
  if (!failed(s)) s = event(st, "StatDocument");
  if (!failed(s)) s = send(self, sel::process_all_plots);
  if (!failed(s)) s = finish(st, "StatDocument");
  if (!failed(s) && !two_files(st)) s = finish(st, "StatGraphXMLView");
  // Closes the block that first_delivery began. The mode is 0 whenever the description goes to
  // files, so this applies to the embedded form only.
  if (!failed(s) && st->object_block_mode == 1)
    s = send(st->graph_document, sel::end_create_graph, item_obj(attr::adapter, stgview_data(self)->view.adapter),
             item_i32(attr::max_observations, st->row_count));
  return s;
}

// Ends the environment and lets the graph document go when the view's file
// is done with. Runs once, after the end or after a failure.
Status close_out(Object* self, StgViewState* st) {
  if (st->cleaned_up || !st->graph_document) return 0;
  // Set before the steps and not after them, so that a failing step is not tried again from
  // view_delete. It also makes view_process_data refuse further deliveries.
  st->cleaned_up = true;
  Status s = 0;
  if (st->environment_open) s = send(st->graph_document, sel::env_end);
  st->environment_open = false;
  // The flush is sent even when ending the environment failed, and the first failure is kept as
  // the result.
  const Status flushed = send(st->graph_document, sel::flush);
  if (!failed(s)) s = flushed;
  if (!to_files(st)) return s;
  const Status closed = drop_document(self, st);
  return failed(s) ? s : closed;
}

// The items are the rows' address, their count and the final code. One call may do everything: a
// first delivery that carries the end code writes the head, its rows and the rest of the
// description.
Status deliver(Object* self, StgViewState* st, int32_t count, AttributeItem* items) {
  Status s = 0;
  if (st->flags & stgview::first_delivery) {
    // Cleared before the head is written, so a head that failed halfway is not started a second
    // time.
    st->flags &= static_cast<uint8_t>(~stgview::first_delivery);
    s = first_delivery(self, st, count, items);
  }
  const auto* rows = static_cast<const uint8_t*>(items[0].v.ptr);
  if (!failed(s)) s = write_rows(self, st, rows, items[1].v.i32);
  const bool end = items[2].v.i32 == finalcode::end || items[2].v.i32 == finalcode::end_only;
  if (failed(s) || !end) return s;
  s = end_description(self, st);
  return s;
}

Status view_process_data(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  StgViewState* st = data(self, context)->state;
  if (count < 3 || !items) return stg_reported(st::too_few_items);
  if (!st || !st->graph_document || st->cleaned_up) return stg_reported(st::attr_not_set);
  const Status s = deliver(self, st, count, items);
  const bool end = items[2].v.i32 == finalcode::end || items[2].v.i32 == finalcode::end_only;
  // A failure stops the description: the clean-up runs once, and the failing
  // step's status is what the caller learns.
  if (failed(s) || end) {
    const Status closed = close_out(self, st);
    return stg_reported(failed(s) ? s : closed);
  }
  return s;
}

// ---- processAllPlots ----

Status graph_attributes(Object* self, StgViewState* st) {
  // The attributes are only collected here and go out with the "StatGraph" event that follows. The
  // test option wins over antialias being off, and with neither no antialias attribute is written.
  // A width of 640 with a height of 0 gives the width alone.
  const SessionControlBlock* block = stgview_data(self)->view.base.session;
  Status s = 0;
  if (block && block->graph_options.test) s = stgview_attribute(st, "antialias", "Test");
  else if (block && block->graph_options.antialias == antialias::off) s = stgview_attribute(st, "antialias", "false");
  if (!failed(s) && st->graph_width) s = stgview_attribute(st, "width", std::to_string(st->graph_width));
  if (!failed(s) && st->graph_height) s = stgview_attribute(st, "height", std::to_string(st->graph_height));
  return s;
}

// The data object's table, then each column's own attribute dictionary.
std::vector<Object*> dynamic_tables(Object* data_object) {
  // The tables are borrowed, not owned, and the data object's table comes first. Columns without a
  // dictionary are skipped.
  std::vector<Object*> tables;
  if (Object* t = object_attribute(data_object, attr::objects)) tables.push_back(t);
  AttributeItem first = item_of(attr::first_column, ty::pointer);
  if (data_object && !failed(send(data_object, sel::get_attrs, first)) && first.status == 0)
    for (auto* c = static_cast<const ColumnRecord*>(first.v.ptr); c; c = c->next)
      if (c->has_scalars && c->scalars) tables.push_back(c->scalars);
  return tables;
}

Status write_definition(Object* self, StgViewState* st) {
  const OutputInterface& out = stgview_data(self)->view.interface_copy;
  std::vector<Object*> tables = dynamic_tables(out.data);
  AttributeItem array = item_of(attr::positional, 26);
  array.v.counted.len = static_cast<uint16_t>(tables.size());
  array.p.ptr = tables.data();
  // The template tells these items apart by their place, since they all share the positional id; a
  // null object must keep its slot. The term map is the view's own by now, filled by
  // stgview_process_datatags.
  AttributeItem items[kScriptItems] = {item_obj(attr::positional, st->graph_document), array,
                                       item_obj(attr::positional, out.string_manager),
                                       item_obj(attr::positional, st->term_map), item_obj(attr::positional, st->style)};
  return out.templ ? send(out.templ, sel::script_out, std::span(items)) : 0;
}

// Collected attributes belong to the next attributed event, which empties the collection: the
// scheme id goes on "StatGraphView", antialias and size on "StatGraph". Moving a line across one
// of these events would put its attribute on another element.
Status view_all_plots(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  StgViewState* st = data(self, context)->state;
  if (!st || !st->graph_document) return stg_reported(st::attr_not_set);
  Status s = send(self, sel::process_scheme);
  if (!failed(s)) s = stgview_user_formats(st);
  if (!failed(s)) s = stgview_attribute(st, "styleschemeid", "GraphScheme0");
  if (!failed(s)) s = event_with_attributes(st, "StatGraphView");
  if (!failed(s)) s = graph_attributes(self, st);
  if (!failed(s)) s = event_with_attributes(st, "StatGraph");
  if (!failed(s)) s = write_definition(self, st);
  if (!failed(s)) s = finish(st, "StatGraph");
  if (!failed(s)) s = finish(st, "StatGraphView");
  return stg_reported(s);
}

Status view_scheme(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  StgViewState* st = data(self, context)->state;
  if (!st) return stg_reported(st::attr_not_set);
  return stg_process_scheme({st->graph_document, st->style, data(self, context)->view.interface_copy.string_manager,
                             st->event_attrs});
}

Status view_datatags(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return stg_reported(stgview_process_datatags(self));
}

// The embedded form's object block. Applets are not written: the block
// carries the graph's size and the interface flags only.
Status view_object_block(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  // The size comes from ask_dimensions, so the message makes sense only after that has run; a size
  // the template did not give is sent as 0.
  TraceGuard trace(self, context, selector);
  StgViewState* st = data(self, context)->state;
  if (!st || !st->graph_document) return stg_reported(st::attr_not_set);
  return stg_reported(send(st->graph_document, sel::begin_create_graph,
                           item_obj(attr::adapter, data(self, context)->view.adapter),
                           item_i32(attr::width, st->graph_width), item_i32(attr::height, st->graph_height)));
}

// ---- delete ----

void remove_files(const StgViewState* st) {
  // The results are not looked at, so a file that is already gone does not stop the delete.
  for (const std::string& ref : st->temp_refs) xxrdasg(ref.data());
  for (const std::string& f : st->temp_files) std::remove(f.c_str());
}

Status view_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  StgGraphViewData* d = data(self, context);
  Status s = 0;
  // Reads the pointer directly, because stgview_state would create a state just to delete it. The
  // status of close_out is not passed on.
  if (StgViewState* st = d->state) {
    close_out(self, st);
    if (st->event_attrs) s = host_delete(st->event_attrs);
    // A map still taken from the template is left to it. The view's own map points into the terms,
    // so it is deleted before they are.
    if (!failed(s) && (st->flags & stgview::owns_map) && st->term_map) s = host_delete(st->term_map);
    for (ViewTerm* t : st->terms) delete t;
    remove_files(st);
    delete st;
    d->state = nullptr;
  }
  // The parent's delete is not reached after a failure. The state pointer is already null then, so
  // a repeated delete skips this part.
  if (failed(s)) return stg_reported(s);
  trace.exit();  // the object is gone after the parent's delete
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// ---- The file attributes ----

std::string* text_slot(StgViewState* st, int32_t id) {
  // A new file attribute needs a case here, a row in kAttributes and an accessor row in kMethods;
  // without the case its access ends as a bad item.
  switch (id) {
    case attr::graph_view_path: return &st->view_file_path;
    case attr::graph_view_ref: return &st->view_file_ref;
    case attr::graph_data_path: return &st->data_file_path;
    case attr::graph_data_ref: return &st->data_file_ref;
    case attr::graph_tagset: return &st->graph_tagset;
    default: return nullptr;
  }
}

// Serves both reading and writing, told apart by the selector. It may run before setup, so it
// creates the state when there is none.
Status view_attribute_access(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  AttributeItem& it = items[0];
  StgViewState* st = stgview_state(self);
  std::string* slot = st ? text_slot(st, it.id) : nullptr;
  if (!slot) return st ? st::bad_item : st::out_of_memory;
  // A value that is not text empties the name, which takes the view out of the file form that name
  // stood for.
  if (selector == sel::set_attrs) slot->assign(it.type == ty::text ? it.text_view() : std::string_view());
  else it = item_text(it.id, *slot);
  it.status = 0;
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::graph_view_path, -1, attraccess::read_write, ty::text, 0, 0, 0},
    {attr::graph_view_ref, -1, attraccess::read_write, ty::text, 0, 0, 0},
    {attr::graph_data_path, -1, attraccess::read_write, ty::text, 0, 0, 0},
    {attr::graph_data_ref, -1, attraccess::read_write, ty::text, 0, 0, 0},
    {attr::graph_tagset, -1, attraccess::read_write, ty::text, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::delete_, view_delete, Bind::instance},
    {sel::setup, view_setup, Bind::instance},
    {sel::process_data, view_process_data, Bind::instance},
    {sel::process_all_plots, view_all_plots, Bind::instance},
    {sel::process_datatags, view_datatags, Bind::instance},
    {sel::create_object_block, view_object_block, Bind::instance},
    {sel::process_scheme, view_scheme, Bind::instance},
    {attr::graph_view_path, view_attribute_access, Bind::accessor},
    {attr::graph_view_ref, view_attribute_access, Bind::accessor},
    {attr::graph_data_path, view_attribute_access, Bind::accessor},
    {attr::graph_data_ref, view_attribute_access, Bind::accessor},
    {attr::graph_tagset, view_attribute_access, Bind::accessor},
};
}  // namespace

// Looks the data up by this class and not by the object's own, so it also serves instances of
// subclasses. The class must have been set up first.
StgGraphViewData* stgview_data(Object* self) {
  YOL_ASSERT(self && g_class);
  return data_of<StgGraphViewData>(self, g_class);
}

// Created on first use and owned by the view's data until view_delete. The result is null when
// memory runs out, so callers have to check it.
StgViewState* stgview_state(Object* self) {
  StgGraphViewData* d = stgview_data(self);
  if (!d->state) d->state = new (std::nothrow) StgViewState;
  return d->state;
}

Status stgview_make_temp(Object* view, std::string_view prefix, std::string* path, std::string* fileref) {
  StgViewState* st = stgview_state(view);
  if (!st) return st::out_of_memory;
  const Status s = stgview_temp_name(prefix, path, fileref);
  if (failed(s)) return s;
  // Recorded only once both names exist; view_delete removes the files listed here.
  st->temp_files.push_back(*path);
  st->temp_refs.push_back(*fileref);
  return 0;
}

Status stgview_event(StgViewState* st, std::span<AttributeItem> items) {
  // The call is bound on first use and again when the graph document is another one, as can happen
  // after reopen_on_view_file.
  if (!st->event_out.bound_to(st->graph_document)) st->event_out.bind(st->graph_document, sel::event_out);
  return st->event_out(items);
}

// Sends the collected attributes with the event and empties the collection even if the event
// failed, so they cannot turn up on a later element. The event's failure is returned before that
// of the emptying.
Status stgview_attributed(StgViewState* st, std::string_view name, bool complete) {
  std::vector<AttributeItem> more = {item_obj(attr::event_dynamic_values, st->event_attrs)};
  if (complete) more.push_back(item_i32(attr::empty, 1));
  Status s = event(st, name, std::move(more));
  const Status emptied = send(st->event_attrs, sel::remove_all);
  return failed(s) ? s : emptied;
}

Status stgview_finish(StgViewState* st, std::string_view name) { return event(st, name, {item_i32(attr::finish, 1)}); }

// Nothing is written yet: the pair waits in the collection for the next event that carries it.
Status stgview_attribute(StgViewState* st, std::string_view name, std::string_view value) {
  if (!st->add_pair.bound_to(st->event_attrs)) st->add_pair.bind(st->event_attrs, sel::add);
  AttributeItem pair[2] = {item_text(attr::positional, name), item_text(attr::positional, value)};
  return st->add_pair(pair);
}

// The document leaves its result in an attribute of its own, which is read back and copied over
// the text. If that item is not a text, the input stays unchanged and the call still succeeds.
// Each call cleans again, which the embedded form relies on.
Status stgview_clean(StgViewState* st, std::string* text) {
  if (text->empty()) return 0;
  Status s = send(st->graph_document, sel::clean_string, item_text(attr::positional, *text), item_i32(attr::clear_first, 1));
  if (failed(s)) return s;
  AttributeItem clean = item_of(attr::clean_text, ty::text);
  s = send(st->graph_document, sel::get_attrs, clean);
  if (failed(s)) return s;
  if (clean.status == 0 && clean.type == ty::text) *text = std::string(clean.text_view());
  return 0;
}

Status mrkstgv(ClassRequest* request) {
  const Status s = setup_class(request,
                               {"GENDOC", "STGGRAPHVIEW", "YOL.VIEW", kModules, kAttributes,
                                static_cast<int32_t>(sizeof(StgGraphViewData)), 3},
                               kMethods);
  // Kept only after a successful setup; stgview_data asserts on it.
  if (!failed(s)) g_class = request->result;
  return s;
}
