// ins_replay: stored output sent back through the session's document manager
// as if the procedures that made it ran again. The walk opens the named entry
// (a whole document from its root when none is named), opens a group for each
// directory above it, and then, through the document's iterator, a group for
// every directory it enters (ended when the walk comes back up), each stored
// output restored and handed to the manager's `replay`, each note as a
// `title` with its note flag. The manager sees `init` first and `term` last.
//
// Before each output or note the system TITLE and FOOTNOTE lines stored with
// it are set (unless 944, or 59, and 2729 ask to keep the current ones), and
// the session's lines are set back when the replay ends, also after a failure.
// Item 0 names what is replayed: a path (text or path node) of this
// document, nothing (the whole document), or a list of (document, path)
// pairs replayed in one step. Before each entry its page events, its
// by-group and its template titles go to the manager as they were stored
// (replay_context.cpp); the page events stored after it follow it.
#include <algorithm>
#include <string>
#include <vector>

#include "destinations/document/adapter/doc_catalog_copy.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/replay_context.h"
#include "destinations/document/document/replay_method.h"
#include "destinations/document/document/replay_scalars.h"
#include "destinations/document/document/restore_internal.h"
#include "host/services/by_titles.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/services/titles.h"
#include "yol/include/session_trace.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kNoManager = st::make(0x8012200Eu);
constexpr int32_t kMessageTable = 580, kHiddenMet = 386;
constexpr int32_t kOutputEntry = 1, kNoteEntry = 2;
constexpr int32_t kViewKind = 0xFFF000, kSegmentView = 0x100000;  // app_data: the view that stored an output
constexpr int32_t kTreeView = 0x2000;
constexpr uint16_t kObjectArray = 26;  // a counted array of objects

constexpr int32_t kMaxLineLength = 32767;  // a stored line longer than this is damage
constexpr size_t kExpandedMost = 512;      // a line offered for expansion is cut to this

// The system lines of one kind: whether the replay sets them, the record it
// set last (of `document`), and the session's lines before the replay.
struct LineSet {
  TitleKind kind;
  char graphics;  // ggtfupd's kind
  bool replayed = true;
  bool expanded = false;  // the lines set were expanded with a by-group's values
  int32_t current = 0;
  Object* document = nullptr;
  std::vector<std::string> saved;
};

struct Replay {
  Object* manager = nullptr;
  Pool* pool = nullptr;          // restored objects, dropped whole at the end
  ReplayContext context;         // pages, titles and the by-group sent before entries
  int32_t depth_limit = -1;
  bool hidden_seen = false;
  Object* scalars = nullptr;     // the scalar overrides (null: none), in the pool
  std::string template_name;     // replaces the template an output entry named directly names (empty: none)
  LineSet lines[2] = {{TitleKind::title, 'T'}, {TitleKind::footnote, 'F'}};
};

Status set_line(TitleKind kind, int32_t line, std::string_view text) {
  const std::string_view cut = text.substr(0, std::min(text.size(), titles::kMaxLength));
  return kind == TitleKind::title ? xtittst(line, cut.data(), int32_t(cut.size()))
                                  : xtitfst(line, cut.data(), int32_t(cut.size()));
}

// Sets the lines of a kind (none: cleared); with a by view, each line is
// first expanded with the current by-group's values.
Status set_lines(const LineSet& l, const std::vector<std::string>& texts, Object* by_view = nullptr) {
  Status s = set_line(l.kind, 1, {});
  for (size_t i = 0; i < texts.size() && !failed(s); ++i) {
    std::string text = texts[i].substr(0, std::min(texts[i].size(), kExpandedMost));
    if (by_view) s = xbytitl(by_view, &text);
    if (!failed(s)) s = set_line(l.kind, int32_t(i) + 1, text);
  }
  if (!failed(s)) s = ggtfupd(l.graphics);
  return s;
}

// A stored set of system lines: the word, the count (0 to 10), then each
// line's length (within what a line may hold) and its bytes.
Status read_system_lines(IsHandle store, int32_t number, std::vector<std::string>* texts) {
  const std::string pool(docpool::systitles);
  IsHandle m = 0;
  int32_t n = number;
  Status s = xysopen(store, &m, pool.c_str(), int32_t(pool.size()), &n, is_kind::member, is_access::read, nullptr);
  if (failed(s)) return s;
  int64_t word = 0;
  int32_t count = 0;
  s = xysread(m, "l", &word);
  if (s == 0) s = xysread(m, "i", &count);
  if (s == 0 && (count < 0 || count > titles::kLines)) s = docst::damaged;
  for (int32_t i = 0; i < count && s == 0; ++i) {
    int32_t length = 0;
    s = xysread(m, "i", &length);
    if (s == 0 && (length < 0 || length > kMaxLineLength)) s = docst::damaged;
    std::string text(size_t(std::max(length, 0)), '\0');
    if (s == 0 && length > 0) s = xysread(m, "*c", length, text.data());
    texts->push_back(std::move(text));
  }
  xysclos(m, 0);
  return s == 0 ? 0 : (failed(s) ? s : docst::damaged);
}

// The system lines stored with an object (key 3 TITLE, key 7 FOOTNOTE): set
// when they differ from those set last; a key of 0 after a set clears them.
// While a by-group is open, the lines (stored, or the session's when they are
// kept) are expanded with its current values before every entry, and set
// again unexpanded once it has ended.
Status replay_system_lines(Replay& r, Object* document, IsHandle store, const doc_entry_ext& object) {
  const int32_t keys[2] = {object.keys[objkey::system_titles], object.keys[objkey::system_footnotes]};
  Object* view = r.context.by_view;
  for (int i = 0; i < 2; ++i) {
    LineSet& l = r.lines[i];
    if (l.document != document) l.current = 0;
    l.document = document;
    const bool again = view || l.expanded;
    if (!l.replayed) {
      if (Status s = again ? set_lines(l, l.saved, view) : 0; failed(s)) return s;
      l.expanded = view != nullptr;
      continue;
    }
    if (keys[i] == l.current && !again) continue;
    std::vector<std::string> texts;
    if (keys[i] != 0) {
      Status s = read_system_lines(store, keys[i], &texts);
      if (failed(s)) return s;
    }
    if (Status s = set_lines(l, texts, view); failed(s)) return s;
    l.current = keys[i];
    l.expanded = view != nullptr;
  }
  return 0;
}

// The context of an entry, in the order the destinations met it when it was
// made: page events (a failure there loses only the break), the by-group,
// the system lines, the template titles.
Status replay_before(Replay& r, PathOpen& p, const doc_entry_ext& object) {
  replay_context_enter(r.context, p.document);
  if (Status s = replay_pages(r.context, p, object.keys[objkey::pages_before]); failed(s)) xprrlog(0, s);
  Status s = replay_bygroup(r.context, p, object.keys[objkey::bygroup_buffers], object.keys[objkey::bygroup_meta]);
  if (!failed(s)) s = replay_system_lines(r, p.document, p.store, object);
  if (!failed(s)) s = replay_titles(r.context, p, object.keys[objkey::template_titles]);
  return s;
}

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// A group for a directory: its name and label as string handles.
Status open_group(Replay& r, DocumentData* d, std::string_view name, std::string_view label) {
  Object* strings = d->string_manager;
  const StringHandle n = yolv::yolstxt(strings, name.data(), int32_t(name.size()));
  const StringHandle l = label.empty() ? n : yolv::yolstxt(strings, label.data(), int32_t(label.size()));
  if (!n || !l) return docst::no_memory;
  AttributeItem items[] = {handle_item(attr::name, n), handle_item(attr::label, l)};
  return send(r.manager, sel::group_nested, std::span<AttributeItem>(items));
}

Status end_group(Replay& r) { return send(r.manager, sel::end_group); }

std::string tag_text(DocumentData* d, const OutputPathNode* n) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!n->tag || failed(yolv::yolgstr(d->string_manager, n->tag, &text, &length)) || !text) return {};
  return std::string(text, size_t(length));
}

// A restored output's data object reads its stored rows from the output's
// pooled directory (its "_data_"); its formats it finds from the store's root.
Status rows_from(Object* output, IsHandle dir) {
  AttributeItem data = item_of(attr::data_object, ty::object);
  if (failed(send(output, sel::get_attrs, data)) || data.status != 0 || !data.v.obj) return 0;
  return send(data.v.obj, sel::set_attrs, item_stream(attr::item_store, dir));
}

// A tree's records lie in the "_data_" of its pooled directory, and the tree
// reads them from the directory it is given; a table's data object is given
// the pooled directory itself. *tree_dir is the caller's to close.
Status data_home(const doc_entry_ext& h, IsHandle dir, IsHandle* tree_dir, IsHandle* home) {
  *home = dir;
  if ((h.app_data & kViewKind) != kTreeView) return 0;
  static constexpr char kData[] = "_data_";
  Status s = xysopen(dir, tree_dir, kData, int32_t(sizeof kData - 1), nullptr, is_kind::directory, is_access::read,
                     nullptr);
  if (!failed(s)) *home = *tree_dir;
  return s;
}

// A stored graphics segment is drawn from its catalog entry: an output whose
// entry is gone is not replayed (and is named in the log as such). An output
// without a data object names no segment to look for.
Status segment_there(Object* output, Object* strings) {
  AttributeItem data = item_of(attr::data_object, ty::object);
  if (failed(send(output, sel::get_attrs, data)) || data.status != 0 || !data.v.obj) return 0;
  return verify_segment(data.v.obj, strings);
}

// Scalar overrides, when the caller gave them, reach each output it restores.
// A replacement template goes only to an output entry the caller named (a
// directory holds tables of every shape, one template fits none of them),
// and only when the output names its template: one stored with the output
// stays its own.
Status adjust_output(Replay& r, DocumentData* d, Object* output, bool named) {
  if (named && !r.template_name.empty()) {
    AttributeItem stored = item_of(attr::stored_template_name, ty::handle);
    Status s = send(output, sel::get_attrs, stored);
    if (failed(s)) return s;
    if (stored.status == 0 && stored.v.ptr) {
      AttributeItem given = item_of(attr::stored_template_name, ty::handle);
      given.v.ptr = yolv::yolstxt(d->string_manager, r.template_name.data(), int32_t(r.template_name.size()));
      if (!given.v.ptr) return docst::no_memory;
      if (failed(s = send(output, sel::set_attrs, given))) return s;
    }
  }
  return r.scalars ? send(output, sel::override_scalars, item_obj(attr::positional, r.scalars)) : 0;
}

// One stored output or note of a document, restored from its pooled object
// and handed to the manager.
Status replay_object(Replay& r, Object* document, const doc_entry_ext& h, std::string_view name,
                     std::string_view label, bool named) {
  const int32_t kind = h.app_data & 0xFF;
  if (kind != kOutputEntry && kind != kNoteEntry) return 0;
  PathOpen p;
  p.document = document;
  p.data = document_data(document, document_class());
  Status s = open_document_store(document_name(p.data), is_access::read, &p.store);
  IsHandle dir = 0;
  int32_t n = h.keys[objkey::meta];
  const std::string pool(docpool::objs);
  if (!failed(s))
    s = xysopen(p.store, &dir, pool.c_str(), int32_t(pool.size()), &n, is_kind::directory, is_access::read, nullptr);
  if (s > 0) s = docst::damaged;
  doc_entry_ext object{};
  if (!failed(s)) s = read_header(pool_ref(p, docpool::objs, h.keys[objkey::meta]), &object);
  if (!failed(s)) s = replay_before(r, p, object);
  Object* restored = nullptr;
  IsHandle tree_dir = 0;
  int32_t flag = 0;
  if (!failed(s)) {
    s = kind == kOutputEntry ? restore_output_helper(p, dir, object, name, label, r.pool, &restored)
                             : restore_note_helper(p, dir, name, label, r.pool, &restored, &flag);
  }
  // The store stays open while the output replays: its data object reads
  // its formats and rows from it.
  if (!failed(s) && kind == kOutputEntry) {
    if ((h.app_data & kViewKind) == kSegmentView) s = segment_there(restored, p.data->string_manager);
    IsHandle home = 0;
    if (!failed(s)) s = data_home(h, dir, &tree_dir, &home);
    if (!failed(s)) s = rows_from(restored, home);
    if (!failed(s)) s = adjust_output(r, p.data, restored, named);
    if (!failed(s)) s = send(r.manager, sel::replay, item_obj(attr::positional, restored));
  } else if (!failed(s)) {
    AttributeItem note = item_of(attr::positional, kObjectArray);
    note.p.ptr = &restored;
    note.v.counted.len = 1;
    AttributeItem items[] = {note, item_flag(attr::note_list, 1), item_flag(attr::note_kind, flag)};
    s = send(r.manager, sel::title, std::span<AttributeItem>(items));
  }
  if (!failed(s)) s = replay_pages(r.context, p, object.keys[objkey::pages_after]);
  if (restored) host_delete(restored);
  if (tree_dir) xysclos(tree_dir, 0);
  if (dir) xysclos(dir, 0);
  if (p.store) xysclos(p.store, 0);
  if (failed(s))
    host_log_error("Document " + std::string(document_name(p.data)) + ", entry " + std::string(name) +
                   " was not replayed" + (status_is(s, st::reported) ? "." : ": " + host_status_text(s)));
  return s;
}

// The directories a walk has entered: true for those it opened a group for
// (a hidden directory is entered without one).
using Opened = std::vector<bool>;

Status close_levels(Replay& r, Opened& opened, size_t down_to) {
  Status s = 0;
  while (opened.size() > down_to) {
    if (opened.back()) {
      Status e = end_group(r);
      if (!failed(s)) s = e;
    }
    opened.pop_back();
  }
  return s;
}

// A failure of one entry's rows, after which the walk can go on with the next.
bool unreadable(Status s) {
  return status_is(s, docst::damaged) || status_is(s, st::stream_unreadable) || status_is(s, is_st::not_found);
}

// Every entry below a directory, as the iterator delivers them.
Status walk_directory(Replay& r, Object* document, const std::string& path) {
  AttributeItem attach[] = {item_obj_out(attr::positional), item_text(attr::positional, path),
                            item_i32(attr::depth_limit, r.depth_limit)};
  Status s = send(document, sel::new_iter, std::span<AttributeItem>(attach));
  if (failed(s)) return s;
  Object* iterator = attach[0].v.obj;
  Opened opened;
  Status first = 0;  // the first entry that failed
  int32_t last_level = 0;
  for (;;) {
    AttributeItem next[] = {item_of(attr::positional, ty::flag),     item_i32(attr::entry_type_mask, ~dochdr::system_item),
                            item_of(attr::name, ty::text),           item_of(attr::label, ty::text),
                            item_of(attr::entry_depth, ty::i32),     item_of(attr::entry_info, ty::pointer),
                            item_of(attr::document, ty::object)};
    s = send(iterator, sel::next, std::span<AttributeItem>(next));
    if (s == 0 && item_int(next[0])) break;
    if (s != 0 && !failed(s)) continue;  // a link that leads nowhere: logged, the walk goes on
    if (failed(s)) {
      // An entry that cannot be read was named in the log; the walk goes on
      // with the next one it can reach, and the replay ends failed.
      if (!failed(first)) first = s;
      if (!unreadable(s)) break;
      s = 0;
      continue;
    }
    const int32_t level = next[4].v.i32;
    if (failed(s = close_levels(r, opened, size_t(level)))) break;
    // Back at the top: the by-group of the entries below ends.
    if (level == 0 && last_level > 0 && failed(s = end_replay_bygroup(r.context))) break;
    last_level = level;
    doc_entry_ext h{};
    decode_doc_entry_ext(static_cast<const uint8_t*>(next[5].v.ptr), &h);
    Object* holder = next[6].type == ty::object && next[6].v.obj ? next[6].v.obj : document;
    const bool hidden = h.app_data & dochdr::hidden;
    r.hidden_seen = r.hidden_seen || hidden;
    if (h.type_flags & doctype::directory) {
      if (r.depth_limit != -1 && level >= r.depth_limit) continue;
      if (!hidden && failed(s = open_group(r, document_data(holder, document_class()), next[2].text_view(),
                                           next[3].text_view())))
        break;
      opened.push_back(!hidden);
    } else if (!hidden && (h.type_flags & doctype::object)) {
      // An entry that cannot be replayed is named in the log; the walk goes on.
      const Status e = replay_object(r, holder, h, next[2].text_view(), next[3].text_view(), false);
      if (failed(e) && !failed(first)) first = e;
    }
  }
  Status closed = close_levels(r, opened, 0);
  if (Status e = end_replay_bygroup(r.context); !failed(closed)) closed = e;
  host_delete(iterator);
  if (failed(s)) return s;
  return failed(first) ? first : closed;
}

// One named entry (or the root): the groups of its ancestors around it.
Status replay_path(Replay& r, Object* document, const AttributeItem* item) {
  PathOpen p;
  p.document = document;
  p.data = document_data(document, document_class());
  const AttributeItem root = item_text(attr::positional, "\\");
  Status s = open_item_path(p, item ? item : &root, pathaccess::read);
  if (failed(s)) {
    path_failure(p.data, p.path, s);
    close_path(p, false);
    return s;
  }
  doc_entry_ext h{};
  decode_doc_entry_ext(p.path->entry_header, &h);
  const bool is_root = p.path->name_length == 0;
  std::vector<const OutputPathNode*> above;
  for (const OutputPathNode* n = p.path->parent; n && n->name_length; n = n->parent) above.insert(above.begin(), n);
  const std::string name(output_path_name(p.path), size_t(p.path->name_length));
  const std::string label = tag_text(p.data, p.path);
  const std::string text = is_root ? std::string("\\") : path_text(p.path);
  Object* holder = p.document;
  DocumentData* data = p.data;
  std::vector<std::pair<std::string, std::string>> groups;
  for (const OutputPathNode* n : above)
    groups.emplace_back(std::string(output_path_name(n), size_t(n->name_length)), tag_text(data, n));
  // The walk reads the document by itself: the path is closed first (a
  // document a link led to stays with the walk until it ends).
  Object* kept = p.switched;
  p.switched = nullptr;
  close_path(p, false);
  if (h.app_data & dochdr::hidden) {
    r.hidden_seen = true;
    if (kept) host_delete(kept);
    return 0;
  }
  size_t opened = 0;
  for (const auto& [group, group_label] : groups) {
    if (failed(s = open_group(r, data, group, group_label))) break;
    ++opened;
  }
  if (!failed(s)) {
    if (h.type_flags & doctype::object) {
      s = replay_object(r, holder, h, name, label, true);
      if (Status e = end_replay_bygroup(r.context); !failed(s)) s = e;
    } else {
      bool own = false;
      if (!is_root && !failed(s = open_group(r, data, name, label))) own = true;
      if (!failed(s)) s = walk_directory(r, holder, text);
      if (own) {
        Status e = end_group(r);
        if (!failed(s)) s = e;
      }
    }
  }
  for (; opened > 0; --opened) {
    Status e = end_group(r);
    if (!failed(s)) s = e;
  }
  if (kept) host_delete(kept);
  return s;
}

// A list of elements, each a pair {0, 12: document}, {0, 20: path text (empty:
// the whole document)}, replayed in order in one step: a failing element is
// logged (it names document and path) and the next one replays.
Status replay_list(Replay& r, const AttributeItem& list) {
  Status first = 0;
  const uint16_t n = list.v.counted.len;
  for (uint16_t i = 0; i + 1 < n; i += 2) {
    const AttributeItem& document = list.p.items[i];
    const AttributeItem& path = list.p.items[i + 1];
    if (document.type != ty::object || !document.v.obj) continue;
    const bool whole = path.type != ty::text || path.text_view().empty();
    // What fails is logged where it fails, naming document and entry; the
    // statement fails with the first of them.
    const Status s = replay_path(r, document.v.obj, whole ? nullptr : &path);
    if (failed(s) && !failed(first)) first = s;
  }
  return first;
}
}  // namespace

Status doc_ins_replay(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = document_data(self, context);
  Replay r;
  r.manager = manager_of(d);
  if (!r.manager) return kNoManager;
  Items in(count, items);
  r.depth_limit = in.i32(attr::depth_limit, -1);
  if (const AttributeItem* t = in.find(attr::template_name); t && t->type == ty::text) r.template_name = t->text_view();
  r.pool = wmrpc(0, 1024, 0, nullptr);
  if (!r.pool) return docst::no_memory;
  r.context.manager = r.manager;
  r.context.pool = r.pool;
  const AttributeItem* path = in.at(0);
  const AttributeItem* list = path && path->type == ty::list ? path : nullptr;
  if (path && path->type != ty::text && path->type != ty::pointer && path->type != ty::v64) path = nullptr;
  // The session's lines, kept to be set back; those the replay sets start empty.
  const bool keep[2] = {in.flag(attr::system_titles) || in.flag(attr::titles_kept), in.flag(attr::system_footnotes)};
  for (int i = 0; i < 2; ++i) {
    LineSet& l = r.lines[i];
    for (int32_t n = 1, last = host_title_count(l.kind); n <= last; ++n) l.saved.push_back(host_title(l.kind, n));
    l.replayed = !keep[i];
    if (l.replayed) set_lines(l, {});
  }
  if (const AttributeItem* data_set = in.find(attr::open_dataset); data_set && data_set->v.i64 != 0) {
    Status built = build_scalars(DsHandle(data_set->v.i64), r.pool, d->string_manager, &r.scalars);
    if (failed(built)) {
      xmpoold(r.pool);
      return built;
    }
  }
  const AttributeItem* given = in.find(attr::replay_destinations);
  AttributeItem init[] = {item_ptr(attr::positional, nullptr),
                          given ? *given : item_list(attr::replay_destinations, nullptr, 0)};
  Status s = send(r.manager, sel::init, std::span<AttributeItem>(init));
  if (!failed(s) && list) {
    s = replay_list(r, *list);
  } else if (!failed(s)) {
    const Status walked = replay_path(r, self, path);
    if (walked != 0) xprrlog(1, walked);
    s = walked;
  }
  const Status ended = send(r.manager, sel::term, item_obj(attr::positional, r.manager));
  for (const LineSet& l : r.lines) set_lines(l, l.saved);
  if (r.hidden_seen) xpmlog(kMessageTable, kHiddenMet);
  xmpoold(r.pool);
  return failed(s) ? s : ended;
}
