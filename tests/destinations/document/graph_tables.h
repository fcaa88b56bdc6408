// Tables in the session's graph document, as the graph road stores them:
// the document found from the session block, an output made by no manager,
// a table stored below the document's root through a table helper, and a
// data object of slot columns. Free of the test framework, so the
// benchmarks set up their tables with the same steps as the tests.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_tables.h"
#include "yol/include/yol_services.h"

namespace testing_support::graphs {

// The table template the graph document stores a graph's tables with.
inline constexpr char kGraphTableTemplate[] = "Base.Document.Table";

inline AttributeItem path_record(void* path) {
  AttributeItem it = item_of(attr::positional, ty::v64);
  it.v.ptr = path;
  return it;
}

// Whether the session's graph document is open (its option on and its
// destination there), as the session block tells.
inline bool graph_document_open(const SessionControlBlock* session) {
  return session && (session->options & sessopt::static_graph) && session->static_graph &&
         session->static_graph->destination;
}

// The session's graph document (2620 of its document destination), null
// while it is closed.
inline Object* graph_document(SessionControlBlock* session) {
  if (!session || !session->static_graph || !session->static_graph->destination) return nullptr;
  AttributeItem manager = item_obj_out(attr::document_manager);
  if (failed(send(session->static_graph->destination, sel::get_attrs, manager))) return nullptr;
  return manager.type == ty::object ? manager.v.obj : nullptr;
}

// An output object made by no manager, in `pool`, bound to `data`, named
// `name`, with "Base.Document.Table" as its template and the scalars given
// (each a name item 311 and a value item 312).
inline Object* table_output(Pool* pool, Object* strings, Object* data, std::string_view name,
                            std::vector<AttributeItem> scalars = {}) {
  ClassRecord* cls = nullptr;
  if (failed(host_find_class("yol", "output", &cls))) return nullptr;
  auto handle = [strings](int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = yolv::yolstxt(strings, text.data(), size32(text.size()));
    return it;
  };
  std::vector<AttributeItem> described = {item_obj(0, nullptr), item_obj(attr::data_object, data),
                                          handle(attr::name, name), handle(attr::template_name, kGraphTableTemplate)};
  described.insert(described.end(), scalars.begin(), scalars.end());
  AttributeItem make[] = {item_obj_out(attr::result_object), item_ptr(attr::pool, pool),
                          item_obj(attr::string_manager, strings), item_obj(attr::attribute_set_object, nullptr),
                          item_list(attr::continuation, described.data(), static_cast<uint16_t>(described.size()))};
  if (failed(call_fixed(cls->class_object, cls, sel::new_, 5, make))) return nullptr;
  return make[0].type == ty::object ? make[0].v.obj : nullptr;
}

// Stores the rows of `data` (put by `put_rows`) as a table of the graph
// document `dm` at `levels` below its root, as the graph road stores its
// tables: an entry made and left open, the output stored on it with a table
// helper writing the rows below it, the path closed. `stored` gets the path
// text the table is read back by.
template <class PutRows>
Status store_table(Object* dm, Object* strings, Pool* pool, std::string_view levels, Object* data,
                   std::vector<AttributeItem> scalars, PutRows put_rows, std::string* stored) {
  AttributeItem parse[] = {path_record(nullptr), item_text(0, levels)};
  Status s = send(dm, sel::find_document_path, std::span<AttributeItem>(parse));
  if (failed(s)) return s;
  auto* path = static_cast<OutputPathNode*>(parse[0].v.ptr);
  AttributeItem dir[] = {path_record(path),        item_i32(0, 2),     item_i32(0, 4097),
                         item_obj(0, nullptr),     item_flag(attr::make_dir_flag, 0)};
  if (s = send(dm, sel::make_dir, std::span<AttributeItem>(dir)); failed(s)) return s;
  if (path->current_dir_number > 0) path->sequence = path->current_dir_number;
  *stored = "\\" + std::string(levels);
  if (path->sequence > 0) *stored += "#" + std::to_string(path->sequence);
  Object* output = table_output(pool, strings, data, std::string(output_path_name(path), size_t(path->name_length)),
                                std::move(scalars));
  OutputInterface out{};
  Object* writer = nullptr;
  AttributeItem transfer = item_of(attr::transfer, ty::pointer);
  s = output ? send(output, sel::add_output, item_ptr(0, &out)) : st::bad_item;
  if (!failed(s)) s = host_new_inst("Yol", "Table_helper", &writer, nullptr);
  if (!failed(s))
    s = send(writer, sel::begin_process_data, item_obj(0, data), item_obj(0, strings), item_stream(0, path->results_dir),
             item_obj(0, dm));
  if (!failed(s)) s = send(dm, sel::make_output, path_record(path), item_ptr(0, &out));
  if (!failed(s))
    s = send(data, sel::init_transfer, transfer, item_obj(attr::reader, writer), item_i32(attr::callback, sel::process_data));
  if (!failed(s)) s = put_rows();
  if (!failed(s)) s = send(data, sel::term);
  if (transfer.v.ptr) send(data, sel::term_transfer, item_ptr(0, transfer.v.ptr));
  if (!failed(s)) s = send(writer, sel::end_process_data);
  if (!failed(s)) s = send(output, sel::end_output, item_ptr(0, &out));
  if (writer) host_delete(writer);
  if (output) host_delete(output, 1, std::array{item_ptr(attr::keep_pool, pool)}.data());
  const Status closed = send(dm, sel::release_path, path_record(path));
  AttributeItem shortened = path_record(path);
  Status removed = send(dm, sel::remove_path, shortened);
  if (!failed(removed) && shortened.v.ptr) removed = send(dm, sel::free_path, shortened);
  if (failed(s)) return s;
  return failed(closed) ? closed : removed;
}

// A YOL.DATA in `pool` of the columns named, each read from its 16-byte slot
// of `slots`: numeric, unless its name starts with "t" (a text of 16) or "L"
// (a string handle).
inline Object* slot_table(Pool* pool, Object* strings, const std::vector<std::string>& columns,
                          std::vector<uint8_t>* slots) {
  slots->assign(columns.size() * 16 + 8, 0);
  Object* data = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, pool);
  if (failed(host_new_inst("yol", "data", &data, &placement))) return nullptr;
  for (size_t k = 0; k < columns.size(); ++k) {
    const bool text = columns[k][0] == 't', label = columns[k][0] == 'L';
    AttributeItem n = item_of(attr::name, ty::handle);
    n.v.ptr = yolv::yolstxt(strings, columns[k].data(), size32(columns[k].size()));
    if (failed(send(data, sel::new_col, n,
                    item_i32(attr::value_type, text ? coltype::text : label ? coltype::handle : coltype::number),
                    item_i32(attr::length, text ? 16 : 8), item_ptr(attr::source, slots->data() + k * 16)))) {
      host_delete(data);
      return nullptr;
    }
  }
  return data;
}


// A table of the slot columns named (see slot_table) stored at `levels` of
// the graph document `dm`: `fill(slots)` writes the next row's cells and
// answers false when there is none. `data_scalars` go on its data object,
// `entry_scalars` on its output. Answers the stored path text ("" when it
// could not be stored).
template <class Fill>
std::string store_slot_table(Object* dm, Object* strings, Pool* pool, std::string_view levels,
                             const std::vector<std::string>& columns, Fill fill,
                             std::vector<AttributeItem> entry_scalars = {},
                             std::vector<std::pair<AttributeItem, AttributeItem>> data_scalars = {}) {
  std::vector<uint8_t> slots;
  Object* data = slot_table(pool, strings, columns, &slots);
  if (!data) return "";
  Status s = 0;
  for (auto& [key, value] : data_scalars)
    if (!failed(s)) s = send(data, sel::scalar_set, key, value);
  if (!failed(s)) s = send(data, sel::odo_init);
  std::string path;
  ObjectRef alive{};  // a data object ends itself once its reader took it
  obj_ref_link(&alive, data);
  if (!failed(s))
    s = store_table(dm, strings, pool, levels, data, std::move(entry_scalars), [&] {
      while (fill(slots.data()))
        if (Status p = send(data, sel::put); failed(p)) return p;
      return Status{0};
    }, &path);
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete(left);
  }
  return failed(s) ? "" : path;
}

// The stored table at `path` restored: its output entry and its path record
// (release both with release_stored). Fails when it is not stored.
inline Status locate_stored(Object* dm, Object* strings, Pool* pool, std::string_view path, Object** entry,
                            void** dir) {
  AttributeItem restore[] = {path_record(nullptr), item_obj_out(0), item_text(attr::stored_table_path, path),
                             item_ptr(attr::template_pool, pool), item_obj(attr::string_manager, strings)};
  const Status s = send(dm, sel::locate_document, std::span<AttributeItem>(restore));
  *entry = failed(s) || restore[1].type != ty::object ? nullptr : restore[1].v.obj;
  *dir = restore[0].v.ptr;
  return failed(s) ? s : *entry ? Status{0} : st::bad_item;
}
inline void release_stored(Object* dm, Pool* pool, Object* entry, void* dir) {
  if (entry) host_delete(entry, 1, std::array{item_ptr(attr::keep_pool, pool)}.data());
  if (dir) send(dm, sel::release_path, path_record(dir));
}

// Reads the rows of a restored stored table through a table helper into the
// slot columns named (as slot_table names them): `row(first column)` for
// each, at most `limit` rows; a failing read's status.
template <class Row>
Status each_stored_row(Object* entry, Object* strings, Pool* pool, const std::vector<std::string>& columns, Row row,
                       int64_t limit) {
  AttributeItem where = item_of(attr::item_store, ty::pointer);
  Status s = send(entry, sel::get_attrs, where);
  std::vector<uint8_t> slots;
  Object* reader = failed(s) ? nullptr : slot_table(pool, strings, columns, &slots);
  Object* helper = nullptr;
  s = failed(s) ? s : reader ? send(reader, sel::odo_init) : st::bad_item;
  if (!failed(s)) s = host_new_inst("YOL", "Table_helper", &helper, nullptr);
  if (!failed(s)) s = send(helper, sel::attach, item_obj(0, reader), item_obj(0, strings), item_stream(0, stream_of(where)));
  AttributeItem first = item_of(attr::first_column, ty::v64);
  if (!failed(s)) s = send(reader, sel::get_attrs, first);
  for (int64_t n = 0; !failed(s) && n < limit; ++n) {
    AttributeItem at_end = item_of(attr::at_end, ty::i32);
    if (failed(s = wobmth(helper, nullptr, sel::next, 1, &at_end)) || at_end.v.i32 != 0) break;
    row(static_cast<const ColumnRecord*>(first.v.ptr));
  }
  if (helper) host_delete(helper);
  if (reader) host_delete(reader);
  return s;
}

}  // namespace testing_support::graphs
