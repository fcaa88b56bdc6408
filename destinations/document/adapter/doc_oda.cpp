// DOCUMENT.ODA: the document destination's adapter. Instead of rendering, it
// stores what the server broadcasts, live, into a YOL.DOCUMENT: for each
// output the directories its output path names (procedure level, by-group
// levels, the output's own level), then the output itself. It derives from
// the root adapter, which makes the output's view.
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "destinations/document/adapter/doc_catalog_copy.h"
#include "destinations/document/adapter/doc_directory.h"
#include "destinations/document/adapter/doc_oda.h"
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/document/doc_paths.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/oda.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kNoDocument = st::make(0x80122189u);
constexpr Status kUnnamedLevel = st::make(0x80122035u);
constexpr int32_t kDefaultMode = 10;
constexpr char kSystemDirectory[] = "_sys_";
constexpr int32_t kDirectoryUpdate = 8, kDirectoryEmptied = 2;  // DIR= modes: use as it is, empty it first
constexpr int32_t kEntryDirectory = 1, kEntryObject = 2;
constexpr int32_t kDirectoryData = 4, kObjectData = 1;
constexpr int32_t kDocumentEvent = 8, kInternalDocumentEvent = 18;
constexpr uint16_t kObjectArray = 26;
constexpr int32_t kMessageTable = 580, kCatalogUnusable = 469;
constexpr int32_t kUnusableLibrary = 0x9010;  // library flags that keep a catalog from being written  // item type of a counted array of objects (the title lines)

// A directory this adapter made: the path text it was made under, whether it
// holds an output (rather than containing levels) and its path node's id.
struct MadeLevel {
  std::string parent_path;
  int32_t level_id = 0;
  bool output_level = false;
  bool discard = false;  // deleted when its level ends (an output kept in no document)
};

// An output stored and not yet ended: its entry's path, its footnote count
// then, and the footnotes its view computed (added to the output's own).
struct OpenOutput {
  std::string path;
  int16_t footnotes = 0;
  std::vector<std::string> view_notes;
};

// The store's write transaction, held from an output's setup to its end so
// that the output is stored whole (entry, object, rows, footnotes) or not at
// all: a kill or a failed write meanwhile leaves the document as it was
// before the output. The hold owns its item-store handles (the store and a
// directory opened for writing below it) and no path of the document
// manager, so it can end after the manager is gone. What the adapter and the
// document knew at its start is kept, to be taken back when the output is
// rolled back.
struct HeldOutput {
  Object* output = nullptr;
  int32_t level_id = 0;  // the output's own level: the output is done when it ends
  IsHandle store = 0;
  IsHandle holder = 0;  // a directory opened for writing: the transaction's
  DocumentState state;
  size_t made = 0;
  std::string current;
  std::set<int32_t> visited;
};

// What the adapter keeps beside the root's fields, made at the first
// presentation and freed at delete.
struct DocOdaState {
  Object* document = nullptr;
  std::string current = "\\";  // the current directory, as a path from the root
  std::vector<MadeLevel> made;  // innermost last
  std::set<int32_t> visited;    // ids of the path levels whose directories were made here
  bool temporary = false;       // 2640
  bool default_name = false;    // 427
  // The graphics catalog (library, member) graphics segments are copied to;
  // empty when none was named or its library cannot be written.
  std::string catalog_library, catalog_member;
  // Title lines received and not yet stored: they go with the next output. The
  // objects are the output manager's, which sends them again before any output
  // they belong to, so they are never kept past the step.
  std::vector<Object*> pending_titles;
  bool titles_pending = false;
  // The by-group view of the step (cleared when it goes), the copy number of
  // its data description and of the current group's values (0: none).
  ObjectRef by_view{};
  int32_t bygroup_meta = 0;
  int32_t bygroup_number = 0;
  // Each output stored and not ended (footnotes it gains later are stored
  // with it at its end).
  std::map<Object*, OpenOutput> open_outputs;
  std::optional<HeldOutput> held;  // at most one: outputs nested in it join it
};

struct DocOdaData {
  OdaData oda;
  DocOdaState* state;
};

DocOdaData* data(Object* self, const ClassRecord* context) { return data_of<DocOdaData>(self, context); }

Object* session_server(const DocOdaData* d) {
  return d->oda.base.session ? d->oda.base.session->server.object : nullptr;
}

std::string handle_text(Object* strings, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!strings || !handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text) return {};
  return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

// The view-mask bits of the output's own directory, by its view's class name.
int32_t view_mask(std::string_view view) {
  static const struct {
    const char* name;
    int32_t mask;
  } kMasks[] = {{"TABLE_VIEW", 0x1000},   {"TREE_VIEW", 0x2000},  {"GRAPH_VIEW", 0x4000},
                {"BATCH_VIEW", 0x8000},   {"REPORT_VIEW", 0x10000}, {"REP_VIEW", 0x20000},
                {"PRINT_VIEW", 0x40000},  {"FREQ_VIEW", 0x80000}, {"GRSEG_VIEW", 0x100000}};
  const std::string upper = upper_case(view);
  for (const auto& m : kMasks)
    if (upper == m.name) return m.mask;
  return 0;
}

std::string view_of(const OutputInterface* out) { return handle_text(out->string_manager, out->view_name); }

// A model's view stores nothing, and neither does a program's own output (its
// null view): its content reaches destinations only as events, never as rows
// or a tree the document could replay. Neither gets a view or a directory here.
bool stores_nothing(std::string_view view) {
  const std::string upper = upper_case(view);
  return upper == "PMODEL_VIEW" || upper == "NULL_VIEW";
}

// A failure of the destination is logged once and answered as reported, so
// the server drops this destination and the others go on.
Status reported(Status s) {
  if (!failed(s) || status_is(s, st::reported)) return s;
  xprrlog(0, s);
  return st::reported;
}

// ---- the document ----

// Begins holding the store's transaction for the output (nothing when an
// output holds it already). The root's path is opened only to reach the
// store: the hold takes the store's handle from it and gives the path back.
// The server's internal document (a report's staging) is never held: it is
// read back within the step, and its outputs' ends do not all reach this
// adapter, so a hold would keep its store open until the destination goes.
Status hold_output(DocOdaState* st, Object* output, const OutputPathNode* node) {
  if (st->held || !output || !node || st->temporary) return 0;
  HeldOutput h;
  h.output = output;
  h.level_id = node->level_id;
  OutputPathNode* root = nullptr;
  Status s = doc_open_entry(st->document, "\\", &root);
  if (failed(s)) return s;
  std::swap(h.store, root->root->container_dir);
  doc_close_entry(st->document, &root);
  // A directory below the store opened for writing holds the transaction,
  // which the output's writes join.
  s = xysopen(h.store, &h.holder, kSystemDirectory, size32(sizeof kSystemDirectory - 1), nullptr,
              is_kind::directory, is_access::update, nullptr);
  if (failed(s)) {
    xysclos(h.store, is_close::keep);
    return s;
  }
  if (const DocumentData* d = document_data(st->document, document_class()); d->state) h.state = *d->state;
  h.made = st->made.size();
  h.current = st->current;
  h.visited = st->visited;
  st->held = std::move(h);
  return 0;
}

// Ends the hold the output took (whichever output holds it with null): with
// commit, what the output stored is kept; without, or when the commit fails
// or a write of the output failed (the store then rolls all of it back), the
// directories made meanwhile and the document's state are taken back too.
Status release_output(DocOdaState* st, Object* output, bool commit = true) {
  if (!st->held || (output && st->held->output != output)) return 0;
  HeldOutput h = std::move(*st->held);
  st->held.reset();
  Status s = xysclos(h.holder, commit ? is_close::keep : is_close::abandon);
  if (const Status c = xysclos(h.store, is_close::keep); !failed(s)) s = c;
  if (commit && !failed(s)) return 0;
  if (DocumentData* d = document_data(st->document, document_class()); d->state) *d->state = h.state;
  if (st->made.size() > h.made) st->made.resize(h.made);
  st->current = h.current;
  st->visited = h.visited;
  return commit ? s : 0;
}

// An output still held when the document goes was never ended: it is
// rolled back, so the store keeps only whole outputs.
Status release_document(DocOdaState* st) {
  if (!st->document) return 0;
  release_output(st, nullptr, false);
  Object* document = st->document;
  st->document = nullptr;
  st->current = "\\";
  st->made.clear();
  st->open_outputs.clear();
  st->visited.clear();
  st->bygroup_meta = st->bygroup_number = 0;  // numbers of that document's pools
  return host_delete(document);
}

Status open_document(DocOdaState* st, const Items& in) {
  std::vector<AttributeItem> make;
  for (int16_t id : {attr::library, attr::member}) {
    const AttributeItem* it = in.find(id);
    if (it && !it->text_view().empty()) make.push_back(*it);
  }
  make.push_back(item_i32(attr::access, in.i32(attr::access, kDefaultMode)));
  if (st->temporary) make.push_back(item_flag(attr::temporary_document, 1));
  if (st->default_name) make.push_back(item_flag(attr::default_member, 1));
  if (const AttributeItem* unique = in.find(attr::uniqueness)) make.push_back(*unique);
  Object* document = nullptr;
  Status s = host_new_inst("yol", "document", &document, nullptr, size32(make.size()), make.data());
  if (failed(s)) return s;
  st->document = document;
  return 0;
}

// The graphics catalog, kept when both its names are given and its library
// can be used; otherwise the destination opens without one, saying so.
void keep_catalog(DocOdaState* st, const Items& in) {
  const std::string_view library = in.text(attr::catalog_library), member = in.text(attr::catalog_member);
  if (library.empty() || member.empty()) return;
  LibraryInfo info{};
  std::memset(info.name, ' ', sizeof info.name);
  const bool fits = library.size() <= sizeof info.name;
  if (fits) std::memcpy(info.name, library.data(), library.size());
  if (!fits || failed(xhlinf2(&info)) || (info.flags & kUnusableLibrary)) {
    xpmlog(kMessageTable, kCatalogUnusable, {std::string(library), std::string(member)});
    return;
  }
  st->catalog_library = upper_case(library);
  st->catalog_member = upper_case(member);
}

// The directory the statement named becomes the one outputs are stored
// under: the directories this adapter made end first.
Status enter_directory(DocOdaState* st, const std::vector<std::string>& levels, const Items& in) {
  st->made.clear();
  st->visited.clear();
  std::string path;
  const bool empty_first = in.i32(attr::dir_access, kDirectoryUpdate) == kDirectoryEmptied;
  Status s = doc_enter_directory(st->document, levels, in.i32(attr::access, kDefaultMode), in.text(attr::dir_label),
                                 empty_first, &path);
  if (failed(s)) return s;
  st->current = path;
  return 0;
}

Status oda_presentation(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(std::max(count, 0))));
  if (failed(s)) return s;
  DocOdaData* d = data(self, context);
  if (!d->state) d->state = new (std::nothrow) DocOdaState;
  if (!d->state) return reported(st::out_of_memory);
  DocOdaState* st = d->state;
  Items in(count > 0 ? count - 1 : 0, count > 0 ? items + 1 : items);
  st->temporary = st->temporary || in.flag(attr::temporary_document);
  st->default_name = st->default_name || in.flag(attr::default_member);
  const bool named = !in.text(attr::member).empty();
  keep_catalog(st, in);
  // The directory named (DIR=) is the adapter's from here, also on a failure.
  const AttributeItem* dir = in.find(attr::dir_path);
  const bool directory = dir && (dir->type == ty::v64 || dir->type == ty::pointer) && dir->v.ptr;
  const std::vector<std::string> levels =
      directory ? doc_take_directory(static_cast<OutputPathNode*>(dir->v.ptr)) : std::vector<std::string>{};
  if (!named && !st->temporary && !st->default_name) {
    if (!st->document) return reported(kNoDocument);
    if (!directory) return 0;
  } else {
    if (failed(s = release_document(st))) return reported(s);
    if (failed(s = open_document(st, in))) return reported(s);
  }
  if (!directory) return 0;
  return reported(enter_directory(st, levels, in));
}

// ---- the directory chain ----

// The levels of an output's path from the top down, then the node itself.
std::vector<OutputPathNode*> levels_of(OutputPathNode* node) {
  std::vector<OutputPathNode*> levels;
  for (OutputPathNode* n = node ? node->root : nullptr; n && n != node; n = n->child) levels.push_back(n);
  if (node) levels.push_back(node);
  return levels;
}

// A level's path below a directory's.
std::string child_path(const std::string& directory, const std::string& name) {
  return (directory == "\\" ? directory : directory + "\\") + name;
}

// Tells the results tree of a directory made in the document.
Status announce(DocOdaData* d, OutputPathNode* node) {
  Object* server = session_server(d);
  if (!server) return 0;
  AttributeItem name = item_of(attr::name, ty::text);
  Status s = send(d->state->document, sel::get_attrs, name);
  if (failed(s)) return s;
  const std::string document(name.text_view());
  const int32_t kind = d->state->temporary ? kInternalDocumentEvent : kDocumentEvent;
  return send(server, sel::event, item_i32(0, kind), item_ptr(0, node), item_text(0, document),
              item_text(0, d->state->current));
}

Status make_level(DocOdaData* d, OutputPathNode* node, bool last, int32_t mask, Object* strings) {
  DocOdaState* st = d->state;
  if (node->name_length <= 0) return kUnnamedLevel;
  const std::string name(output_path_name(node), static_cast<size_t>(node->name_length));
  const std::string path = child_path(st->current, name);
  AttributeItem number = item_i32(attr::number, -1);
  std::vector<AttributeItem> make = {item_text(attr::positional, path),
                                     item_i32(attr::positional, last ? kEntryObject : kEntryDirectory),
                                     item_i32(attr::positional, last ? (mask | kObjectData) : kDirectoryData),
                                     item_obj(attr::positional, strings), number};
  if (node->label_length > 0)
    make.push_back(item_text(attr::label, std::string_view(output_path_label(node), size_t(node->label_length))));
  Status s = send(st->document, sel::make_dir, std::span<AttributeItem>(make));
  if (failed(s)) return s;
  const int32_t made = item_int(make[4]);
  st->made.push_back({st->current, node->level_id, last});
  st->current = path + (made > 0 ? "#" + std::to_string(made) : "");
  st->visited.insert(node->level_id);
  return announce(d, node);
}

// The directories of the levels down to the node; the node's own level is the
// output's entry unless it is a container (a note's parent).
Status make_dirs(DocOdaData* d, OutputPathNode* node, int32_t mask, Object* strings, bool container = false) {
  const std::vector<OutputPathNode*> levels = levels_of(node);
  for (OutputPathNode* level : levels) {
    if (d->state->visited.count(level->level_id)) continue;
    Status s = make_level(d, level, level == node && !container, mask, strings);
    if (failed(s)) return s;
  }
  return 0;
}

// Whether a directory made here goes when its level ends: one marked for
// discarding always, a container that ends holding no entry when checked.
Status goes_at_end(DocOdaState* st, const MadeLevel& level, bool check, bool* goes) {
  *goes = level.discard;
  if (*goes || !check || level.output_level) return 0;
  int32_t entries = 0;
  Status s = doc_directory_entries(st->document, st->current, &entries);
  if (failed(s)) return s;
  *goes = entries == 0;
  return 0;
}

// Ends the innermost directory made here: the current directory becomes its
// parent. With check, a container left empty is deleted; a directory marked
// for discarding is deleted in any case. A failing check or delete keeps the
// directory and is logged: what the directory holds stays readable.
void end_innermost(DocOdaState* st, bool check = false) {
  if (st->made.empty()) return;
  const MadeLevel level = st->made.back();
  bool goes = false;
  Status s = st->document ? goes_at_end(st, level, check, &goes) : 0;
  if (!failed(s) && goes) s = send(st->document, sel::delete_storage, item_text(attr::positional, st->current));
  if (failed(s) && !status_is(s, st::reported)) xprrlog(0, s);
  st->current = level.parent_path;
  st->visited.erase(level.level_id);
  st->made.pop_back();
  // The held output's own level ended: the output is done, whether or not
  // its end reaches this adapter.
  if (st->held && st->held->level_id == level.level_id) {
    if (const Status r = release_output(st, nullptr); failed(r) && !status_is(r, st::reported)) xprrlog(0, r);
  }
}

// ---- the server's requests ----

Status oda_add_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  const auto* out = static_cast<const OutputInterface*>(items[0].v.ptr);
  if (stores_nothing(view_of(out))) return 0;
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count)));
}

// The by-group view of the step: its data object describes every group's
// values, stored once in the document's data pool.
Status register_by_view(DocOdaState* st, Object* view, const OutputInterface* out) {
  if (st->by_view.object) obj_ref_unlink(&st->by_view);
  if (view) obj_ref_link(&st->by_view, view);
  st->bygroup_meta = st->bygroup_number = 0;
  if (!out->data) return 0;
  OutputPathNode* path = nullptr;
  Status s = doc_open_entry(st->document, st->current, &path);
  if (failed(s)) return s;
  AttributeItem persist[4] = {item_obj(attr::positional, st->document),
                              item_stream(attr::positional, path->root->container_dir),
                              item_obj(attr::positional, out->string_manager), item_of(attr::positional, 0)};
  s = send(out->data, sel::persist, std::span<AttributeItem>(persist));
  if (!failed(s)) st->bygroup_meta = item_int(persist[3]);
  const Status c = doc_close_entry(st->document, &path);
  return failed(s) ? s : c;
}

// The title lines pending, as the list item of make_output and make_note.
void add_pending_titles(DocOdaState* st, std::vector<AttributeItem>* lines, std::vector<AttributeItem>* make) {
  if (!st->titles_pending) return;
  for (Object* title : st->pending_titles) lines->push_back(item_obj(attr::positional, title));
  make->push_back(item_list(attr::template_titles, lines->data(), static_cast<uint16_t>(lines->size())));
}

// The current group's values, stored for the output about to be stored.
Status take_bygroup(DocOdaState* st, std::vector<AttributeItem>* make) {
  st->bygroup_number = 0;
  if (!st->by_view.object) return 0;
  Status s = send(st->by_view.object, sel::process_data);
  if (failed(s) || st->bygroup_number <= 0) return s;
  make->push_back(item_i32(attr::bygroup_buffers, st->bygroup_number));
  make->push_back(item_i32(attr::bygroup_meta, st->bygroup_meta));
  return 0;
}

// The output's directories and the output itself, before its rows arrive.
Status oda_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  if (!d->state || !d->state->document) return 0;
  auto* out = static_cast<OutputInterface*>(items[0].v.ptr);
  Object* made = count > 1 && items[1].type == ty::object ? items[1].v.obj : nullptr;
  const std::string view = made ? std::string(made->cls->layout->class_name) : view_of(out);
  if (stores_nothing(view_of(out))) return 0;
  DocOdaState* st = d->state;
  // Nothing is stored for a by-group output itself.
  if (upper_case(view) == "BY_VIEW") return reported(register_by_view(st, made, out));
  auto* node = static_cast<OutputPathNode*>(out->path_node);
  Status s = hold_output(st, out->output, node);
  // The session's TITLE and FOOTNOTE lines, recorded when they changed; the
  // output takes the document's current records.
  if (!failed(s)) s = send(st->document, sel::make_system_titles, item_text(attr::positional, st->current));
  if (!failed(s)) s = make_dirs(d, node, view_mask(view), out->string_manager);
  if (failed(s)) {
    release_output(st, out->output, false);
    return reported(s);
  }
  // A segment in the temporary library is stored naming its copy in the
  // catalog; a copy that fails is said and the output stored as it is.
  CatalogCopy catalog(out->data, out->string_manager);
  if (upper_case(view) == "GRSEG_VIEW")
    if (Status c = catalog.copy(st->catalog_library, st->catalog_member); failed(c)) xprrlog(0, c);
  std::vector<AttributeItem> make = {item_text(attr::positional, st->current), item_ptr(attr::positional, out)};
  std::vector<AttributeItem> lines;
  add_pending_titles(st, &lines, &make);
  s = take_bygroup(st, &make);
  if (!failed(s)) s = send(st->document, sel::make_output, std::span<AttributeItem>(make));
  if (!failed(s) && out->output) st->open_outputs[out->output] = {st->current, out->second_notes.count, {}};
  if (!failed(s)) {
    st->pending_titles.clear();
    st->titles_pending = false;
  }
  if (failed(s)) release_output(st, out->output, false);
  return reported(s);
}

// Title objects made for footnote texts, deleted when the footnotes are stored.
class MadeNotes {
 public:
  MadeNotes() = default;
  MadeNotes(const MadeNotes&) = delete;
  MadeNotes& operator=(const MadeNotes&) = delete;
  ~MadeNotes() {
    for (Object* note : notes_) host_delete(note);
  }
  Status add(Pool* pool, Object* strings, const std::string& text, std::vector<AttributeItem>* lines) {
    Object* note = nullptr;
    const AttributeItem placement = item_ptr(attr::pool, pool);
    Status s = host_new_inst("template", "title", &note, &placement);
    if (failed(s)) return s;
    notes_.push_back(note);
    AttributeItem handle = item_of(attr::text, ty::handle);
    handle.v.ptr = yolv::yolstxt(strings, text.data(), size32(text.size()));
    if (!handle.v.ptr) return st::out_of_memory;
    s = send(note, sel::set_attrs, handle, item_flag(attr::entire_page, 0), item_flag(attr::note_flag, 1));
    if (!failed(s)) lines->push_back(item_obj(attr::positional, note));
    return s;
  }

 private:
  std::vector<Object*> notes_;
};

// Footnotes the output gained while its rows came, and those its view
// computed, are stored with it.
Status store_footnotes(Object* self, DocOdaState* st, const OutputInterface* out) {
  const auto kept = st->open_outputs.find(out->output);
  if (kept == st->open_outputs.end()) return 0;  // not stored here (a model's view, a by-group)
  const OpenOutput open = std::move(kept->second);
  st->open_outputs.erase(kept);
  const OutputNoteList& notes = out->second_notes;
  const int16_t own = notes.notes ? notes.count : 0;
  if (own <= open.footnotes && open.view_notes.empty()) return 0;
  std::vector<AttributeItem> lines;
  for (int16_t k = 0; k < own; ++k) lines.push_back(item_obj(attr::positional, notes.notes[k]));
  MadeNotes made;
  Status s = 0;
  for (const std::string& text : open.view_notes)
    if (!failed(s)) s = made.add(self->pool, out->string_manager, text, &lines);
  if (failed(s)) return reported(s);
  return reported(send(st->document, sel::make_context, item_text(attr::positional, open.path),
                       item_obj(attr::string_manager, out->string_manager),
                       item_list(attr::second_note_list, lines.data(), static_cast<uint16_t>(lines.size()))));
}

// 428, then the output's hold ends: what it stored is committed as one.
Status oda_end_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  if (!d->state || !d->state->document || count < 1 || !items[0].v.ptr) return 0;
  const auto* out = static_cast<const OutputInterface*>(items[0].v.ptr);
  const Status s = store_footnotes(self, d->state, out);
  const Status c = release_output(d->state, out->output, !failed(s));
  return failed(s) ? s : reported(c);
}

// 530: the output manager frees a level of the output path (null: the innermost).
Status oda_end_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  if (!d->state || !d->state->document || d->state->made.empty()) return 0;
  DocOdaState* st = d->state;
  const auto* node = count > 0 ? static_cast<const OutputPathNode*>(items[0].v.ptr) : nullptr;
  if (!node) {
    end_innermost(st);
    return 0;
  }
  if (!st->visited.count(node->level_id)) return 0;
  // The level and every level made below it end.
  while (!st->made.empty()) {
    const bool it = st->made.back().level_id == node->level_id;
    end_innermost(st, true);
    if (it) break;
  }
  return 0;
}

}  // namespace

Status doc_adapter_discard(Object* adapter) {
  ClassRecord* oda = nullptr;
  Status s = host_find_class("document", "oda", &oda);
  if (failed(s)) return s;
  if (!adapter || adapter->cls != oda) return st::bad_item;
  DocOdaState* st = data(adapter, oda)->state;
  if (!st || !st->document || st->made.empty() || !st->made.back().output_level) return st::bad_item;
  st->made.back().discard = true;
  return 0;
}

Status doc_adapter_add_footnotes(Object* adapter, Object* output, std::vector<std::string> notes) {
  ClassRecord* oda = nullptr;
  Status s = host_find_class("document", "oda", &oda);
  if (failed(s)) return s;
  if (!adapter || adapter->cls != oda || !output) return st::bad_item;
  DocOdaState* st = data(adapter, oda)->state;
  const auto kept = st ? st->open_outputs.find(output) : std::map<Object*, OpenOutput>::iterator{};
  if (!st || kept == st->open_outputs.end()) return st::bad_item;
  std::vector<std::string>& view_notes = kept->second.view_notes;
  view_notes.insert(view_notes.end(), std::make_move_iterator(notes.begin()), std::make_move_iterator(notes.end()));
  return 0;
}

namespace {

Status oda_term(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  if (d->state) {
    if (d->state->document) release_output(d->state, nullptr);
    while (!d->state->made.empty()) end_innermost(d->state);
    d->state->open_outputs.clear();
    d->state->pending_titles.clear();  // titles for an output that never came
    d->state->titles_pending = false;
  }
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(std::max(count, 0))));
}

Status oda_refresh(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return send_to(self, context->parent, selector, std::span<AttributeItem>{});
  items[0] = item_flag(0, 1);  // a re-specified document destination is ended and presented again
  return 0;
}

Status oda_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  // Views of outputs not yet ended close their entries while the document is
  // still there: the destination's own delete would tell them only after it.
  Status s = send(self, sel::deleting, item_i32(attr::reader_items, -1), item_obj(attr::adapter_object, self),
                  item_i32(0, 4));
  if (d->state) {
    if (d->state->by_view.object) obj_ref_unlink(&d->state->by_view);
    if (Status released = release_document(d->state); !failed(s)) s = released;
    delete d->state;
    d->state = nullptr;
  }
  trace.exit();  // the object is gone after the root delete
  Status parent = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(s) ? s : parent;
}

// A note (the first object of the list) at its own level (510): the
// directories above it, then the note, with the titles pending and the
// group's values.
Status store_note(DocOdaData* d, Object* strings, Object* note, OutputPathNode* node, int32_t kind) {
  DocOdaState* st = d->state;
  if (node->name_length <= 0) return kUnnamedLevel;
  Status s = send(st->document, sel::make_system_titles, item_text(attr::positional, st->current));
  if (!failed(s) && node->parent) s = make_dirs(d, node->parent, 0, strings, true);
  if (failed(s)) return s;
  const std::string name(output_path_name(node), static_cast<size_t>(node->name_length));
  const std::string path = child_path(st->current, name);
  std::vector<AttributeItem> make = {item_text(attr::positional, path), item_obj(attr::positional, strings),
                                     item_obj(attr::positional, note), item_i32(attr::number, -1),
                                     item_i32(attr::note_kind, kind)};
  std::vector<AttributeItem> lines;
  add_pending_titles(st, &lines, &make);
  s = take_bygroup(st, &make);
  if (!failed(s)) s = send(st->document, sel::make_note, std::span<AttributeItem>(make));
  if (failed(s)) return s;
  st->pending_titles.clear();
  st->titles_pending = false;
  return 0;
}

// 292: title lines (item 1) wait for the next output or note; a note (358)
// is stored at its level (510).
Status oda_title(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  Items in(count, items);
  if (!d->state || !d->state->document || count < 2) return 0;
  const AttributeItem& list = items[1];
  if (list.type != kObjectArray) return 0;
  const auto* titles = static_cast<Object* const*>(list.p.ptr);
  DocOdaState* st = d->state;
  if (in.flag(attr::note_object)) {
    auto* node = static_cast<OutputPathNode*>(in.ptr(attr::parent_node));
    if (!node || !titles || list.v.counted.len < 1 || !titles[0]) return 0;
    Object* strings = items[0].type == ty::object ? items[0].v.obj : nullptr;
    return reported(store_note(d, strings, titles[0], node, in.flag(attr::note_kind) ? 1 : 0));
  }
  st->pending_titles.assign(titles, titles ? titles + list.v.counted.len : titles);
  st->titles_pending = true;
  return 0;
}

// A page break: recorded by the document, stored with the next output.
Status oda_page(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  if (!d->state || !d->state->document) return 0;
  const AttributeItem all = item_list(attr::continuation, items, static_cast<uint16_t>(std::max(count, 0)));
  return reported(send(d->state->document, sel::make_page, all));
}

// The start of a procedure's output: the root adapter's own start, then a
// page break, recorded like any other, so that a replay starts each step's
// output on a new page as the live run did.
Status oda_init(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (status_is(s, st::no_method)) s = 0;
  if (failed(s)) return s;
  return send(self, sel::page);
}

// 781: the copy number of the current group's stored values (0: none).
Status oda_process_bygroup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  TraceGuard trace(self, context, selector);
  DocOdaData* d = data(self, context);
  if (count < 1) return st::bad_item;
  if (d->state) d->state->bygroup_number = item_int(items[0]);
  return 0;
}

// Requests the adapter takes without storing anything yet.
Status oda_accept(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// 2620: the document in use (the graph road's callers know it as the manager
// they send 780, 2424, 2805 and properties to).
Status oda_attribute(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem* items, Callable*) {
  DocOdaData* d = data(self, context);
  AttributeItem& it = items[0];
  it = item_obj(it.id, d->state ? d->state->document : nullptr);
  it.status = 0;
  return 0;
}

// 2399: the current directory, as a path from the document's root; the views
// store beside the output it names.
Status oda_directory(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem* items, Callable*) {
  DocOdaData* d = data(self, context);
  AttributeItem& it = items[0];
  it = item_text(it.id, d->state ? std::string_view(d->state->current) : std::string_view("\\"));
  it.status = 0;
  return 0;
}

// 427 and 2640: the destination stores under a default name, in a temporary
// document; the views that store nothing say so unless both are set.
Status oda_flag(AttributeItem* items, bool value) {
  AttributeItem& it = items[0];
  it = item_i32(it.id, value ? 1 : 0);
  it.status = 0;
  return 0;
}

Status oda_default_name(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem* items, Callable*) {
  const DocOdaData* d = data(self, context);
  return oda_flag(items, d->state && d->state->default_name);
}

Status oda_temporary(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem* items, Callable*) {
  const DocOdaData* d = data(self, context);
  return oda_flag(items, d->state && d->state->temporary);
}

// 2621 and 2622: the graphics catalog kept (empty texts when none).
Status oda_catalog(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem* items, Callable*) {
  const DocOdaData* d = data(self, context);
  AttributeItem& it = items[0];
  const bool library = it.id == attr::catalog_library;
  const std::string* kept = !d->state ? nullptr : library ? &d->state->catalog_library : &d->state->catalog_member;
  it = item_text(it.id, kept ? std::string_view(*kept) : std::string_view());
  it.status = 0;
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::document_manager, -1, attraccess::read_only, ty::object, 0, 0, 0},
    {attr::document_directory, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::default_member, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::temporary_document, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::catalog_library, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::catalog_member, -1, attraccess::read_only, ty::text, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::title, oda_title, Bind::instance},
    {sel::page, oda_page, Bind::instance},
    {sel::setup, oda_setup, Bind::instance},
    {sel::end_output, oda_end_output, Bind::instance},
    {sel::presentation, oda_presentation, Bind::instance},
    {sel::dirf, oda_end_dir, Bind::instance},
    {sel::process_bygroup, oda_process_bygroup, Bind::instance},
    {sel::init, oda_init, Bind::instance},
    {sel::term, oda_term, Bind::instance},
    {sel::end_run, oda_accept, Bind::instance},
    {sel::delete_, oda_delete, Bind::instance},
    {sel::refresh, oda_refresh, Bind::instance},
    {sel::add_output, oda_add_output, Bind::instance},
    {sel::directory_start, oda_accept, Bind::instance},
    {sel::bygroup, oda_accept, Bind::instance},
    {sel::dataset, oda_accept, Bind::instance},
    {sel::lockit, oda_accept, Bind::instance},
    {sel::unlock, oda_accept, Bind::instance},
    {attr::document_manager, oda_attribute, Bind::accessor},
    {attr::document_directory, oda_directory, Bind::accessor},
    {attr::default_member, oda_default_name, Bind::accessor},
    {attr::temporary_document, oda_temporary, Bind::accessor},
    {attr::catalog_library, oda_catalog, Bind::accessor},
    {attr::catalog_member, oda_catalog, Bind::accessor},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docoda(ClassRequest* request) {
  return setup_class(request, {"DOCUMENT", "ODA", "YOL.ODA", kModules, kAttributes, sizeof(DocOdaData), 0x801},
                     kMethods);
}
