// YOL.OBJECTSTORE: renaming a node's entry or store, and removing it from its
// store (delete with item 488). A store moved to another library is deleted
// only once its copy is complete; a failed copy leaves the old store as it was
// and removes the partial new one.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/letter_case.h"
#include "host/core/ids.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/parsing/names.h"
#include "host/services/results.h"
#include "hostcm/strings.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/object_store.h"

namespace {
constexpr char kStoreType[] = "ITEMSTOR";
constexpr Status kBadMember = st::make(0x8001F857u);
constexpr Status kNotWritable = st::make(0x80403828u);
constexpr Status kTargetExists = st::make(0x8040381Bu);
constexpr int32_t kLibraryNoWrite = 0x400 | 0x1000;

bool same_nocase(std::string_view a, std::string_view b) {
  return wzsteqn(a.data(), size32(a.size()), b.data(), size32(b.size())) == 1;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// LIBRARY.MEMBER split at its first "."; a name without one is a member of
// the default library.
struct StoreName {
  std::string library;  // blank: the default library
  std::string member;
};

StoreName split(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {"", std::string(trimmed(name))};
  return {std::string(trimmed(name.substr(0, dot))), std::string(trimmed(name.substr(dot + 1)))};
}

std::string path_of(const StoreName& n) { return n.library.empty() ? n.member : n.library + "." + n.member; }

// The library's information; its name blank-padded to 8 (a blank name asks for
// the default library, whose name xhlinf2 fills in).
Status library_info(std::string_view library, LibraryInfo* info) {
  *info = LibraryInfo{};
  if (library.size() > sizeof info->name) return lib_st::bad_name;
  std::memset(info->name, ' ', sizeof info->name);
  std::memcpy(info->name, library.data(), library.size());
  return xhlinf2(info);
}

std::string library_text(const LibraryInfo& info) {
  return std::string(trimmed(std::string_view(info.name, sizeof info.name)));
}

Status open_store(const std::string& path, int32_t access, IsHandle* h) {
  return xysopen(0, h, path.data(), size32(path.size()), nullptr, is_kind::store, access, nullptr);
}

// Copies the whole store into a new one and deletes the old one only when the
// copy is complete.
Status copy_store(const std::string& old_path, const std::string& new_path) {
  IsHandle from = 0, to = 0;
  Status s = open_store(old_path, is_access::read, &from);
  if (s != 0) return failed(s) ? s : is_st::not_found;
  s = open_store(new_path, is_access::write_new, &to);
  if (failed(s)) {
    xysclos(from, 0);
    return s;
  }
  s = xyscopy(from, "", 0, 0, to, nullptr, -1, nullptr);
  if (failed(s)) {
    xprrlog(0, s);
    xysclos(to, 4);
    xysclos(from, 0);
    return s;
  }
  s = xysclos(to, 0);
  if (failed(s)) {
    xysclos(from, 0);
    return s;
  }
  return xysclos(from, 4);
}

Status move_to_library(const StoreName& old_name, std::string_view library, std::string_view member_text,
                       std::string* new_path) {
  // An empty library part (a name that starts with ".") means the default library.
  LibraryInfo info;
  Status s = library_info(trimmed(library), &info);
  if (s != 0) return s;
  std::string member(trimmed(member_text));
  std::string file = library_text(info) + "." + upper_case(member) + "." + kStoreType;
  if (znamver(3, member.data(), size32(member.size())) != 1) {
    wrmksub({"", upper_case(member)});
    return kBadMember;
  }
  if (info.flags & kLibraryNoWrite) {
    wrmksub({file});
    return kNotWritable;
  }
  MemberDescriptor target;
  s = host_member_descriptor(library_text(info), member, kStoreType, &target);
  if (!failed(s)) s = xdfxst2(&target);
  if (s == 0) {
    wrmksub({file});
    return kTargetExists;
  }
  if (failed(s)) return s;
  *new_path = library_text(info) + "." + member;
  return copy_store(path_of(old_name), *new_path);
}

// A store root: the store gets the new name, in its library or in another;
// the node's name and store location take it only once the store has it.
Status rename_store(Object* self, NodeData* d, std::string_view new_name) {
  std::string_view old_text = d->store_location.length ? d->store_location.view() : d->name.view();
  StoreName old_name = split(old_text);
  size_t dot = new_name.find('.');
  const bool same_library =
      dot == std::string_view::npos || same_nocase(trimmed(new_name.substr(0, dot)), old_name.library);
  std::string final_name(new_name);
  if (same_library) {
    LibraryInfo info;
    Status s = library_info(old_name.library, &info);
    if (s != 0) return s;
    old_name.library = library_text(info);
    if (dot == std::string_view::npos) final_name = old_name.library + "." + std::string(trimmed(new_name));
  }
  NodeTextCopy location(self, final_name, true);
  NodeTextCopy name(self, final_name);
  if (failed(location.status()) || failed(name.status()))
    return failed(location.status()) ? location.status() : name.status();
  Status s = 0;
  if (same_library) {
    std::string old_path = path_of(old_name);
    s = yolrens(old_path.data(), size32(old_path.size()), new_name.data(),
                size32(new_name.size()));
  } else {
    std::string new_path;
    s = move_to_library(old_name, new_name.substr(0, dot), new_name.substr(dot + 1), &new_path);
  }
  if (failed(s)) return s;
  location.install(&d->store_location);
  name.install(&d->name);
  return 0;
}

// Any other node: a new label, and the entry moved to its new name within its
// parent's directory.
Status rename_entry(Object* self, NodeData* d, std::string_view new_name, const AttributeItem* label) {
  if (label && !same_nocase(label->text_view(), d->label.view())) {
    NodeTextCopy copy(self, label->text_view());
    if (failed(copy.status())) return copy.status();
    NodeOpen open;
    open.mode = 4;
    open.access = is_access::update;
    Status s = node_open(self, &open);
    if (s != 0) return s;
    s = node_write_label(d, open.handle, label->text_view());
    Status c = node_close(self);
    if (failed(s) || failed(c)) return failed(s) ? s : c;
    copy.install(&d->label);
  }
  if (same_nocase(new_name, d->name.view())) return 0;
  if (!node_valid_level(new_name) || !node_valid_level(d->name.view())) return node_st::invalid;
  NodeOpen up;
  up.mode = 4;
  up.access = is_access::update;
  if (!node_of(d->tree.parent)) return node_st::invalid;
  Status s = node_open(d->tree.parent, &up);
  if (s != 0) return s;
  if (!up.handle) {
    node_close(d->tree.parent);
    return node_st::invalid;
  }
  int32_t number = 0;
  s = xysmove(up.handle, d->name.text, d->name.length, d->number, up.handle, new_name.data(),
              size32(new_name.size()), &number);
  if (!failed(s)) d->number = number;
  Status c = node_close(d->tree.parent);
  return failed(s) ? s : c;
}

// Tells the results window that an entry was removed: a message record whose
// first text (at 68, zero-terminated) is the entry's name, the other texts absent.
void send_removal_notice(std::string_view name) {
  constexpr int32_t kClass = 8, kKind = 1, kRemoved = 2;
  constexpr size_t kFirstText = 68;
  std::vector<uint8_t> record(name.size() + 73, 0);
  // Words in the machine's order, as every results-window message is sent.
  auto put32 = [&](size_t at, int32_t v) { std::memcpy(record.data() + at, &v, sizeof v); };
  put32(0, size32(record.size()));
  put32(8, 1);
  for (size_t at : {56u, 60u, 64u}) put32(at, -1);
  std::memcpy(record.data() + kFirstText, name.data(), name.size());
  xamsend(kClass, kKind, kRemoved, record.data(), size32(record.size()));
}

// Removes the entry of a node that is not a store root through its parent's handle.
Status remove_below_parent(NodeData* d) {
  if (!node_valid_level(d->name.view()) || !node_of(d->tree.parent)) return node_st::invalid;
  NodeOpen up;
  up.mode = 4;
  up.access = is_access::update;
  Status s = node_open(d->tree.parent, &up);
  if (s != 0) return s;
  if (!up.handle) {
    node_close(d->tree.parent);
    return node_st::invalid;
  }
  s = xysdel(up.handle, d->name.text, d->name.length, d->number);
  if (status_is(s, is_st::not_found)) s = 0;
  Status c = node_close(d->tree.parent);
  return failed(c) ? c : s;
}
}  // namespace

Status node_rename(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return node_too_few(context, sel::rename);
  NodeData* d = data_of<NodeData>(self, context);
  std::string_view new_name = items[0].text_view();
  if (new_name.empty()) return node_st::invalid;
  if (node_flag(d, nodeflag::store_root)) return rename_store(self, d, new_name);
  NodeTextCopy name(self, new_name);
  if (failed(name.status())) return name.status();
  Status s = rename_entry(self, d, new_name, node_item(count, items, attr::label));
  if (failed(s)) return s;
  name.install(&d->name);
  return 0;
}

Status node_remove_entry(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                         Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  Status s = 0;
  if (node_flag(d, nodeflag::store_root)) {
    // The store the node opens: its location, else its name.
    std::string_view path = d->store_location.length ? d->store_location.view() : d->name.view();
    s = yoldels(path.data(), size32(path.size()));
  } else {
    s = remove_below_parent(d);
  }
  send_removal_notice(d->name.view());
  if (AttributeItem* remove = node_item(count, items, attr::remove)) *remove = item_flag(remove->id, 0);
  return s;
}
