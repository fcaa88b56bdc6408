// Deciding where a copied, linked or moved entry goes.
#include "destinations/document/document/copy_target.h"

#include <cstring>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_support.h"
#include "yol/include/yol_services.h"

namespace {
// A node with an empty name is the root, whose directory is the store itself.
IsHandle directory_handle(const PathOpen& p, const OutputPathNode* node) {
  return node->name_length == 0 ? p.store : node->results_dir;
}
}  // namespace

// Splits the target into a parent, which is opened, and a leaf, which may not exist yet. A target
// B with sequence 3 under A gives leaf_ B, leaf_number_ 3 and an opened path A; the root has no
// leaf and is opened as it is.
Status CopyTarget::begin(ChangeFrame& f) {
  OutputPathNode* target = nullptr;
  Status s = f.path(&target);
  if (failed(s)) return s;
  if (target->name_length > 0) {
    leaf_.assign(output_path_name(target), size_t(target->name_length));
    leaf_number_ = target->sequence > 0 ? target->sequence : 0;
    has_leaf_ = true;
    OutputPathNode* parent = nullptr;
    s = parent_path(f.data(), target, &parent);
    if (failed(s)) return path_failure(f.data(), target, s);
    PathOpen& p = f.open();
    // The leaf's name was copied above because this may free the path it came from. The parent
    // path is the frame's own from here on, so closing frees it.
    if (p.own_path) free_path(f.data(), p.path);
    p.path = parent;
    p.own_path = true;
  }
  return f.begin(pathaccess::update);
}

// Settles one of four cases. With the root as target, the entry goes into it under `name`. A
// missing leaf becomes the new entry's own name, and `name` is not used. An existing leaf that is
// not a plain directory is replaced, and a plain directory receives the entry under `name`.
Status CopyTarget::resolve(PathOpen& p, const std::string& name) {
  opened_ = p.path;
  if (!has_leaf_) {
    dir_ = opened_;
  } else {
    const IsHandle holder = directory_handle(p, opened_);
    StoreInfo info{};
    Status s = xysinfo(holder, &info, leaf_.c_str(), int32_t(leaf_.size()), leaf_number_, is_info::data);
    // Not finding the leaf is an expected answer; other failures end the method.
    const bool absent = status_is(s, is_st::not_found);
    if (failed(s) && !absent) return s;
    // The length is checked before the header is decoded and copied at that fixed size.
    if (!absent && info.info_length != kDocEntryHeaderSize) return docst::bad_header;
    s = level_.append(p.data, opened_, leaf_, 0);
    if (failed(s)) return s;
    OutputPathNode* node = level_.node();
    place_.node = node;
    if (absent) return 0;
    doc_entry_ext h{};
    decode_doc_entry_ext(info.info, &h);
    // The node was appended with number 0; the number and header found in the store are filled in
    // so later steps can use them from the node.
    node->current_dir_number = info.number;
    uint8_t* cached = header_of(node);
    if (!cached) return docst::no_memory;
    std::memcpy(cached, info.info, kDocEntryHeaderSize);
    if (!is_plain_directory(h)) {
      replace_ = true;
      place_ = CopyPlace{node, info.number, true, h};
      return 0;
    }
    int32_t number = info.number;
    s = xysopen(holder, &node->results_dir, leaf_.c_str(), int32_t(leaf_.size()), &number, is_kind::directory,
                is_access::update, nullptr);
    if (failed(s)) return s;
    dir_ = node;
  }
  // With no name given, the directory itself is the place.
  if (name.empty()) return 0;
  Status s = inner_.append(p.data, dir_, name, 0);
  place_ = CopyPlace{inner_.node(), 0, false, {}};
  return s;
}

std::string CopyTarget::resolved_place(const PathOpen& p) const {
  if (replace_) {
    const OutputPathNode* n = place_.node;
    return store_path_of(holder_of(p, n), output_path_name(n), n->name_length, n->current_dir_number);
  }
  // For a missing leaf dir_ was never set, so the opened parent is named instead.
  const OutputPathNode* dir = dir_ ? dir_ : opened_;
  if (!dir || dir->name_length == 0) return "\\";
  return store_path_of(dir->results_dir, nullptr, -1, 0);
}

Status CopyTarget::release_replaced(PathOpen& p, const Items& in) {
  // Nothing to release unless resolve found an entry to replace.
  if (!replace_) return 0;
  const doc_entry_ext& h = place_.replaced;
  Status s = 0;
  if (anchored(in)) {
    s = unlink_entry_member(p, holder_of(p, place_.node), directory_ref(p, place_.node), h.keys[dirkey::entry]);
    place_.keep_member = false;
  }
  // Runs only if unlinking the member did not fail; the handle below is closed either way.
  if (!failed(s) && (h.type_flags & doctype::object)) s = release_object(p, h.keys[objkey::meta]);
  if (place_.node->results_dir) xysclos(place_.node->results_dir, 0);
  place_.node->results_dir = 0;
  return s;
}

// Falls back to the directory's number when no node was placed, and to 0 when there is neither.
int32_t CopyTarget::made_number() const {
  if (place_.node) return place_.node->current_dir_number;
  return dir_ ? dir_->current_dir_number : 0;
}

// Works on a copy, so the caller's items keep their values; an item 0 that names nothing is taken
// as the root.
std::vector<AttributeItem> with_target(AttributeItem* items, int32_t count) {
  std::vector<AttributeItem> local(items, items + count);
  if (count > 0 && names_nothing(&local[0])) local[0] = item_text(attr::positional, "\\");
  return local;
}

void hand_back(const std::vector<AttributeItem>& local, AttributeItem* items, int32_t count) {
  // Starts at 1 because item 0 may have been substituted by with_target. Only number items are
  // returned to the caller.
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::number) items[i] = local[size_t(i)];
}

CopySource SourceOpen::entry() const {
  CopySource from;
  from.dir = holder_of(p, p.path);
  from.name.assign(output_path_name(p.path), size_t(p.path->name_length));
  from.number = p.path->current_dir_number;
  from.header = cached_header(p.path);
  const char* text = nullptr;
  int32_t length = 0;
  // A missing tag or a failed text lookup leaves the label empty and is not reported.
  if (p.path->tag && !failed(yolv::yolgstr(p.data->string_manager, p.path->tag, &text, &length)) && text)
    from.label.assign(text, size_t(length));
  return from;
}

std::string SourceOpen::store_path() const {
  if (is_root()) return "\\";
  return store_path_of(holder_of(p, p.path), output_path_name(p.path), p.path->name_length,
                       p.path->current_dir_number);
}

Status storage_operation(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, SourceUse use,
                         const std::function<Status(ChangeFrame&, Object* source, AttributeItem* local)>& run) {
  if (count < 2 || !items) return st::bad_item;
  // Declared before the frame, so the items outlive the frame that works on them.
  std::vector<AttributeItem> local = with_target(items, count);
  ChangeFrame f(self, context, count, local.data());
  Object* source = self;
  bool opened = false;
  if (use != SourceUse::none) {
    const int32_t access = use == SourceUse::update ? docmode::update : docmode::read;
    // Source and target may be different documents; `opened` tells whether the source has to be
    // deleted here afterwards.
    Status s = source_document(f.data(), f.in(), self, &source, &opened, access);
    if (failed(s)) return document_failure(f.data(), s);
  }
  Status s = run(f, source, local.data());
  // The source is deleted and the numbers handed back even when the operation failed.
  if (opened) host_delete(source);
  hand_back(local, items, count);
  return s;
}
