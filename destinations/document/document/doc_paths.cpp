// Opening document paths, following links.
#include "destinations/document/document/doc_paths.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/store_layout.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kLinkMember[] = "_link_";
}  // namespace

// The record of an open link directory: the target document's name (its
// label; empty: this one) and the target path text.
Status read_link_record(IsHandle link, std::string* document, std::string* target) {
  StoreInfo info{};
  Status s = xysinfo(link, &info, kLinkMember, sizeof kLinkMember - 1, 0, is_info::label);
  if (!failed(s)) document->assign(info.label, size_t(info.label_length));
  IsHandle member = 0;
  if (!failed(s))
    s = xysopen(link, &member, kLinkMember, sizeof kLinkMember - 1, nullptr, is_kind::member, is_access::read, nullptr);
  int64_t four = 0;
  int32_t length = 0;
  if (!failed(s)) s = xysread(member, "l", &four);
  if (!failed(s)) s = xysread(member, "i", &length);
  if (!failed(s) && (length < 0 || length > 32767)) s = st::stream_unreadable;
  if (!failed(s) && s != is_st::end) {
    target->assign(size_t(length), '\0');
    s = xysread(member, "*c", length, target->data());
  }
  if (s == is_st::end) s = st::stream_unreadable;
  return s;
}

namespace {
constexpr uint32_t kRespelled = 0x8;  // the node's name is spelled as the store keeps it

bool is_root(const OutputPathNode* n) { return n->name_length == 0; }
std::string name_of(const OutputPathNode* n) { return std::string(output_path_name(n), size_t(n->name_length)); }

// One level of a path being rebuilt after a link: its name and copy number.
struct Level {
  std::string name;
  int32_t sequence;
};

bool is_up_step(const std::string& name) { return name == "^" || name == "'^'n"; }

// The named levels of a path, from its first node to `end` (excluded).
std::vector<Level> levels_before(const OutputPathNode* last, const OutputPathNode* end) {
  std::vector<Level> out;
  for (const OutputPathNode* n = last ? last->root : nullptr; n && n != end; n = n->child)
    if (!is_root(n)) out.push_back({name_of(n), n->sequence});
  return out;
}

Status open_store(PathOpen& p, bool writing) {
  const int32_t access = writing ? is_access::update | is_access::no_create : is_access::read;
  Status s = open_document_store(document_name(p.data), access, &p.store);
  if (status_is(s, is_st::store_absent)) return is_st::not_found;
  if (failed(s) || !writing) return s;
  // The root opened for writing holds the store's transaction until the close.
  return xysopen(p.store, &p.root, "", 0, nullptr, is_kind::directory, is_access::update, nullptr);
}

void close_store(PathOpen& p, bool commit) {
  if (p.root) xysclos(p.root, commit ? is_close::keep : is_close::abandon);
  if (p.store) xysclos(p.store, is_close::keep);
  p.root = p.store = 0;
}

// The stored spelling of a level: the text after the last backslash of the
// item's path, without its copy number.
void respell(OutputPathNode* n, const StoreInfo& info) {
  std::string_view path(info.path ? info.path : "", info.path ? size_t(info.path_length) : 0u);
  const size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const size_t hash = path.rfind('#');
  if (hash != std::string_view::npos) path = path.substr(0, hash);
  if (path.size() != size_t(n->name_length)) return;
  std::memcpy(output_path_name(n), path.data(), path.size());
  n->flags |= kRespelled;
}

// Where the link of a node leads: the target document's name (empty: this
// one) and the target path text.
Status read_link(const PathOpen& p, OutputPathNode* n, std::string* document, std::string* target) {
  const std::string name = name_of(n);
  int32_t number = n->current_dir_number;
  IsHandle link = 0;
  Status s = xysopen(holder_of(p, n), &link, name.data(), int32_t(name.size()), &number, is_kind::directory,
                     is_access::read, nullptr);
  if (failed(s)) return s;
  s = read_link_record(link, document, target);
  xysclos(link, 0);
  return failed(s) ? s : 0;
}

// The levels the path takes after the link at `n`: the target's (relative to
// the directory holding the link unless it starts at the root, each "^"
// stepping up one level), then the levels after the link.
std::vector<Level> rebuilt_levels(const PathOpen& p, const OutputPathNode* n, const std::string& target) {
  std::vector<Level> out;
  std::string_view t(target);
  if (!t.empty() && t.front() == '\\') t.remove_prefix(1);
  else out = levels_before(p.path, n);
  while (!t.empty()) {
    const size_t cut = t.find('\\');
    std::string level(t.substr(0, cut));
    t = cut == std::string_view::npos ? std::string_view{} : t.substr(cut + 1);
    if (level.empty()) continue;
    if (is_up_step(level)) {
      if (!out.empty()) out.pop_back();
      continue;
    }
    int32_t sequence = 0;
    const size_t hash = level.rfind('#');
    if (hash != std::string::npos && hash + 1 < level.size() &&
        level.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
      sequence = std::stoi(level.substr(hash + 1));
      level.resize(hash);
    }
    out.push_back({level, sequence});
  }
  for (const OutputPathNode* m = n->child; m; m = m->child) out.push_back({name_of(m), m->sequence});
  return out;
}

// A new path of the manager from the root and the levels.
Status make_path(DocumentData* d, const std::vector<Level>& levels, OutputPathNode** out) {
  Object* manager = manager_of(d);
  AttributeItem root[] = {item_ptr(attr::positional, nullptr), item_i32(attr::flags, int32_t(kManagerPath))};
  Status s = send(manager, sel::add_path, std::span<AttributeItem>(root));
  OutputPathNode* path = static_cast<OutputPathNode*>(root[0].v.ptr);
  for (size_t i = 0; !failed(s) && i < levels.size(); ++i) {
    AttributeItem items[] = {item_ptr(attr::positional, path), item_text(attr::name, levels[i].name),
                             item_i32(attr::number, levels[i].sequence), item_i32(attr::flags, int32_t(kManagerPath))};
    s = send(manager, sel::add_path, std::span<AttributeItem>(items));
    path = static_cast<OutputPathNode*>(items[0].v.ptr);
  }
  if (failed(s) && path) {
    AttributeItem it = item_ptr(attr::positional, path);
    send(manager, sel::free_path, it);
    path = nullptr;
  }
  *out = path;
  return s;
}

// The document a link names, opened for reading and shared through the cache.
Status link_document(PathOpen& p, const std::string& name, Object** out) {
  AttributeItem items[] = {item_text(attr::name, name), item_i32(attr::access, docmode::read),
                           item_obj(attr::string_manager, p.data->string_manager)};
  Object* made = nullptr;
  Status s = host_new_inst("yol", "document", &made, nullptr, 3, items);
  *out = failed(s) ? nullptr : made;
  return s;
}

// Switches the opening to the link's target: the handles so far are closed,
// the path rebuilt and, for another document, that document taken (its mode
// checked again: a write never goes into a document opened for reading, and it
// is made under that document's own lock).
Status follow_link(PathOpen& p, OutputPathNode* n, bool writing) {
  if (p.links >= kMaxLinks) return docst::link_chain;
  ++p.links;
  std::string document, target;
  Status s = read_link(p, n, &document, &target);
  if (failed(s)) return s;
  OutputPathNode* rebuilt = nullptr;
  s = make_path(p.data, rebuilt_levels(p, n, target), &rebuilt);
  if (failed(s)) return s;
  close_store(p, false);
  if (p.own_path) free_path(p.data, p.path);
  p.path = rebuilt;
  p.own_path = true;
  if (document.empty() || document == document_name(p.data)) return 0;
  Object* other = nullptr;
  s = link_document(p, document, &other);
  if (failed(s)) return s;
  p.switched_lock.reset();
  if (p.switched) host_delete(p.switched);
  p.switched = other;
  p.document = other;
  p.data = document_data(other, document_class());
  if (writing) {
    s = verify_write(p.data);
    if (failed(s)) return s;
  }
  p.switched_lock.emplace(p.data, writing);
  return 0;
}

// The last level made: a new copy, or (with its copy number) in place; a
// directory that is there is not made again unless a new copy (-1) is asked.
Status create_level(PathOpen& p, OutputPathNode* n, const OpenRecord* create) {
  const std::string name = name_of(n);
  const IsHandle holder = holder_of(p, n);
  const int32_t given = n->sequence > 0 ? n->sequence : 0;
  StoreInfo info{};
  Status s = p.new_copy ? is_st::not_found
                         : xysinfo(holder, &info, name.data(), int32_t(name.size()), given, is_info::data);
  if (!failed(s)) {
    doc_entry_ext h{};
    if (info.info_length == kDocEntryHeaderSize) decode_doc_entry_ext(info.info, &h);
    if (info.info_length == kDocEntryHeaderSize && (h.type_flags & doctype::directory)) return docst::exists;
    p.replaced = given > 0;
    p.replaced_header = h;
  } else if (!status_is(s, is_st::not_found)) {
    return s;
  }
  int32_t number = given > 0 ? given : -1;
  OpenRecord record = create ? *create : OpenRecord{};
  s = xysopen(holder, &n->results_dir, name.data(), int32_t(name.size()), &number, is_kind::directory,
              is_access::write_new, &record);
  if (failed(s)) return s;
  n->current_dir_number = number;
  uint8_t* h = header_of(n);
  if (!h) return docst::no_memory;
  if (record.info && record.info_length == kDocEntryHeaderSize) std::memcpy(h, record.info, kDocEntryHeaderSize);
  return 0;
}

// Reads one existing level's header and opens it.
Status open_level(PathOpen& p, OutputPathNode* n, int32_t access, bool last, bool* followed) {
  *followed = false;
  const std::string name = name_of(n);
  const IsHandle holder = holder_of(p, n);
  int32_t number = n->sequence > 0 ? n->sequence : 0;
  StoreInfo info{};
  // The count is asked for its check: a level whose rows are damaged is said
  // to be so, not to be missing.
  Status s = xysinfo(holder, &info, name.data(), int32_t(name.size()), number,
                     is_info::data | is_info::label | is_info::count);
  if (failed(s)) return status_is(s, st::stream_unreadable) ? s : docst::bad_path;
  if (info.info_length != kDocEntryHeaderSize) return docst::bad_header;
  uint8_t* header = header_of(n);
  if (!header) return docst::no_memory;
  std::memcpy(header, info.info, kDocEntryHeaderSize);
  respell(n, info);
  n->current_dir_number = info.number;
  n->tag = info.label_length > 0 ? yolv::yolstxt(p.data->string_manager, info.label, info.label_length) : nullptr;
  doc_entry_ext h{};
  decode_doc_entry_ext(header, &h);
  if (!last && (h.type_flags & doctype::object)) return docst::bad_path;
  const bool writing = (access & 0xF) != pathaccess::read;
  if ((h.type_flags & doctype::link) && (!last || !(access & pathaccess::no_follow))) {
    *followed = true;
    return follow_link(p, n, writing);
  }
  number = info.number;
  return xysopen(holder, &n->results_dir, name.data(), int32_t(name.size()), &number, is_kind::directory,
                 writing ? is_access::update : is_access::read, nullptr);
}

// One pass from the root; *restart when a link switched the path.
Status walk(PathOpen& p, int32_t access, const OpenRecord* create, bool* restart) {
  *restart = false;
  const bool creating = (access & 0xF) == pathaccess::create;
  Status s = open_store(p, (access & 0xF) != pathaccess::read);
  if (failed(s)) return s;
  for (OutputPathNode* n = p.path->root; n; n = n->child) {
    const bool last = n == p.path;
    if (is_root(n)) {
      uint8_t* h = header_of(n);
      if (!h) return docst::no_memory;
      StoreInfo info{};
      s = docinfo(p.store, nullptr, 0, 0, is_info::data, true, &info);
      if (failed(s)) return s;
      std::memcpy(h, info.info, kDocEntryHeaderSize);
    } else if (last && creating) {
      s = create_level(p, n, create);
    } else {
      bool followed = false;
      s = open_level(p, n, access, last, &followed);
      if (followed && !failed(s)) {
        *restart = true;
        return 0;
      }
    }
    if (failed(s)) return s;
    if (last) break;
  }
  return 0;
}
}  // namespace

ClassRecord* document_class() {
  ClassRecord* cls = nullptr;  // looked up each time: the class system may be rebuilt
  host_find_class("yol", "document", &cls);
  return cls;
}

Object* manager_of(DocumentData* d) {
  if (!d->manager) yolv::docgdm(&d->manager);
  return d->manager;
}

Status path_from_item(DocumentData* d, const AttributeItem* item, OutputPathNode** path, bool* made) {
  *path = nullptr;
  *made = false;
  if (!item) return st::bad_item;
  if (item->type == ty::pointer || item->type == ty::v64) {
    *path = static_cast<OutputPathNode*>(item->v.ptr);
    return *path ? 0 : st::bad_item;
  }
  if (item->type != ty::text) return st::bad_item;
  AttributeItem items[] = {item_ptr(attr::positional, nullptr), item_text(attr::positional, item->text_view()),
                           item_i32(attr::flags, int32_t(kManagerPath))};
  Status s = send(manager_of(d), sel::parse_path, std::span<AttributeItem>(items));
  *path = static_cast<OutputPathNode*>(items[0].v.ptr);
  *made = *path != nullptr;
  if (failed(s)) return s;
  return *path ? 0 : st::bad_item;
}

void free_path(DocumentData* d, OutputPathNode* path) {
  if (!path) return;
  AttributeItem it = item_ptr(attr::positional, path);
  send(manager_of(d), sel::free_path, it);
}

std::string path_text(const OutputPathNode* path) {
  if (!path || (path->name_length == 0 && !path->parent)) return "\\";
  char* text = nullptr;
  int32_t length = 0;
  Pool* pool = path->pool;
  if (failed(yolv::docforp(pool, path, '\\', nullptr, 0, &text, &length)) || !text) return {};
  std::string out(text, size_t(length));
  pool_free(pool, text);
  return out;
}

Status path_failure(const DocumentData* d, const OutputPathNode* path, Status status) {
  const std::string text = path_text(path);
  wrmksub({"", text});
  host_log_error("Document " + std::string(document_name(d)) + ", path " + text + ": " + host_status_text(status));
  return status;
}

IsHandle holder_of(const PathOpen& p, const OutputPathNode* node) {
  const OutputPathNode* parent = node->parent;
  return parent && !is_root(parent) && parent->results_dir ? parent->results_dir : p.store;
}

uint8_t* header_of(OutputPathNode* node) {
  if (!node->entry_header) node->entry_header = static_cast<uint8_t*>(pool_alloc(node->pool, kDocEntryHeaderSize));
  return node->entry_header;
}

Status open_path(PathOpen& p, int32_t access, const OpenRecord* create) {
  if (!p.path || !p.data) return st::bad_item;
  for (;;) {
    bool restart = false;
    Status s = walk(p, access, create, &restart);
    if (failed(s)) return s;
    if (!restart) return 0;
  }
}

Status open_item_path(PathOpen& p, const AttributeItem* item, int32_t access) {
  bool made = false;
  Status s = path_from_item(p.data, item, &p.path, &made);
  p.own_path = made;
  return failed(s) ? s : open_path(p, access, nullptr);
}

Status close_path(PathOpen& p, bool commit) {
  Status s = 0;
  if (p.root) s = xysclos(p.root, commit ? is_close::keep : is_close::abandon);
  p.root = 0;
  if (p.store) {
    // The last writing handle's close commits the transaction.
    Status c = xysclos(p.store, is_close::keep);
    if (!failed(s)) s = c;
  }
  p.store = 0;
  if (commit && !failed(s))
    for (const HeldNotice& n : p.notices) send_xam_msg(n.view());
  p.notices.clear();
  for (OutputPathNode* n = p.path ? p.path->root : nullptr; n; n = n->child) n->results_dir = 0;
  if (p.own_path) free_path(p.data, p.path);
  p.own_path = false;
  p.path = nullptr;
  p.switched_lock.reset();
  if (p.switched) host_delete(p.switched);
  p.switched = nullptr;
  return s;
}

OutputPathNode* hand_over(PathOpen& p) {
  OutputPathNode* path = p.path;
  path->root->container_dir = p.store;
  if (p.root) xysclos(p.root, is_close::keep);
  for (const HeldNotice& n : p.notices) send_xam_msg(n.view());
  p.notices.clear();
  p.switched_lock.reset();
  p.store = p.root = 0;
  p.switched = nullptr;
  p.own_path = false;
  p.path = nullptr;
  return path;
}
