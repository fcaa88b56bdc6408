/*
 * Turns a path object into level names, then walks those names through a document to find or make
 * the directory they spell. doc_take_directory copies the names out and releases the path object;
 * doc_enter_directory takes such a list and extends *path one level at a time, so each lookup or
 * creation starts from the directory just entered. Lookups and entry counts open their path for
 * reading and close it before returning.
 */
#include "destinations/document/adapter/doc_directory.h"

#include <algorithm>

#include "destinations/document/document/doc_paths.h"
#include "destinations/document/document/storage_support.h"
#include "hostcm/entry_keys.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kEntryDirectory = 1, kDirectoryData = 4;
constexpr int32_t kUpdateBit = 8;

// The copy number of a directory that is there (0 when it is not), asked
// without a message: a missing level is no failure here.
int32_t directory_there(Object* document, const std::string& path) {
  PathOpen p;
  p.document = document;
  p.data = document_data(document, document_class());
  const AttributeItem item = item_text(attr::positional, path);
  const Status s = open_item_path(p, &item, pathaccess::read);
  doc_entry_ext h{};
  int32_t number = 0;
  if (!failed(s) && p.path && p.path->entry_header) {
    decode_doc_entry_ext(p.path->entry_header, &h);
    number = p.path->current_dir_number;
  }
  close_path(p, false);
  // A directory found with number 0 is answered as 1, since the caller takes 0 for missing; after
  // a failed open h is still zeroed, which gives 0.
  return (h.type_flags & doctype::directory) != 0 ? std::max(number, 1) : 0;
}

// The level's name without a copy number, and with the one given.
std::string numbered(const std::string& level, int32_t number) {
  // A number already in the level is replaced: "Sales#2" with 3 gives "Sales#3", and with 0 just
  // "Sales".
  const std::string name = level.substr(0, level.find('#'));
  return number > 0 ? name + "#" + std::to_string(number) : name;
}

std::string below(const std::string& directory, const std::string& name) {
  return (directory == "\\" ? directory : directory + "\\") + name;
}
}  // namespace

Status doc_directory_entries(Object* document, const std::string& path, int32_t* count) {
  *count = 0;
  PathOpen p;
  p.document = document;
  p.data = document_data(document, document_class());
  const AttributeItem item = item_text(attr::positional, path);
  Status s = open_item_path(p, &item, pathaccess::read);
  std::vector<DirEntry> entries;
  if (!failed(s) && !p.path) s = st::bad_item;
  if (!failed(s)) s = directory_entries(p.path->results_dir, entry_ref(p, p.path), &entries);
  close_path(p, false);
  *count = size32(entries.size());
  return s;
}

std::vector<std::string> doc_take_directory(OutputPathNode* node) {
  std::vector<std::string> levels;
  if (!node) return levels;
  OutputPathNode* first = node->root ? node->root : node;
  // The walk stops after the node handed over, so levels below it are left out.
  for (OutputPathNode* n = first; n; n = n == node ? nullptr : n->child) {
    if (n->name_length <= 0) continue;
    std::string level(output_path_name(n), static_cast<size_t>(n->name_length));
    if (n->sequence > 0) level += "#" + std::to_string(n->sequence);
    levels.push_back(std::move(level));
  }
  // The release comes last because the names are read from the nodes.
  yolv::yoldelp(&first, nullptr);
  return levels;
}

Status doc_enter_directory(Object* document, const std::vector<std::string>& levels, int32_t access,
                           std::string_view label, bool empty_first, std::string* path) {
  *path = "\\";
  // Access 10 contains bit 8, so existing levels are looked for first; access 2 does not, and
  // making is true from the first level.
  bool making = (access & kUpdateBit) == 0;
  for (const std::string& level : levels) {
    const std::string next = below(*path, level);
    if (const int32_t found = making ? 0 : directory_there(document, next); found > 0) {
      *path = below(*path, numbered(level, found));
      continue;
    }
    making = true;  // every level below a missing one is missing too
    AttributeItem number = item_i32(attr::number, -1);
    // The array holds its own copy of number, so the copy number made is read back from make[4],
    // not from number.
    AttributeItem make[] = {item_text(attr::positional, next), item_i32(attr::positional, kEntryDirectory),
                            item_i32(attr::positional, kDirectoryData), item_obj(attr::positional, nullptr), number};
    Status s = send(document, sel::make_dir, std::span<AttributeItem>(make));
    if (failed(s)) return s;
    *path = below(*path, numbered(level, item_int(make[4])));
  }
  // With no levels the path stays at the root, which is neither emptied nor labelled.
  if (levels.empty()) return 0;
  // Only a directory that was there (every level found) has anything to empty.
  if (empty_first && !making) {
    Status s = send(document, sel::delete_storage, item_text(attr::positional, *path), item_flag(attr::contents_only, 1));
    if (failed(s)) return s;
  }
  if (label.empty()) return 0;
  return send(document, sel::make_label, item_text(attr::positional, *path), item_text(attr::positional, label));
}
