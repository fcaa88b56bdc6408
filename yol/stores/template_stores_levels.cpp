// The folders a template name needs in a store, and the new copy of its last
// level, all inside one write transaction of the store.
#include <cstring>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/stores/os_manager.h"
#include "yol/stores/template_lookup.h"
#include "yol/stores/template_stores.h"

namespace {
constexpr int32_t kReplaceMessage = 164;
constexpr int32_t kMessages = 580;

// Cuts at each backslash. The loop also visits i == path.size(), which closes the final piece, so
// even an empty path gives one level; open_last relies on that for levels.back() and levels.size()
// - 1.
std::vector<std::string> split_levels(const std::string& path) {
  std::vector<std::string> levels;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    levels.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return levels;
}

// The template name up to and including level i, with the entry's separator.
std::string name_upto(const std::vector<std::string>& levels, size_t i, char separator) {
  // Levels {"a", "b", "c"} with i = 1 and separator '.' give "a.b".
  std::string out;
  for (size_t k = 0; k <= i; ++k) {
    if (k) out += separator;
    out += levels[k];
  }
  return out;
}

// Step 2: an existing level (that is no link) must be of the kind expected.
Status check_level(IsHandle parent, const std::string& level, bool folder, const std::string& upto, bool* exists,
                   int32_t* number) {
  StoreInfo info{};
  Status s = xysinfo(parent, &info, level.data(), size32(level.size()), 0, 0x41a);
  *exists = !failed(s);
  *number = *exists ? info.number : 0;
  // A missing level answers 0 with *exists false, so that the callers can go on to create it;
  // other failures are passed on.
  if (!*exists) return status_is(s, is_st::not_found) ? 0 : s;
  if (info.kind == is_kind::link) return 0;
  const int32_t kind = item_record_kind(info.info, info.info_length, info.entry_type);
  // A four-byte record is compared with the old kind codes, a record of another length with the
  // current ones. Empty information passes as either kind.
  const bool old_style = info.info_length == 4;
  const bool found_item = kind == (old_style ? itemkind::old_item : itemkind::item);
  const bool found_folder = kind == (old_style ? itemkind::old_folder : itemkind::folder);
  if (info.info_length == 0 || (folder ? found_folder : found_item)) return 0;
  // An item found where a folder is needed has a status of its own; the other mismatches share
  // wrong_level_kind.
  wrmksub({upto});
  return folder && found_item ? osmst::folder_is_template : osmst::wrong_level_kind;
}

Status open_level(IsHandle parent, const std::string& level, int32_t kind, int32_t access, int32_t* number,
                  OpenRecord* record, IsHandle* out) {
  return xysopen(parent, out, level.data(), size32(level.size()), number, kind, access, record);
}

// The folders above the last level, made when missing.
Status open_folders(const std::vector<std::string>& levels, char separator, LevelChain* c) {
  uint8_t record[kItemRecordSize];
  encode_item_record(0, itemkind::folder, record);
  std::string made_path;
  c->parent = c->txn;
  // Stops before the last level, which open_last handles. A path of one level opens no folder and
  // leaves the parent at the transaction.
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    bool exists = false;
    int32_t number = 0;
    Status s = check_level(c->parent, levels[i], true, name_upto(levels, i, separator), &exists, &number);
    if (failed(s)) return s;
    OpenRecord r{};
    r.info = record;
    r.info_length = kItemRecordSize;
    IsHandle h = 0;
    // The chain is updated only after the open succeeds, so a failure here leaves in it just what
    // undo has to take back.
    if (failed(s = open_level(c->parent, levels[i], is_kind::directory, is_access::update, nullptr, &r, &h))) return s;
    made_path += (i ? "\\" : "") + levels[i];
    // Only the topmost new folder is noted. For "a\b\c\d" with "a" present and "b" and "c"
    // missing, made becomes "a\b" and stays so when "c" is opened.
    if (!exists && c->made.empty()) c->made = made_path;
    if (!c->first_folder) c->first_folder = h;
    c->parent = h;
  }
  return 0;
}

// The last level, as a new copy of its name.
Status open_last(const std::vector<std::string>& levels, std::string_view name, char separator, const LevelSpec& spec,
                 LevelChain* c, bool* replaced) {
  c->last = levels.back();
  bool exists = false;
  Status s =
      check_level(c->parent, c->last, false, name_upto(levels, levels.size() - 1, separator), &exists, &c->replaces);
  if (failed(s)) return s;
  *replaced = exists;
  if (exists && spec.trace_replace) xpmlog(kMessages, kReplaceMessage, {std::string(name)});
  uint8_t record[kItemRecordSize];
  encode_item_record(spec.check_value, itemkind::item, record);
  OpenRecord r{};
  r.info = record;
  r.info_length = kItemRecordSize;
  r.label = spec.label.data();
  r.label_length = size32(spec.label.size());
  // undo deletes the copy only when the number is above 0, so with -1 an open that sets no number
  // leads to no delete.
  c->number = -1;
  const int32_t kind = spec.link ? is_kind::link : is_kind::directory;
  return open_level(c->parent, c->last, kind, is_access::write_new, &c->number, &r, &c->item);
}

// Takes back what a failed item made: its new copy and the folders made for it.
void undo(LevelChain* c) {
  // The order matters: the copy is deleted through the parent, which is the first folder itself
  // when the path has two levels, so that folder is closed only afterwards. The transaction stays
  // open for the last delete and is closed by close_levels.
  if (c->item) xysclos(c->item, 0);
  if (c->number > 0) xysdel(c->parent, c->last.data(), size32(c->last.size()), c->number);
  if (c->first_folder) xysclos(c->first_folder, 0);
  if (!c->made.empty()) xysdel(c->txn, c->made.data(), size32(c->made.size()), 0);
}
}  // namespace

Status open_levels(PathEntry* e, const std::string& path, std::string_view name, const LevelSpec& spec,
                   LevelChain* chain, bool* replaced) {
  *chain = LevelChain{};
  *replaced = false;
  Status s = xysopen(e->store, &chain->txn, "", 0, nullptr, is_kind::directory, is_access::update, nullptr);
  if (failed(s)) return s;
  const std::vector<std::string> levels = split_levels(path);
  s = open_folders(levels, e->separator, chain);
  if (!failed(s)) s = open_last(levels, name, e->separator, spec, chain, replaced);
  // The chain is undone and reset here, and the status of the closing is dropped in favour of the
  // first error. After a success the caller still owes a call of close_levels.
  if (failed(s)) close_levels(chain, false);
  return s;
}

Status close_levels(LevelChain* c, bool ok) {
  Status s = 0;
  if (ok) {
    s = xysclos(c->item, 0);
    // Cleared even when the close fails, so that undo does not close the same handle again.
    c->item = 0;
    // The new copy takes over the number of the one it replaces: with replaces 3 and number 7,
    // copy 7 is moved to 3 under the same name and parent. A new name has replaces 0 and needs no
    // move.
    if (!failed(s) && c->replaces > 0 && c->replaces != c->number) {
      int32_t target = c->replaces;
      const auto n = size32(c->last.size());
      s = xysmove(c->parent, c->last.data(), n, c->number, c->parent, c->last.data(), n, &target);
    }
  }
  if (!ok || failed(s)) undo(c);
  Status t = xysclos(c->txn, 0);
  *c = LevelChain{};
  // An earlier failure wins over the status of closing the transaction; with ok false, s is still
  // 0 and the closing status is the answer.
  return failed(s) ? s : t;
}
