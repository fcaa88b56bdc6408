// make_dir, make_output, make_note, make_titles, make_page, make_label and
// make_system_titles: each one transaction (ChangeFrame).
#include "destinations/document/document/tree_methods.h"

#include <string>
#include <vector>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_support.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/output_interface.h"
#include "yol/include/session_trace.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessageTable = 580;
constexpr int32_t kNewCopyMade = 527;
constexpr char kInfo[] = "_info_";
constexpr char kDef[] = "_def_";
constexpr char kType[] = "_type_";
constexpr int64_t kRecordVersion = 4;
constexpr int32_t kObjectEntry = 1;   // app_data bit: an output or note entry
constexpr int32_t kNoteData = 2;      // app_data of a note

void answer_number(const Items& in, int32_t number) {
  if (AttributeItem* out = in.find(attr::number)) answer_i32(*out, number);
}

doc_entry_ext new_entry_header(int32_t entry_type, int32_t app_data) {
  doc_entry_ext h{};
  h.app_data = app_data;
  h.version = dochdr::version;
  h.type_flags = entry_type;
  h.version2 = dochdr::layout_version;
  return h;
}

Object* strings_of(const ChangeFrame& f, const AttributeItem* item) {
  Object* given = item && item->type == ty::object ? item->v.obj : nullptr;
  return given ? given : f.data()->string_manager;
}

Status open_member(IsHandle dir, const char* name, int32_t length, std::string_view label, IsHandle* m) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(system_item_header(), bytes);
  OpenRecord record{};
  record.info = bytes;
  record.info_length = kDocEntryShortHeaderSize;
  record.label = label.data();
  record.label_length = size32(label.size());
  return xysopen(dir, m, name, length, nullptr, is_kind::member, is_access::write_new, &record);
}

// "_info_" of a new directory: "l" 4, the scalar set, "*cibb", ["d"], "ibb".
Status write_info(ChangeFrame& f, IsHandle dir, Object* strings) {
  const Items& in = f.in();
  StringTable* table = nullptr;
  Status s = open_string_table(strings, dir, is_access::update, &table);
  IsHandle m = 0;
  if (!failed(s)) s = open_member(dir, kInfo, sizeof kInfo - 1, {}, &m);
  if (!failed(s)) s = xyswrit(m, "l", kRecordVersion);
  if (!failed(s)) {
    Object* scalars = in.obj(attr::objects);
    Object* iterator = nullptr;
    s = scalars ? yolv::yolstsc(m, scalars, &iterator, table) : xyswrit(m, "i", 0);
    if (iterator) host_delete(iterator);
  }
  const AttributeItem* text = in.find(attr::event_option_name);
  const std::string description = text ? item_text_of(strings, *text) : std::string();
  const bool dated = in.has(attr::level_number);
  if (!failed(s))
    s = xyswrit(m, "*cibb", int32_t(description.size()), description.data(), in.i32(attr::max_length),
                in.flag(attr::group_end) ? 1 : 0, dated ? 1 : 0);
  if (!failed(s) && dated) s = xyswrit(m, "d", in.dbl(attr::level_number));
  const AttributeItem* level = in.find(attr::level_kind);
  if (!level) level = in.find(attr::wide_level);
  if (!failed(s))
    s = xyswrit(m, "ibb", level ? int32_t(level->id) : 0, level ? item_int(*level) : 0, in.flag(attr::hidden) ? 1 : 0);
  if (m) {
    Status c = xysclos(m, 0);
    if (!failed(s)) s = c;
  }
  Status t = close_string_table(strings, table);
  return failed(s) ? s : t;
}

// The label of the entry made (296): a text or a string handle.
std::string label_of(ChangeFrame& f) {
  const AttributeItem* given = f.in().find(attr::label);
  return given ? item_text_of(strings_of(f, f.in().at(3)), *given) : std::string();
}

OpenRecord create_record(const uint8_t* header, std::string_view label) {
  OpenRecord r{};
  r.info = header;
  r.info_length = kDocEntryHeaderSize;
  r.label = label.data();
  r.label_length = size32(label.size());
  return r;
}

Status make_directory(ChangeFrame& f, const doc_entry_ext& header) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(header, bytes);
  const std::string label = label_of(f);
  const OpenRecord record = create_record(bytes, label);
  // A directory is always a new copy: a copy number given is dropped.
  OutputPathNode* last = nullptr;
  Status s = f.path(&last);
  if (failed(s)) return s;
  const bool renumbered = last->sequence > 0;
  if (last->name_length == 0) return path_failure(f.data(), last, docst::exists);
  if (renumbered) last->sequence = 0;
  // Copy number -1 asks for a new copy beside any directory of that name, as
  // a procedure run a second time into one document does.
  if (const AttributeItem* asked = f.in().find(attr::number); asked && item_int(*asked) < 0) f.open().new_copy = true;
  s = f.begin(pathaccess::create, &record);
  if (failed(s)) return s;
  s = insert_entry(f.open(), f.last(), f.in());
  if (!failed(s)) s = write_info(f, f.last()->results_dir, strings_of(f, f.in().at(3)));
  if (failed(s)) return path_failure(f.open().data, f.last(), s);
  if (renumbered) xpmlog(kMessageTable, kNewCopyMade, {path_text(f.last())});
  answer_number(f.in(), f.last()->current_dir_number);
  return 0;
}

// The pooled directory of a new output or note: its page list and the
// current system-title records, each counted.
Status new_pooled_object(ChangeFrame& f, int32_t* number) {
  PathOpen& p = f.open();
  DocumentState& state = f.state();
  int32_t pages = 0;
  Status s = persist_pages(p, state, &pages);
  if (failed(s)) return s;
  doc_entry_ext h = system_item_header();
  h.keys[objkey::pages_before] = pages;
  h.keys[objkey::system_titles] = state.system_numbers[kTitleLines];
  h.keys[objkey::system_footnotes] = state.system_numbers[kFootnoteLines];
  IsHandle dir = 0;
  s = pool_new(p, docpool::objs, is_kind::directory, &h, &dir, number);
  if (failed(s)) return s;
  s = xysclos(dir, 0);
  if (!failed(s)) s = pool_incr(p, docpool::objs, *number);
  if (!failed(s)) s = pool_incr(p, docpool::systitles, h.keys[objkey::system_titles]);
  if (!failed(s)) s = pool_incr(p, docpool::systitles, h.keys[objkey::system_footnotes]);
  return s;
}

bool has_anchor(const Items& in) { return in.has(attr::insert_before) || in.has(attr::insert_after); }

// The entry a copy number named, replaced by the one being made: its stored
// object loses this use (deleted at its last), and with an anchor its
// ordering member goes, as the new entry is placed at the anchor instead.
Status release_replaced(PathOpen& p, OutputPathNode* node, bool anchored) {
  const doc_entry_ext& old = p.replaced_header;
  Status s = 0;
  if (anchored) s = unlink_entry_member(p, holder_of(p, node), directory_ref(p, node), old.keys[dirkey::entry]);
  if (!failed(s) && (old.type_flags & doctype::object)) s = release_object(p, old.keys[objkey::meta]);
  return s;
}

// An output or note entry: the entry made (or remade in place under its copy
// number when no anchor is given, keeping its place and serial), its pooled
// object made and counted, then the entry placed.
Status place_object_entry(ChangeFrame& f, doc_entry_ext header, int32_t* object) {
  OutputPathNode* last = nullptr;
  Status s = f.path(&last);
  if (failed(s)) return s;
  if (last->name_length == 0) return path_failure(f.data(), last, docst::exists);
  // The pooled object is made in the same transaction, once the path is open.
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(header, bytes);
  const std::string label = label_of(f);
  const OpenRecord record = create_record(bytes, label);
  s = f.begin(pathaccess::create, &record);
  if (failed(s)) return s;
  PathOpen& p = f.open();
  s = new_pooled_object(f, object);
  header.keys[objkey::meta] = *object;
  const ItemRef self = entry_ref(p, f.last());
  const bool in_place = p.replaced && !has_anchor(f.in());
  if (in_place) header.keys[dirkey::entry] = p.replaced_header.keys[dirkey::entry];
  if (in_place) header.serial = p.replaced_header.serial;
  if (!failed(s) && p.replaced) s = release_replaced(p, f.last(), !in_place);
  if (!failed(s)) s = write_header(p.data, self, header);
  if (!failed(s)) {
    uint8_t* cached = header_of(f.last());
    if (cached) encode_doc_entry_ext(header, cached);
    else s = docst::no_memory;
    if (!failed(s) && !in_place) s = insert_entry(p, f.last(), f.in());
  }
  if (failed(s)) return path_failure(p.data, f.last(), s);
  answer_number(f.in(), f.last()->current_dir_number);
  return 0;
}
}  // namespace

Status doc_make_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  const Items& in = f.in();
  if (in.size() < 3) return st::bad_item;
  const doc_entry_ext header = new_entry_header(item_int(in[1]), item_int(in[2]));
  // 2417 = 0: the entry made stays open for the caller, who writes below it
  // and closes it with close_dir.
  const bool keep_open = in.has(attr::close_made) && !in.flag(attr::close_made);
  Status s = 0;
  if (!(header.app_data & kObjectEntry)) {
    s = make_directory(f, header);
  } else {
    int32_t object = 0;
    s = place_object_entry(f, header, &object);
  }
  return keep_open ? f.end_open(s) : f.end(s);
}

namespace {
struct OutputParts {
  Object* output = nullptr;
  Object* data = nullptr;
  Object* strings = nullptr;
  const OutputNoteList* notes[2] = {nullptr, nullptr};  // the output's titles and footnotes
  Object* templ = nullptr;      // the template in use, known from an interface block only
  bool template_named = false;  // the output names its template, which is found again by name
};

OutputParts output_parts(const ChangeFrame& f, const AttributeItem* item) {
  OutputParts o;
  if (item && item->type == ty::pointer && item->v.ptr) {
    const auto* block = static_cast<const OutputInterface*>(item->v.ptr);
    o = {block->output, block->data, block->string_manager, {&block->first_notes, &block->second_notes},
         block->templ, block->template_name != 0};
  } else if (item && item->type == ty::object) {
    o.output = item->v.obj;
  }
  if (o.output && !o.data) {
    AttributeItem it = item_obj_out(attr::data_object);
    if (!failed(send(o.output, sel::get_attrs, it))) o.data = it.v.obj;
  }
  if (!o.strings) o.strings = f.data()->string_manager;
  return o;
}

// The stored object's pool directory of the entry at the path's end.
Status object_of(ChangeFrame& f, ItemRef* ref, doc_entry_ext* h) {
  const uint8_t* cached = f.last()->entry_header;
  doc_entry_ext entry{};
  if (cached) decode_doc_entry_ext(cached, &entry);
  if (!cached || !(entry.type_flags & doctype::object) || entry.keys[objkey::meta] <= 0)
    return docst::bad_path;
  *ref = pool_ref(f.open(), docpool::objs, entry.keys[objkey::meta]);
  return read_header(*ref, h);
}

// The template titles of the stored object: 2728 stored as a new set that
// becomes the document's current one, else the current set; counted.
Status take_title_set(ChangeFrame& f, Object* strings, doc_entry_ext* h) {
  int32_t set = f.state().title_set;
  if (f.in().has(attr::template_titles)) {
    Status s = store_titles(f.open(), strings, f.in(), attr::template_titles, &set);
    if (failed(s)) return s;
    f.state().title_set = set;
  }
  h->keys[objkey::template_titles] = set;
  return pool_incr(f.open(), docpool::titles, set);
}

// The output's own titles and footnotes, each stored as a title set of its
// own (keys 5 and 6), counted.
Status take_notes(ChangeFrame& f, const OutputParts& o, doc_entry_ext* h) {
  const int32_t keys[2] = {objkey::titles, objkey::footnotes};
  for (int i = 0; i < 2; ++i) {
    const OutputNoteList* list = o.notes[i];
    if (!list || list->count <= 0 || !list->notes) continue;
    std::vector<AttributeItem> lines;
    for (int16_t k = 0; k < list->count; ++k) lines.push_back(item_obj(attr::positional, list->notes[k]));
    AttributeItem given[1] = {item_list(attr::first_note_list, lines.data(), uint16_t(lines.size()))};
    int32_t set = 0;
    Status s = store_titles(f.open(), o.strings, Items(given), attr::first_note_list, &set);
    if (!failed(s)) s = pool_incr(f.open(), docpool::titles, set);
    if (failed(s)) return s;
    h->keys[keys[i]] = set;
  }
  return 0;
}

Status take_bygroup(ChangeFrame& f, doc_entry_ext* h) {
  const int32_t buffers = f.in().i32(attr::bygroup_buffers, 0);
  if (buffers <= 0) return 0;
  h->keys[objkey::bygroup_meta] = f.in().i32(attr::bygroup_meta, 0);
  h->keys[objkey::bygroup_buffers] = buffers;
  Status s = pool_incr(f.open(), docpool::meta, h->keys[objkey::bygroup_meta]);
  return failed(s) ? s : pool_incr(f.open(), docpool::buffers, buffers);
}

// The data object persists itself into "_sys_\_data_\_meta_"; its number
// becomes key 0, counted. The document goes as the object it is: the data
// object asks it whether it is temporary (then every column is kept).
Status persist_data(ChangeFrame& f, const OutputParts& o, IsHandle def, doc_entry_ext* h) {
  if (!o.data) return 0;
  AttributeItem items[4] = {item_obj(attr::positional, f.open().document), item_stream(attr::positional, f.open().store),
                            item_obj(attr::positional, o.strings), item_of(attr::positional, 0)};
  Status s = send(o.data, sel::persist, items);
  if (failed(s)) return s;
  h->keys[objkey::meta] = item_int(items[3]);
  s = pool_incr(f.open(), docpool::meta, h->keys[objkey::meta]);
  return failed(s) ? s : yolv::docstob(def, o.data, nullptr, f.open().store);
}

// A report or graph template goes with its output unless the output names
// its template (a named one is found again by its name on replay).
bool template_goes_along(const OutputParts& o) {
  if (!o.templ || o.template_named) return false;
  const std::string package = upper_case(o.templ->cls->layout->package);
  return package == "REPORT" || upper_case(o.templ->cls->layout->class_name) == "GRAPH";
}

// The template's header and persisted form follow the output's; what it keeps
// in the "_tmpl_" pool comes back as a copy number, key 1, counted.
Status persist_template(ChangeFrame& f, const OutputParts& o, IsHandle def, StringTable* table, doc_entry_ext* h) {
  if (!template_goes_along(o)) return 0;
  Status s = yolv::yolstob(def, o.templ, nullptr);
  if (failed(s)) return s;
  AttributeItem items[5] = {item_stream(attr::positional, def), item_ptr(attr::positional, table),
                            item_stream(attr::positional, f.open().store),
                            item_ptr(attr::positional, f.open().document), item_of(attr::positional, 0)};
  s = send(o.templ, sel::persist_yourself, items);
  if (failed(s)) return s;
  h->keys[objkey::tmpl] = item_int(items[4]);
  return pool_incr(f.open(), docpool::tmpl, h->keys[objkey::tmpl]);
}

Status write_def(ChangeFrame& f, const OutputParts& o, IsHandle dir, doc_entry_ext* h) {
  StringTable* table = nullptr;
  Status s = open_string_table(o.strings, dir, is_access::update, &table);
  IsHandle def = 0;
  if (!failed(s)) s = open_member(dir, kDef, sizeof kDef - 1, {}, &def);
  if (!failed(s)) s = yolv::docstob(def, o.output, table, dir);
  if (!failed(s)) s = persist_template(f, o, def, table, h);
  if (!failed(s)) s = persist_data(f, o, def, h);
  if (def) {
    Status c = xysclos(def, 0);
    if (!failed(s)) s = c;
  }
  Status t = close_string_table(o.strings, table);
  return failed(s) ? s : t;
}

// The pooled directory of the entry at the path's end, opened for writing,
// with its title sets (and an output's own titles) and by-group numbers taken
// into the header.
Status open_object(ChangeFrame& f, Object* strings, const OutputParts* o, ItemRef* ref, doc_entry_ext* h,
                   IsHandle* dir) {
  Status s = object_of(f, ref, h);
  // What a store sets afresh (an output stored again replaces them); the
  // rest of the header stays.
  for (int32_t k : {objkey::meta, objkey::tmpl, objkey::titles, objkey::footnotes}) h->keys[k] = 0;
  if (!failed(s)) s = take_title_set(f, strings, h);
  if (!failed(s) && o) s = take_notes(f, *o, h);
  if (!failed(s)) s = take_bygroup(f, h);
  int32_t number = ref->number;
  if (!failed(s))
    s = xysopen(ref->dir, dir, ref->name.c_str(), ref->length(), &number, is_kind::directory, is_access::update,
                nullptr);
  return s;
}

// An output stored again into the same entry (an import that gives the
// output its table) replaces what the earlier store took: its data and
// template chains and its title sets lose the use the earlier store gave them.
Status release_earlier(const PathOpen& p, const doc_entry_ext& was, const doc_entry_ext& now) {
  Status s = 0;
  if (was.keys[objkey::meta] != now.keys[objkey::meta]) s = release_chain(p, was.keys[objkey::meta], objkey::meta);
  if (!failed(s) && was.keys[objkey::tmpl] != now.keys[objkey::tmpl])
    s = release_chain(p, was.keys[objkey::tmpl], objkey::tmpl);
  for (int32_t k : {objkey::template_titles, objkey::titles, objkey::footnotes})
    if (!failed(s)) s = pool_decr(p, docpool::titles, was.keys[k]);
  return s;
}

Status store_output(ChangeFrame& f) {
  const OutputParts o = output_parts(f, f.in().at(1));
  if (!o.output) return st::bad_item;
  ItemRef ref;
  doc_entry_ext h{};
  IsHandle dir = 0;
  doc_entry_ext was{};
  Status s = object_of(f, &ref, &was);
  if (!failed(s)) s = open_object(f, o.strings, &o, &ref, &h, &dir);
  if (!failed(s)) s = write_def(f, o, dir, &h);
  if (dir) {
    Status c = xysclos(dir, 0);
    if (!failed(s)) s = c;
  }
  if (!failed(s)) s = write_header(f.open().data, ref, h);  // every key at once
  if (!failed(s)) s = release_earlier(f.open(), was, h);
  return s;
}

// The note object and its kind in "_type_" of the pooled directory, labelled
// with the note's label; its title set and by-group numbers as for an output.
Status store_note(ChangeFrame& f, Object* strings, Object* note) {
  ItemRef ref;
  doc_entry_ext h{};
  IsHandle dir = 0;
  Status s = open_object(f, strings, nullptr, &ref, &h, &dir);
  StringTable* table = nullptr;
  if (!failed(s)) s = open_string_table(strings, dir, 2, &table);
  IsHandle m = 0;
  if (!failed(s)) s = open_member(dir, kType, sizeof kType - 1, f.in().text(attr::label), &m);
  if (!failed(s)) s = yolv::yolstob(m, note, table);
  if (!failed(s)) s = xyswrit(m, "b", f.in().i32(attr::note_kind, 0));
  if (m) {
    Status c = xysclos(m, 0);
    if (!failed(s)) s = c;
  }
  Status t = close_string_table(strings, table);
  if (!failed(s)) s = t;
  if (dir) xysclos(dir, 0);
  if (!failed(s)) s = write_header(f.open().data, ref, h);
  return s;
}
}  // namespace

Status doc_make_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  if (f.in().size() < 2) return st::bad_item;
  return f.run(pathaccess::update | pathaccess::no_follow, [&] { return store_output(f); });
}

Status doc_make_note(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  const Items& in = f.in();
  if (in.size() < 3 || in[2].type != ty::object || !in[2].v.obj) return st::bad_item;
  int32_t object = 0;
  Status s = place_object_entry(f, new_entry_header(doctype::object, kNoteData), &object);
  if (!failed(s)) {
    s = store_note(f, strings_of(f, in.at(1)), in[2].v.obj);
    if (failed(s)) path_failure(f.open().data, f.last(), s);
  }
  return f.end(s);
}

Status doc_make_titles(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  return f.run(pathaccess::update | pathaccess::no_follow, [&] {
    int32_t set = 0;
    Status s = store_titles(f.open(), strings_of(f, f.in().at(1)), f.in(), attr::system_titles, &set);
    if (failed(s)) return s;
    f.state().title_set = set;
    answer_number(f.in(), set);
    return Status{0};
  });
}

Status doc_make_page(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = document_data(self, context);
  Status s = verify_write(d);
  if (failed(s)) return document_failure(d, s);
  if (!d->state) return docst::no_memory;
  std::optional<DocumentLock> lock;
  lock.emplace(d, Items(count, items).i32(attr::take_lock, 1) != 0);
  const AttributeItem* page = Items(count, items).find(attr::continuation);
  const std::span<AttributeItem> list = page ? list_of(*page) : std::span<AttributeItem>{};
  std::vector<PendingPage>& pending = d->state->pending_pages;
  if (list.empty() && !pending.empty()) return 0;
  pending.push_back(PendingPage::of(list));
  return 0;
}

Status doc_make_label(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  const Items& in = f.in();
  const AttributeItem* given = in.size() > 1 && in[1].type == ty::text ? in.at(1) : in.find(attr::label);
  if (!given) return st::bad_item;
  const std::string label(given->text_view());
  Status s = f.begin(pathaccess::update | pathaccess::no_follow);
  if (failed(s)) return f.end(s);
  PathOpen& p = f.open();
  const ItemRef ref = entry_ref(p, f.last());
  OpenRecord block{};
  block.label = label.data();
  block.label_length = size32(label.size());
  s = docattu(p.data, ref.dir, ref.c_name(), ref.length(), ref.number, is_attr::label, &block);
  if (failed(s)) return f.end(path_failure(p.data, f.last(), s));
  if (ref.root) p.data->label_read = 0;
  HeldNotice n;
  n.kind = docnotice::changed;
  n.document = document_name(p.data);
  n.path = path_text(f.last());
  if (n.path.empty()) return f.end(path_failure(p.data, f.last(), docst::no_memory));
  n.label = label;
  n.number = f.last()->current_dir_number;
  doc_entry_ext h{};
  if (!failed(read_header(ref, &h))) {
    n.header.resize(kDocEntryHeaderSize);
    encode_doc_entry_ext(h, n.header.data());
    n.entry_type = h.type_flags;
  }
  if (!in.flag(attr::no_notices)) p.notices.push_back(std::move(n));
  return f.end(0);
}

Status doc_make_system_titles(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  return f.run(pathaccess::update | pathaccess::no_follow,
               [&] { return store_system_titles(f.open(), f.in(), &f.state()); });
}
