// Storing a table in the graph document (graph_store.h).
#include "yol/output/graph/graph_store.h"

#include <algorithm>
#include <iterator>

#include "host/classes/delete_keeping_pool.h"
#include "host/classes/methods.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/output/objects/graph_template.h"

AttributeItem graph_handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

AttributeItem graph_record_item(void* record) {
  AttributeItem it = item_of(0, ty::v64);
  it.v.ptr = record;
  return it;
}

namespace {
constexpr int32_t kDirType = 2;            // the stored table's directory entry type word
constexpr int32_t kDirApplication = 4097;  // and its application word
constexpr int32_t kStoreTermAll = 0;

// The table output describing a stored table, and the rows written by a
// table helper as the data object's reader. `put_rows` puts them.
Status write_table(const GraphTableSpec& spec, Object* data, OutputPathNode* path,
                   const std::function<Status()>& put_rows) {
  const StringHandle table =
      yolstxt(spec.strings, kGraphTableTemplate, static_cast<int32_t>(sizeof kGraphTableTemplate - 1));
  if (!table) return st::out_of_memory;
  std::vector<AttributeItem> described = {item_obj(0, nullptr), item_obj(attr::data_object, data),
                                          graph_handle_item(attr::name, spec.name),
                                          graph_handle_item(attr::label, spec.label),
                                          graph_handle_item(attr::template_name, table)};
  described.insert(described.end(), spec.described.begin(), spec.described.end());
  Object* output = nullptr;
  Status s = graph_new_output(spec.output_class, spec.pool, spec.strings, described.data(),
                              static_cast<uint16_t>(described.size()), &output);
  if (failed(s)) return s;
  Object* writer = nullptr;
  OutputInterface out{};
  s = send(output, sel::add_output, item_ptr(0, &out));
  const AttributeItem placement = item_ptr(attr::pool, spec.pool);
  if (!failed(s)) s = host_new_inst("Yol", "Table_helper", &writer, &placement);
  if (!failed(s))
    s = send(writer, sel::begin_process_data, item_obj(0, data), item_obj(0, spec.strings),
             item_stream(0, path->results_dir), item_obj(0, spec.document));
  if (!failed(s)) s = send(spec.document, sel::make_output, graph_record_item(path), item_ptr(0, &out));
  AttributeItem transfer = item_of(attr::transfer, ty::pointer);
  if (!failed(s))
    s = send(data, sel::init_transfer, transfer, item_obj(attr::reader, writer),
             item_i32(attr::callback, sel::process_data));
  if (!failed(s)) s = put_rows();
  if (!failed(s)) s = send(data, sel::term, item_i32(attr::delete_on_term, kStoreTermAll));
  if (transfer.v.ptr) send(data, sel::term_transfer, item_ptr(0, transfer.v.ptr));
  if (!failed(s)) s = send(writer, sel::end_process_data);
  if (!failed(s)) s = send(output, sel::end_output, item_ptr(0, &out));
  if (writer) host_delete(writer);
  host_delete_keeping_pool(output, spec.pool);
  return s;
}

// The levels of the graph document's directory (a path text from its root,
// a lone backslash for the root itself) as the start of a relative path: ""
// for the root, else the levels and a backslash. The manager parses the
// levels below it into a path of its own.
std::string levels_of(std::string_view directory) {
  while (!directory.empty() && directory.front() == '\\') directory.remove_prefix(1);
  while (!directory.empty() && directory.back() == '\\') directory.remove_suffix(1);
  return directory.empty() ? std::string() : std::string(directory) + "\\";
}
}  // namespace

Status graph_new_output(ClassRecord* output_class, Pool* pool, Object* strings, AttributeItem* described,
                        uint16_t count, Object** out) {
  AttributeItem make[] = {item_obj_out(attr::result_object), item_ptr(attr::pool, pool),
                          item_obj(attr::string_manager, strings), item_obj(attr::attribute_set_object, nullptr),
                          item_list(attr::continuation, described, count)};
  Status s = call_fixed(output_class->class_object, output_class, sel::new_, static_cast<int32_t>(std::size(make)),
                        make);
  *out = failed(s) ? nullptr : make[0].v.obj;
  return s;
}

// A directory under the document's own, then the table (write_table); the
// directory is closed and its path given back, also after a failure.
Status graph_store_table(const GraphTableSpec& spec, Object* data, const std::function<Status()>& put_rows,
                         std::string* stored) {
  Object* dm = spec.document;
  if (!dm || !spec.output_class) return st::bad_item;
  const std::string above = levels_of(spec.directory);
  const std::string levels = above + (spec.name ? yolgstr_copy(spec.strings, spec.name) : std::string());
  AttributeItem parse[] = {graph_record_item(nullptr), item_text(0, levels)};
  Status s = send(dm, sel::find_document_path, std::span<AttributeItem>(parse));
  if (failed(s)) return s;
  auto* path = static_cast<OutputPathNode*>(parse[0].v.ptr);
  if (!path) return st::bad_item;
  AttributeItem dir[] = {graph_record_item(path),
                         item_i32(0, kDirType),
                         item_i32(0, kDirApplication),
                         item_obj(0, nullptr),
                         item_flag(attr::make_dir_flag, 0),
                         graph_handle_item(attr::label, spec.label)};
  if (s = send(dm, sel::make_dir, std::span<AttributeItem>(dir)); failed(s)) return s;
  // The entry made is a new copy beside any of the same name: from here its
  // path names the copy the document chose, for the output stored in it and
  // for whoever reads it back.
  if (path->current_dir_number > 0) path->sequence = path->current_dir_number;
  *stored = "\\" + above + std::string(output_path_name(path), size_t(std::max(path->name_length, 0)));
  if (path->sequence > 0) *stored += "#" + std::to_string(path->sequence);
  s = write_table(spec, data, path, put_rows);
  const Status closed = send(dm, sel::release_path, graph_record_item(path));
  AttributeItem shortened = graph_record_item(path);
  Status removed = send(dm, sel::remove_path, shortened);
  // The levels above it (the document's directory) go back to the manager too.
  if (!failed(removed) && shortened.v.ptr) removed = send(dm, sel::free_path, shortened);
  if (failed(s)) return s;
  return failed(closed) ? closed : removed;
}
