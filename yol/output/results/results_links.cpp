// When the user renames or deletes a data set, a graph catalog or catalog
// entry, or a stored document through the results window, every results
// directory that shows it follows (`rd_data`, `rd_cat`, `rd_doc`), and so do
// the link copies in "_dslinks_", "_glinks_" and "_doclinks_". Also `fish_tab`,
// which puts the session's TRANTAB table in place of a requested "ASCII".
// Every name here comes from a user: it reaches the store only as a bound
// name, and a path level holding NUL or "." / ".." is refused.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "hostcm/strings.h"
#include "yol/output/results/results_tree.h"

namespace {
// Carries a rename or delete over to the results tree. server_rd_links turns the items into a
// Request, takes the server lock and lets walk descend the results store from its root. For a
// candidate directory, kind_test filters on the stored information and shows asks query_link what
// the directory holds; a match sends rd_dir or rd_dir_delete back to the same object.
// update_copies then rewrites or deletes the numbered members of the link directory for that
// target. An error returned by walk leaves the link copies untouched. fish_tab stands apart and
// shares only the text helpers.
enum class Target { dataset, catalog, document };

// One request, its names read from the items.
struct Request {
  Target target;
  bool remove;
  bool rename_dirs;  // renames the directories that show the target
  // The new names stay empty for a removal, and the entries are filled only for a request about
  // one catalog entry.
  std::string library, name, new_library, new_name, entry, new_entry;
  // While false, a catalog request matches on library and catalog alone, whatever the entry.
  bool has_entry = false;
  std::string label;
  // Tells a label given as empty text, which is still passed on, from no label at all.
  bool has_label = false;
};

// The sizes are compared first, so "ABC" and "ABC " differ; callers trim a blank-padded library
// before they come here.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && wzsteqn(a.data(), size32(a.size()), b.data(),
                                         size32(b.size())) == 1;
}

// An empty start matches any text.
bool starts_ignoring_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && equal_ignoring_case(text.substr(0, start.size()), start);
}

std::string trimmed(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return std::string(t);
}

// A name given for a store path level: refused when it holds NUL or is "." or "..".
Status check_name(std::string_view name) {
  // An empty name is accepted because read_request also leaves a name empty when its item is
  // missing or does not apply.
  if (name.empty()) return 0;
  if (name.find('\0') != std::string_view::npos || name == "." || name == "..") return is_st::bad_name;
  return 0;
}

// Names come by position, and what a position means depends on the selector: item 2 is the entry
// for rd_cat_rename but the new library for a rename. A missing item reads as empty text.
Status read_request(int32_t selector, Items in, Request* r) {
  auto text = [&](int32_t i) { return in.at(i) ? std::string(in.at(i)->text_view()) : std::string(); };
  // rd_cat_rename counts as a removal: it drops one entry from the tree and has no new names.
  r->remove = selector == sel::rd_data_delete || selector == sel::rd_cat_delete || selector == sel::rd_cat_rename ||
              selector == sel::rd_doc_delete;
  r->target = (selector == sel::rd_data || selector == sel::rd_data_delete) ? Target::dataset
              : (selector == sel::rd_doc || selector == sel::rd_doc_delete) ? Target::document
                                                                            : Target::catalog;
  r->library = text(0);
  r->name = text(1);
  if (selector == sel::rd_cat_rename) {  // delete one catalog entry
    r->entry = text(2);
    r->has_entry = true;
  } else if (!r->remove) {
    r->new_library = text(2);
    r->new_name = text(3);
    // Only this selector brings a new entry name, which new_level_name later uses as the
    // directory's new level.
    if (selector == sel::rd_cat_copy) {  // rename one catalog entry
      r->entry = text(4);
      r->new_entry = text(5);
      r->has_entry = true;
    }
  }
  // A directory showing a graph is matched by its own name against the entry. rd_cat brings no new
  // entry, so no directory level changes and only the link copies are updated.
  r->rename_dirs = !r->remove && selector != sel::rd_cat;
  if (selector == sel::rd_doc) {
    // Without a value_type item the directories are renamed; with one, only the value 2 lets that
    // happen.
    if (const AttributeItem* kind = in.find(attr::value_type); kind && item_int(*kind) != 2) r->rename_dirs = false;
  }
  if (const AttributeItem* label = in.find(attr::label); label && label->type == ty::text) {
    r->label = std::string(label->text_view());
    r->has_label = true;
  }
  // All six names are checked before the caller touches the store. The label is left out because
  // it travels as an attribute and not as a path level.
  for (const std::string* n : {&r->library, &r->name, &r->new_library, &r->new_name, &r->entry, &r->new_entry}) {
    Status s = check_name(*n);
    if (failed(s)) return s;
  }
  return 0;
}

// Passed unchanged through the recursion of walk. It holds the Request by reference, so the
// Request must outlive the walk.
struct LinkWalk {
  Object* self;
  ServerData* d;
  const Request& r;
};

// Whether a directory shows the target (asking query_link what it holds).
Status shows(LinkWalk& w, IsHandle dir, std::string_view dir_name, bool* match) {
  *match = false;
  TaskContext* context = w.self->pool ? w.self->pool->owner : nullptr;
  if (w.r.target == Target::dataset) {
    // Eight bytes of blank-padded library, a big-endian 16-bit length and up to 32 bytes of member
    // name: 8 + 2 + 32 = 42.
    uint8_t record[42];
    AttributeItem items[] = {item_i64(0, static_cast<int64_t>(dir)), item_ptr(attr::link_dataset, record)};
    Status s = send(w.self, sel::query_link, std::span<AttributeItem>(items));
    if (failed(s)) return s;
    // The stored names are folded to upper case and then compared exactly, so the request matches
    // only if it carries upper case itself.
    const std::string lib = upper_case(trimmed(std::string_view(reinterpret_cast<char*>(record), 8)));
    // The length is capped at 32 so that the name, which starts at byte 10, cannot run past the
    // 42-byte record.
    const uint16_t n = std::min<uint16_t>(be::load16(record + 8), 32);
    const std::string mem = upper_case(std::string_view(reinterpret_cast<char*>(record + 10), n));
    *match = lib == trimmed(w.r.library) && mem == w.r.name;
    return 0;
  }
  if (w.r.target == Target::catalog) {
    uint8_t record[kGraphRecordSize];
    AttributeItem items[] = {item_i64(0, static_cast<int64_t>(dir)), item_ptr(attr::link_first_graph, record)};
    Status s = send(w.self, sel::query_link, std::span<AttributeItem>(items));
    if (failed(s)) return s;
    // In this record the library lies at bytes 8 to 15, the catalog's length at 16 and its name
    // from 18 on.
    const std::string lib = trimmed(std::string_view(reinterpret_cast<char*>(record + 8), 8));
    const std::string cat(reinterpret_cast<char*>(record + 18), std::min<uint16_t>(be::load16(record + 16), 32));
    bool same = false;
    // A removal compares the request exactly with the upper-cased stored names, while a rename
    // ignores case on both sides. In both, the directory's own name stands for the entry.
    if (w.r.remove) {
      same = upper_case(lib) == trimmed(w.r.library) && upper_case(cat) == w.r.name &&
             (!w.r.has_entry || upper_case(dir_name) == w.r.entry);
    } else {
      same = equal_ignoring_case(lib, trimmed(w.r.library)) && equal_ignoring_case(cat, w.r.name) &&
             (!w.r.has_entry || equal_ignoring_case(dir_name, w.r.entry));
    }
    *match = same;
    return 0;
  }
  AttributeItem items[] = {item_i64(0, static_cast<int64_t>(dir)), item_ptr(attr::task_context, context),
                           item_of(attr::link_document_store, ty::text), item_of(attr::link_document_path, ty::text)};
  Status s = send(w.self, sel::query_link, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  // Both views point at text that free_text gives back below, so the match has to be worked out
  // before that. An empty requested name matches each document of the store.
  const std::string_view store = items[2].text_view(), path = items[3].text_view();
  *match = !store.empty() && equal_ignoring_case(store, w.r.library) &&
           (w.r.name.empty() || starts_ignoring_case(path, w.r.name));
  // The texts return to the task's pool; without a task context or pool nothing is freed.
  auto free_text = [&](AttributeItem& it) {
    if (it.p.text && context && context->pool) pool_free(context->pool, const_cast<char*>(it.p.text));
  };
  free_text(items[2]);
  free_text(items[3]);
  return 0;
}

// Uses only the information already read, which saves a query_link request for directories that
// cannot show the target. Graphs are marked in the flags, the other two targets in the kinds.
bool kind_test(const Request& r, const DirectoryInfo& info) {
  switch (r.target) {
    case Target::dataset: return info.kinds & reskind::dataset;
    case Target::catalog: return info.flags & dirinfo::has_graphs;
    case Target::document: return info.kinds & reskind::document;
  }
  return false;
}

// The new last level of a renamed directory.
std::string new_level_name(const Request& r) {
  if (r.target == Target::dataset) return r.new_name;
  if (r.target == Target::catalog) return r.new_entry;
  // The last backslash is cut at before the "#", so a number on an upper level does no harm:
  // "\A#1\Sales#2" gives "Sales#2" and then "Sales".
  std::string_view path = r.new_name;
  if (const size_t cut = path.rfind('\\'); cut != std::string_view::npos) path = path.substr(cut + 1);
  if (const size_t hash = path.find('#'); hash != std::string_view::npos) path = path.substr(0, hash);
  return std::string(path);
}

// The entries are listed before any is deleted, so a delete under the walk
// cannot move its place; an entry gone meanwhile fails to open and is passed over.
Status walk(LinkWalk& w, IsHandle root, const std::string& root_path) {
  std::vector<std::pair<std::string, int32_t>> entries;
  DirectoryRecord record{};
  Status s = 0;
  while (!failed(s = itemstore_next_entry(root, &record)) && !status_is(s, is_st::end))
    if (record.kind == is_kind::directory) entries.emplace_back(std::string(record.name, record.name_length), record.number);
  if (failed(s)) return s;
  for (const auto& [name, number] : entries) {
    IsHandle dir = 0;
    // The open takes the number by pointer, so it gets a copy and the listed entry stays as it
    // was.
    int32_t n = number;
    if (failed(xysopen(root, &dir, name.data(), size32(name.size()), &n, is_kind::directory,
                       is_access::read, nullptr)))
      continue;
    DirectoryInfo info;
    bool has = false;
    StoreInfo where{};
    s = read_directory_info(dir, &info, &has, &where);
    // The handle's next information call reuses the text: the path is copied first.
    const std::string path = failed(s) ? std::string() : std::string(where.path, static_cast<size_t>(where.path_length));
    const bool candidate = !failed(s) && has && kind_test(w.r, info);
    bool match = false;
    // Only an output directory is asked whether it shows the target. A shared one is searched in
    // turn, with its own path as the root for new names, and never matches itself.
    if (candidate && info.form == dirinfo::form_output) s = shows(w, dir, name, &match);
    if (!failed(s) && candidate && info.form == dirinfo::form_shared) s = walk(w, dir, path);
    // Closed before a rename or delete of this directory is requested; the path was copied, so it
    // outlasts the handle.
    xysclos(dir, 1);
    if (failed(s)) return s;
    if (!match) continue;
    if (w.r.remove) {
      s = send(w.self, sel::rd_dir_delete, item_text(0, path), item_flag(attr::keep_pages, 1));
    } else if (w.r.rename_dirs) {
      // Only the last level changes: under "\Means#1" the new name SALES gives "\Means#1\SALES".
      // At the top root_path is empty, which gives "\SALES".
      const std::string new_path = root_path + "\\" + new_level_name(w.r);
      std::vector<AttributeItem> items = {item_text(0, path), item_text(0, new_path)};
      if (w.r.has_label) items.push_back(item_text(attr::label, w.r.label));
      s = send(w.self, sel::rd_dir, std::span<AttributeItem>(items));
    }
    if (failed(s)) return s;
  }
  return 0;
}

// Reads pairs of a 32-bit length and that many bytes. The end counts as normal only where a length
// would start.
Status read_texts(IsHandle h, std::vector<std::string>* texts) {
  while (true) {
    int32_t n = 0;
    Status s = xysread(h, "i", &n);
    if (status_is(s, is_st::end)) return 0;
    if (s != 0) return failed(s) ? s : st::stream_unreadable;
    // Checked before the string is allocated, so a damaged length cannot ask for a huge or
    // negative size.
    if (n < 0 || n > kIsMaxMember) return st::stream_unreadable;
    std::string t(static_cast<size_t>(n), '\0');
    // An end status here means the text was cut short, so it becomes stream_unreadable although it
    // may not count as a failure.
    if (n > 0 && (s = xysread(h, "*c", n, t.data())) != 0) return failed(s) ? s : st::stream_unreadable;
    texts->push_back(std::move(t));
  }
}

// Opens the member again under its old number, so the copy keeps its place among the others.
Status rewrite(IsHandle root, const char* member, int32_t number, const std::vector<std::string>& texts) {
  IsHandle h = 0;
  int32_t n = number;
  Status s = xysopen(root, &h, member, static_cast<int32_t>(std::strlen(member)), &n, is_kind::member,
                     is_access::write_new, nullptr);
  if (failed(s)) return s;
  for (const std::string& t : texts)
    if (!failed(s)) s = xyswrit(h, "*c", size32(t.size()), t.data());
  // The handle is closed even after a failed write. The write's error goes first, but a failing
  // close is reported too.
  Status c = xysclos(h, 1);
  return failed(s) ? s : c;
}

// A new name, or the stored one when none is given.
std::string keep_or(const std::string& given, const std::string& stored) { return given.empty() ? stored : given; }

// The link copies of the root directory for the target.
Status update_copies(ServerData* d, const Request& r, int32_t selector) {
  const IsHandle root = r.target == Target::dataset ? d->dslinks_dir
                        : r.target == Target::catalog ? d->glinks_dir
                                                      : d->doclinks_dir;
  // The copies in one link directory share this member name and are told apart by number alone.
  const char* member = r.target == Target::dataset ? "_ds_" : r.target == Target::catalog ? "_graph_" : "_document_";
  // A listing reads on from where the handle's last one stopped: a fresh
  // handle starts at the first copy.
  std::vector<int32_t> numbers;
  DirectoryRecord record{};
  IsHandle listing = 0;
  Status s = xysopen(root, &listing, "", 0, nullptr, is_kind::directory, is_access::read, nullptr);
  if (failed(s)) return s;
  while (!failed(s = itemstore_next_entry(listing, &record)) && !status_is(s, is_st::end))
    if (record.kind == is_kind::member) numbers.push_back(record.number);
  xysclos(listing, 1);
  if (failed(s)) return s;
  // The numbers were all collected first, so rewriting or deleting a copy cannot disturb the
  // listing.
  for (int32_t number : numbers) {
    IsHandle h = 0;
    int32_t n = number;
    s = xysopen(root, &h, member, static_cast<int32_t>(std::strlen(member)), &n, is_kind::member, is_access::read,
                nullptr);
    // Unlike a directory in walk, a copy that cannot be opened ends the update.
    if (failed(s)) return s;
    std::vector<std::string> t;
    s = read_texts(h, &t);
    xysclos(h, 1);
    if (failed(s)) return s;
    bool match = false;
    if (r.target == Target::dataset) {
      match = t.size() >= 2 && equal_ignoring_case(t[0], trimmed(r.library)) && equal_ignoring_case(t[1], r.name);
      // Both strings are built before t is replaced, so t[0] can still be read here. A copy of
      // WORK and A renamed to B without a new library becomes WORK and B.
      if (match && !r.remove) t = {keep_or(r.new_library, t[0]), r.new_name};
    } else if (r.target == Target::catalog) {
      match = t.size() >= 3 && equal_ignoring_case(t[0], trimmed(r.library)) && equal_ignoring_case(t[1], r.name) &&
              (!r.has_entry || t[2] == r.entry);
      // A rename of the whole catalog keeps the stored entry; only rd_cat_copy puts a new one in.
      if (match && !r.remove)
        t = {keep_or(r.new_library, t[0]), r.new_name, selector == sel::rd_cat_copy ? r.new_entry : t[2]};
    } else {
      match = t.size() >= 2 && equal_ignoring_case(t[0], r.library) && starts_ignoring_case(t[1], r.name);
      // The part behind the matched start is kept: with name "\Rep" and new name "\New",
      // "\rep\Sales#1" becomes "\New\Sales#1". The match has shown that t[1] is at least as long
      // as the name, so substr stays in range.
      if (match && !r.remove) t = {keep_or(r.new_library, t[0]), r.new_name + t[1].substr(r.name.size())};
    }
    if (!match) continue;
    s = r.remove ? xysdel(root, member, static_cast<int32_t>(std::strlen(member)), number)
                 : rewrite(root, member, number, t);
    // Copies changed before a failure stay changed; nothing is rolled back.
    if (failed(s)) return s;
  }
  return 0;
}
}  // namespace

YOL_METHOD(server_rd_links) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  Request r{};
  Status s = read_request(selector, Items(count, items), &r);
  if (failed(s)) return s;
  // Without a results store there is nothing to follow. A refused name still fails, because the
  // request is read first.
  if (!d->results_store) return 0;
  // Held until the method returns, so the requests walk sends to this object go out under the
  // lock.
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  IsHandle root = 0;
  s = xysopen(d->results_store, &root, "\\", 1, nullptr, is_kind::directory, is_access::read, nullptr);
  if (failed(s)) return s;
  LinkWalk w{self, d, r};
  // The empty root path makes new top-level paths start with a single backslash.
  if (r.remove || r.rename_dirs) s = walk(w, root, std::string());
  xysclos(root, 1);
  if (failed(s)) return s;
  return update_copies(d, r, selector);
}

// Writes the table name blank-padded to 32 bytes and its real length. When the option is missing
// or yields no name, both arguments keep what the caller put there.
void fish_tab(int16_t* length, char name[32]) {
  std::string value;
  if (failed(xoptcgt("TRANTAB", &value)) || value.empty()) return;
  std::string_view v = value;
  if (!v.empty() && v.front() == '(') v.remove_prefix(1);
  const size_t comma = v.find(',');
  // Only the part before the first comma counts: "(latin1,wlatin1)" gives "latin1", stored as
  // LATIN1 with length 6.
  std::string table = comma == std::string_view::npos ? trimmed(v) : std::string(v.substr(0, comma));
  if (table.empty()) return;
  // Cut to 32 before the copy below, which writes the whole string into the 32-byte name.
  table = upper_case(table.substr(0, 32));
  std::memset(name, ' ', 32);
  std::memcpy(name, table.data(), table.size());
  *length = static_cast<int16_t>(table.size());
  xpmlog(580, 239, {table});
}
