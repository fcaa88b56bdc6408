// restore_output and restore_note: a stored output object or note rebuilt
// for a caller from the pooled directory its entry points to. restore_output
// leaves the entry's path open for the caller (item 0), restore_note closes
// it; the caller keeps the object.
#include <string>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/restore_internal.h"
#include "destinations/document/document/restore_methods.h"
#include "host/classes/delete_keeping_pool.h"
#include "host/core/pools.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/output_interface.h"
#include "yol/include/session_trace.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kDef[] = "_def_";
constexpr char kType[] = "_type_";
constexpr char kData[] = "_data_";
constexpr int32_t kNoteCapacity = 10;

// A member of the pooled directory read whole, with a cursor over it.
Status read_member(IsHandle dir, const char* name, int32_t length, IsHandle* m, TaggedCursor* cursor) {
  OpenRecord record{};
  Status s = xysopen(dir, m, name, length, nullptr, is_kind::member, is_access::read | is_access::whole, &record);
  if (!failed(s)) *cursor = TaggedCursor(record.buffer, record.length);
  return s;
}

// The directory's string table; a directory that keeps no strings has none.
Status strings_of(Object* strings, IsHandle dir, StringTable** table) {
  return open_stored_strings(strings, dir, table);
}

std::string text_of(Object* strings, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text) return {};
  return std::string(text, size_t(length));
}

std::string_view node_name(const OutputPathNode* node) {
  return {output_path_name(node), size_t(node->name_length)};
}

// The titles (377) or footnotes (378) of title set `number` added as notes;
// an empty slot becomes a one-blank note.
Status add_notes(PathOpen& p, Object* output, int32_t number, Pool* pool, int16_t note_id) {
  if (number <= 0) return 0;
  AttributeItem room[kNoteCapacity] = {};
  AttributeItem list = item_list(attr::positional, room, kNoteCapacity);
  Status s = restore_titles(p, number, pool, &list);
  for (int32_t i = 0; i < list.v.counted.len && !failed(s); ++i) {
    AttributeItem note = room[i].v.obj ? item_obj(note_id, room[i].v.obj) : item_text(note_id, " ");
    s = send(output, sel::add_note, note);
  }
  return s;
}

AttributeItem handle_of(Object* strings, int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = text.empty() ? nullptr : yolv::yolstxt(strings, text.data(), int32_t(text.size()));
  return it;
}

Status restore_def(PathOpen& p, IsHandle dir, const doc_entry_ext& h, std::string_view name, std::string_view label,
                   StringTable* table, Pool* pool, Object** out) {
  IsHandle def = 0;
  TaggedCursor c;
  Status s = read_member(dir, kDef, sizeof kDef - 1, &def, &c);
  if (!failed(s)) s = yolv::yolrsob(&c, pool, out, nullptr, p.document, nullptr);  // the header: the object made
  if (!failed(s) && !*out) s = docst::damaged;
  if (!failed(s)) {
    // The output keeps its name and label as string handles of the table's
    // string manager (the document's).
    AttributeItem items[] = {item_ptr(attr::positional, &c),         item_ptr(attr::positional, table),
                             item_stream(attr::positional, p.store), item_obj(attr::positional, p.document),
                             item_i32(attr::positional, h.keys[objkey::meta]),
                             item_i32(attr::positional, h.keys[objkey::tmpl]),
                             handle_of(p.data->string_manager, attr::name, name),
                             handle_of(p.data->string_manager, attr::label, label)};
    s = send(*out, sel::restore_yourself, std::span<AttributeItem>(items, label.empty() ? 7 : 8));
  }
  if (def) xysclos(def, 0);
  return s;
}

}  // namespace

Status restore_note_helper(PathOpen& p, IsHandle dir, std::string_view name, std::string_view label, Pool* pool,
                           Object** out, int32_t* flag) {
  StringTable* table = nullptr;
  Status s = strings_of(p.data->string_manager, dir, &table);
  IsHandle m = 0;
  TaggedCursor c;
  if (!failed(s)) s = read_member(dir, kType, sizeof kType - 1, &m, &c);
  if (!failed(s)) s = yolv::yolrsob(&c, pool, out, table, p.document, nullptr);
  uint8_t kind = 0;
  if (!failed(s) && (!*out || c.read_byte(&kind) != 0)) s = docst::damaged;
  if (flag) *flag = kind;
  const std::string n(name), l(label);
  if (!failed(s) && !n.empty()) s = send(*out, sel::set_attrs, item_text(attr::name, n));
  if (!failed(s) && !l.empty()) s = send(*out, sel::set_attrs, item_text(attr::label, l));
  if (m) xysclos(m, 0);
  close_string_table(p.data->string_manager, table);
  if (failed(s) && *out) {
    host_delete(*out);
    *out = nullptr;
  }
  return failed(s) ? docst::damaged : s;
}

namespace {
// The entry at the path's end, checked for the kind asked (app_data bit),
// and its pooled directory opened for reading.
Status open_pooled(PathOpen& p, int32_t app_bit, Status wrong, doc_entry_ext* entry, IsHandle* dir) {
  decode_doc_entry_ext(p.path->entry_header, entry);
  if (!(entry->app_data & app_bit) || entry->keys[objkey::meta] <= 0) return wrong;
  const std::string path(docpool::objs);
  int32_t n = entry->keys[objkey::meta];
  Status s = xysopen(p.store, dir, path.c_str(), int32_t(path.size()), &n, is_kind::directory, is_access::read,
                     nullptr);
  return failed(s) ? docst::damaged : s;
}

// Swaps the document's string manager for the caller's (284) while a
// restore runs.
class StringsFor {
 public:
  StringsFor(DocumentData* d, Object* strings) : d_(d), own_(d->string_manager) {
    if (strings) d->string_manager = strings;
  }
  ~StringsFor() { d_->string_manager = own_; }
  StringsFor(const StringsFor&) = delete;
  StringsFor& operator=(const StringsFor&) = delete;

 private:
  DocumentData* d_;
  Object* own_;
};

Status finish(PathOpen& p, Status s) {
  if (failed(s)) path_failure(p.data, p.path, s);
  close_path(p, false);
  return s;
}

// The item an output's stored table lies under: its entry, for a table
// written below the entry it was made for (the graph road's), else the
// pooled directory the views store the rows into beside the object.
IsHandle table_home(const OutputPathNode* entry, IsHandle pooled) {
  StoreInfo info{};
  const IsHandle own = entry->results_dir;
  return own && !failed(xysinfo(own, &info, kData, sizeof kData - 1, 0, is_info::kind)) ? own : pooled;
}

// The restored output and its data object answer that item (2414): the
// output for its readers, the data object for its own replay of the rows.
// An object of a class that keeps no such item is left as it is.
Status give_table_home(Object* output, IsHandle home) {
  auto kept = [](Status s) { return status_is(s, st::attr_not_set) ? Status{0} : s; };
  Status s = kept(send(output, sel::set_attrs, item_stream(attr::item_store, home)));
  AttributeItem data = item_of(attr::data_object, ty::object);
  if (!failed(s) && !failed(send(output, sel::get_attrs, data)) && data.type == ty::object && data.v.obj)
    s = kept(send(data.v.obj, sel::set_attrs, item_stream(attr::item_store, home)));
  return s;
}

// The path of item 0, or of the text of `override_id` when given.
Status open_entry(PathOpen& p, const Items& in, int16_t override_id) {
  AttributeItem* item = override_id ? in.find(override_id) : nullptr;
  return open_item_path(p, item ? item : in.at(0), pathaccess::read);
}
}  // namespace

Status restore_output_helper(PathOpen& p, IsHandle dir, const doc_entry_ext& h, std::string_view name,
                             std::string_view label, Pool* pool, Object** out) {
  *out = nullptr;
  StringTable* table = nullptr;
  Status s = strings_of(p.data->string_manager, dir, &table);
  if (!failed(s)) s = restore_def(p, dir, h, name, label, table, pool, out);
  if (!failed(s)) s = add_notes(p, *out, h.keys[objkey::titles], pool, attr::first_notes);
  if (!failed(s)) s = add_notes(p, *out, h.keys[objkey::footnotes], pool, attr::second_notes);
  close_string_table(p.data->string_manager, table);
  if (failed(s) && *out) {
    host_delete(*out);
    *out = nullptr;
  }
  return failed(s) ? docst::damaged : s;
}

Status stored_template_name(PathOpen& p, int32_t object, std::string* text) {
  text->clear();
  if (object <= 0) return 0;
  const std::string pool_path(docpool::objs);
  IsHandle dir = 0;
  int32_t n = object;
  Status s = xysopen(p.store, &dir, pool_path.c_str(), int32_t(pool_path.size()), &n, is_kind::directory,
                     is_access::read, nullptr);
  if (s > 0) s = docst::damaged;
  doc_entry_ext h{};
  if (!failed(s)) s = read_header(pool_ref(p, docpool::objs, object), &h);
  Pool* pool = failed(s) ? nullptr : wmrpc(0, 1024, 0, nullptr);
  if (!failed(s) && !pool) s = docst::no_memory;
  Object* output = nullptr;
  if (!failed(s)) s = restore_output_helper(p, dir, h, {}, {}, pool, &output);
  if (dir) xysclos(dir, 0);
  if (output) {
    OutputInterface out{};
    if (!failed(send(output, sel::export_interface, item_ptr(attr::positional, &out))) && out.template_name)
      *text = text_of(out.string_manager ? out.string_manager : p.data->string_manager, out.template_name);
    host_delete_keeping_pool(output, pool);
  }
  if (pool) xmpoold(pool);
  return s;
}

Status doc_restore_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  if (count < 2) return st::bad_item;
  DocumentData* d = document_data(self, context);
  StringsFor strings(d, in.obj(attr::string_manager));
  PathOpen p;
  p.document = self;
  p.data = d;
  Status s = open_entry(p, in, attr::stored_table_path);
  if (failed(s)) return finish(p, s);
  doc_entry_ext entry{}, h{};
  IsHandle dir = 0;
  s = open_pooled(p, 1, docst::not_output, &entry, &dir);
  if (!failed(s)) s = read_header(pool_ref(p, docpool::objs, entry.keys[objkey::meta]), &h);
  Object* output = nullptr;
  Pool* pool = static_cast<Pool*>(in.ptr(attr::template_pool));
  if (!failed(s))
    s = restore_output_helper(p, dir, h, node_name(p.path), text_of(p.data->string_manager, p.path->tag),
                              pool ? pool : p.document->pool, &output);
  // The pooled directory stays open when the rows lie there: it is a handle
  // below the store the caller takes, and closes with it at close_dir.
  const IsHandle home = failed(s) ? 0 : table_home(p.path, dir);
  if (dir && home != dir) xysclos(dir, 0);
  if (!failed(s)) s = give_table_home(output, home);
  if (failed(s)) {
    if (output) host_delete(output);
    return finish(p, s);
  }
  // The caller takes the opened path (item 0) with its store, which the
  // object reads its stored rows from, and closes it with close_dir.
  answer_obj(items[1], output);
  if (AttributeItem* slot = in.find(attr::document)) answer_obj(*slot, p.document);
  OutputPathNode* path = hand_over(p);
  items[0] = item_of(items[0].id, ty::v64);
  items[0].v.ptr = path;
  return 0;
}

Status doc_restore_note(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  if (count < 2) return st::bad_item;
  PathOpen p;
  p.document = self;
  p.data = document_data(self, context);
  StringsFor strings(p.data, in.obj(attr::string_manager));
  Status s = open_entry(p, in, 0);
  if (failed(s)) return finish(p, s);
  doc_entry_ext entry{};
  IsHandle dir = 0;
  s = open_pooled(p, 2, docst::not_note, &entry, &dir);
  Object* note = nullptr;
  Pool* pool = static_cast<Pool*>(in.ptr(attr::template_pool));
  if (!failed(s))
    s = restore_note_helper(p, dir, node_name(p.path), text_of(p.data->string_manager, p.path->tag),
                            pool ? pool : p.document->pool, &note, nullptr);
  if (dir) xysclos(dir, 0);
  if (!failed(s)) answer_obj(items[1], note);
  return finish(p, s);
}
