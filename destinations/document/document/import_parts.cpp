// The storing half of import: the entry made in the document, the data
// object (a table of the data set's observations, or the segment's
// description), the output object stored once with it, and the rows written
// by a table helper beside it.
#include "destinations/document/document/import_parts.h"

#include <cstring>
#include <vector>

#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/document/storage_support.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace {
constexpr int32_t kTableEntry = 0x1001;
constexpr int32_t kSegmentEntry = 0x100001;
constexpr char kTableName[] = "Table";
constexpr char kTableTemplate[] = "Base.Document.Table";
constexpr char kSegmentView[] = "GRSEG_VIEW";
constexpr char kSegmentData[] = "GRSEG";

// A text's handle; a text the string manager cannot take (no memory) marks
// the import failed, so that no object is made with a name missing.
StringHandle handle(ImportWork& w, std::string_view text) {
  StringHandle h = yolv::yolstxt(w.d->string_manager, text.data(), size32(text.size()));
  if (!h) w.no_handle = true;
  return h;
}
Status handles_made(const ImportWork& w, Status s) { return !failed(s) && w.no_handle ? docst::no_memory : s; }
AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// The entry's path with its copy number in place of any given.
std::string numbered(const std::string& path, int32_t number) {
  const size_t level = path.rfind('\\');
  const size_t mark = path.rfind('#');
  const std::string base = mark != std::string::npos && (level == std::string::npos || mark > level)
                               ? path.substr(0, mark)
                               : path;
  return base + "#" + std::to_string(number);
}

// The entry made as an output entry of the kind; an entry the path names is
// replaced (deleted first: the import was checked before, so only the store
// can fail now).
Status make_entry(ImportWork& w, const ImportTarget& t, int32_t app_data, std::string* entry) {
  Status s = 0;
  if (t.replace) s = send(w.document, sel::delete_storage, item_text(attr::positional, t.path));
  if (failed(s)) return s;
  std::vector<AttributeItem> make = {item_text(attr::positional, t.path), item_i32(attr::positional, doctype::object),
                                     item_i32(attr::positional, app_data), item_obj(attr::positional, nullptr),
                                     item_i32(attr::number, 0)};
  if (!w.src.label.empty()) make.push_back(item_text(attr::label, w.src.label));
  if (w.r.before) make.push_back(*w.r.before);
  if (w.r.after) make.push_back(*w.r.after);
  s = send(w.document, sel::make_dir, std::span<AttributeItem>(make));
  if (!failed(s)) *entry = numbered(t.path, item_int(make[4]));
  return s;
}

// A table of the data set: Obs counting the rows, then its variables, each
// headed by its label (or its name) and bound to the column of its kind.
Status table_data(ImportWork& w, Object** data) {
  const AttributeItem placement = item_ptr(attr::pool, w.pool);
  // Set behind the separator, so that the table makes its texts in the
  // document's string manager and never falls back on the task's (made on
  // first use, whose failure the table would not report).
  const AttributeItem made[] = {item_i32(attr::separator, 0), item_obj(attr::string_manager, w.d->string_manager)};
  Status s = host_new_inst("yol", "data", data, &placement, 2, made);
  if (failed(s)) return s;
  const StringHandle obs = handle(w, "Obs");
  s = send(*data, sel::new_col, handle_item(attr::name, obs), handle_item(attr::label, obs),
           item_i32(attr::value_type, coltype::i32), item_i32(attr::counter, 1));
  if (!failed(s)) s = send(*data, sel::data_source, item_i64(attr::open_dataset, static_cast<int64_t>(w.src.dataset)));
  if (!failed(s)) s = handles_made(w, send(*data, sel::set_attrs, handle_item(attr::name, handle(w, kTableName))));
  AttributeItem columns = item_of(attr::column_count, ty::i32);
  if (!failed(s)) s = send(*data, sel::get_attrs, columns);
  for (int32_t n = 2; !failed(s) && n <= item_int(columns); ++n) {
    AttributeItem info[4] = {item_i32(attr::column_number, n), item_of(attr::name, ty::handle),
                             item_of(attr::label, ty::handle), item_of(attr::value_type, ty::i32)};
    s = send(*data, sel::col_info, std::span<AttributeItem>(info));
    if (failed(s)) break;
    const bool labelled = w.r.headers_from_labels && info[2].v.ptr;
    const int32_t type = item_int(info[3]);
    const bool text = type == coltype::counted || type == coltype::text || type == coltype::zero_text;
    s = send(*data, sel::set_col, item_i32(attr::column_number, n),
             handle_item(attr::label, static_cast<StringHandle>(labelled ? info[2].v.ptr : info[1].v.ptr)),
             handle_item(attr::template_name, handle(w, text ? "_charvar_" : "_numvar_")));
    s = handles_made(w, s);
  }
  return s;
}

// The segment's description: a data object of four named scalars.
Status segment_data(ImportWork& w, Object** data) {
  const AttributeItem placement = item_ptr(attr::pool, w.pool);
  const AttributeItem made[] = {item_i32(attr::separator, 0), handle_item(attr::name, handle(w, kSegmentData)),
                                item_obj(attr::string_manager, w.d->string_manager)};
  Status s = host_new_inst("yol", "dsuper", data, &placement, 3, made);
  const std::pair<const char*, const std::string*> texts[] = {
      {"libname", &w.r.library}, {"memname", &w.r.member}, {"entry", &w.r.segment}};
  for (const auto& [key, value] : texts)
    if (!failed(s))
      s = send(*data, sel::scalar_set, handle_item(attr::scalar_name, handle(w, key)),
               item_text(attr::scalar_value, *value));
  if (!failed(s))
    s = send(*data, sel::scalar_set, handle_item(attr::scalar_name, handle(w, "border")),
             item_i32(attr::scalar_value, 0));
  return handles_made(w, s);
}

// The output object of the entry, and its interface record filled.
Status output_object(ImportWork& w, Object* data, bool table, Object** output, OutputInterface* block) {
  const AttributeItem placement = item_ptr(attr::pool, w.pool);
  std::vector<AttributeItem> more = {item_obj(attr::positional, nullptr), item_obj(attr::positional, data),
                                     handle_item(attr::name, handle(w, table ? kTableName : w.src.name))};
  if (!w.src.label.empty()) more.push_back(handle_item(attr::label, handle(w, w.src.label)));
  more.push_back(table ? handle_item(attr::template_name, handle(w, kTableTemplate))
                       : handle_item(attr::view_name, handle(w, kSegmentView)));
  const AttributeItem with[] = {item_obj(attr::string_manager, w.d->string_manager),
                                item_list(attr::continuation, more.data(), static_cast<uint16_t>(more.size()))};
  Status s = handles_made(w, 0);
  if (!failed(s)) s = host_new_inst("yol", "output", output, &placement, 2, with);
  if (failed(s)) return s;
  *block = OutputInterface{};
  block->scope_count = -1;
  return send(*output, sel::end_output, item_ptr(attr::positional, block));
}

Status store_output(ImportWork& w, const std::string& entry, OutputInterface* block) {
  return send(w.document, sel::make_output, item_text(attr::positional, entry), item_ptr(attr::positional, block),
              item_i32(attr::take_lock, 0));
}

// The data set's rows delivered to a table helper writing them beside the
// stored output (the data object ends itself once its reader let go).
Status store_rows(ImportWork& w, const std::string& entry, Object* data, int32_t* number) {
  DocRowStore rows{};
  Status s = doc_rows_open(&rows, w.document, entry);
  if (!failed(s) && number) *number = rows.path->current_dir_number;
  if (!failed(s)) s = doc_rows_start(&rows, data, w.d->string_manager, w.pool);
  AttributeItem reg[3] = {item_of(attr::transfer, ty::pointer), item_obj(attr::positional, rows.helper),
                          item_i32(attr::positional, sel::process_data)};
  if (!failed(s)) s = send(data, sel::init_transfer, reg);
  if (!failed(s)) {
    s = send(data, sel::start_source);
    const Status t = send(data, sel::term_transfer, item_ptr(attr::positional, reg[0].v.ptr));
    if (!failed(s)) s = t;
  }
  const Status ended = doc_rows_end(&rows);
  return failed(s) ? s : ended;
}

Status store_segment(ImportWork& w, const std::string& entry, Object* data) {
  DocRowStore rows{};
  Status s = doc_rows_open(&rows, w.document, entry);
  if (!failed(s)) s = doc_store_type(rows.pooled, data, w.d->string_manager);
  const Status ended = doc_rows_end(&rows);
  return failed(s) ? s : ended;
}

// A new entry filled with the table or the segment.
Status fill_entry(ImportWork& w, const std::string& entry, Object* data, bool table) {
  Object* output = nullptr;
  OutputInterface block{};
  Status s = output_object(w, data, table, &output, &block);
  if (!failed(s)) s = store_output(w, entry, &block);
  if (!failed(s)) s = table ? store_rows(w, entry, data, nullptr) : store_segment(w, entry, data);
  if (output) host_delete(output);
  return s;
}

// The caller's output is stored as the table: its name, label and template,
// and the table's data object, while it is stored; then the rows. The output
// gets its own back: the other destinations go on with it as it was.
Status fill_caller(ImportWork& w, const std::string& entry, Object* data, int32_t* number) {
  OutputInterface* block = w.r.caller;
  AttributeItem label = item_of(attr::label, ty::handle);
  AttributeItem was[3] = {item_of(attr::name, ty::handle), item_of(attr::label, ty::handle),
                          item_of(attr::stored_template_name, ty::handle)};
  Status s = send(data, sel::get_attrs, label);
  if (!failed(s)) s = send(block->output, sel::get_attrs, std::span<AttributeItem>(was));
  const StringHandle table = handle(w, kTableName), templ = handle(w, kTableTemplate);
  s = handles_made(w, s);
  if (!failed(s))
    s = send(block->output, sel::set_attrs, handle_item(attr::name, table), label,
             handle_item(attr::stored_template_name, templ));
  if (failed(s)) return s;
  Object* had = block->data;
  block->data = data;
  s = store_output(w, entry, block);
  block->data = had;
  const Status back = send(block->output, sel::set_attrs, std::span<AttributeItem>(was));
  if (!failed(s)) s = back;
  return failed(s) ? s : store_rows(w, entry, data, number);
}
}  // namespace

Status import_into(ImportWork& w, const Items& in, const ImportTarget& target) {
  const bool table = w.r.segment.empty();
  Object* data = nullptr;
  Status s = table ? table_data(w, &data) : segment_data(w, &data);
  ObjectRef kept{};
  if (data) obj_ref_link(&kept, data);
  std::string entry;
  int32_t number = 0;
  if (!failed(s) && w.r.caller) {
    const AttributeItem* given = in.at(0);
    OutputPathNode* path = nullptr;
    bool made = false;
    s = path_from_item(w.d, given, &path, &made);
    if (!failed(s)) entry = path_text(path);
    if (made) free_path(w.d, path);
    if (!failed(s)) s = fill_caller(w, entry, data, &number);
  } else if (!failed(s)) {
    s = make_entry(w, target, table ? kTableEntry : kSegmentEntry, &entry);
    if (!failed(s)) {
      number = std::stoi(entry.substr(entry.rfind('#') + 1));
      s = fill_entry(w, entry, data, table);
      // An entry left half filled goes again: what was there before stays gone
      // only when the new entry is whole.
      if (failed(s)) send(w.document, sel::delete_storage, item_text(attr::positional, entry));
    }
  }
  if (Object* left = kept.object) {
    obj_ref_unlink(&kept);
    host_delete(left);
  }
  if (!failed(s))
    if (AttributeItem* out = in.find(attr::number)) answer_i32(*out, number);
  return s;
}
