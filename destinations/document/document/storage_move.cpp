// move_storage: an entry, or a directory with everything below it, moved to
// another place. Within one document the entry's item moves with its subtree
// (pooled objects and use counts untouched) in one transaction; from another
// document it is a copy here and, once that is committed, a delete there.
#include <string>
#include <vector>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/copy_target.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_methods.h"
#include "destinations/document/document/storage_support.h"
#include "host/core/letter_case.h"

namespace {
// The entry's item moved to the place's directory under the place's name:
// over a replaced entry's copy number (keeping its ordering member), or as a
// new copy placed by the anchors.
Status move_item(PathOpen& p, const CopySource& from, const CopyPlace& to, const Items& in) {
  OutputPathNode* node = to.node;
  const std::string name(output_path_name(node), size_t(node->name_length));
  int32_t number = to.number > 0 ? to.number : -1;
  Status s = xysmove(from.dir, from.name.c_str(), int32_t(from.name.size()), from.number, holder_of(p, node),
                     name.c_str(), int32_t(name.size()), &number);
  if (failed(s)) return s;
  node->current_dir_number = number;
  doc_entry_ext h = from.header;
  if (to.keep_member) {
    h.keys[dirkey::entry] = to.replaced.keys[dirkey::entry];
    s = write_header(p.data, entry_ref(p, node), h);
  }
  if (uint8_t* cached = header_of(node)) encode_doc_entry_ext(h, cached);
  else return docst::no_memory;
  return failed(s) || to.keep_member ? s : insert_entry(p, node, in);
}

// Onto a sibling without an anchor: the entry takes the sibling's name as a
// further copy beside it, keeping its own place and ordering member.
Status rename_beside(PathOpen& p, const CopySource& from, const std::string& name, const Items& in) {
  const int32_t member = from.header.keys[dirkey::entry];
  OpenRecord block{};
  block.label = name.data();
  block.label_length = int32_t(name.size());
  Status s = docattu(p.data, from.dir, kEntryMember, sizeof kEntryMember - 1, member, is_attr::label, &block);
  int32_t number = -1;
  if (!failed(s))
    s = xysmove(from.dir, from.name.c_str(), int32_t(from.name.size()), from.number, from.dir, name.c_str(),
                int32_t(name.size()), &number);
  if (!failed(s)) s = write_key(p.data, entry_member(from.dir, member), entrykey::item, number);
  if (!failed(s))
    if (AttributeItem* out = in.find(attr::number)) answer_i32(*out, number);
  return s;
}

Status move_in(ChangeFrame& f, CopyTarget& target, SourceOpen& src) {
  PathOpen& p = f.open();
  const Items& in = f.in();
  const int32_t depth = in.i32(attr::depth_limit, 0);
  Status s = open_item_path(src.p, in.at(1), pathaccess::update | (depth == -1 ? pathaccess::no_follow : 0));
  if (failed(s)) return s;
  if (src.is_root()) return docst::move_root;
  if (src.p.data != p.data) return docst::bad_path;  // a link led the source into another document
  CopySource from = src.entry();
  s = target.resolve(p, from.name);
  if (failed(s)) return s;
  const std::string place = target.resolved_place(p), source = src.store_path();
  if (target.replaces() && upper_case(place) == upper_case(source)) return docst::onto_itself;
  if (lies_within(place, source)) return docst::self_target;
  if (src.p.path->results_dir) xysclos(src.p.path->results_dir, 0);
  src.p.path->results_dir = 0;
  const CopyPlace& to = target.place();
  const bool sibling = store_path_of(holder_of(p, to.node), nullptr, -1, 0) == store_path_of(from.dir, nullptr, -1, 0);
  if (target.replaces() && sibling && !anchored(in))
    return rename_beside(p, from, std::string(output_path_name(to.node), size_t(to.node->name_length)), in);
  s = unlink_entry_member(p, from.dir, directory_ref(src.p, src.p.path), from.header.keys[dirkey::entry]);
  if (!failed(s)) s = target.release_replaced(p, in);
  if (!failed(s)) s = move_item(p, from, to, in);
  if (!failed(s))
    if (AttributeItem* out = in.find(attr::number)) answer_i32(*out, to.node->current_dir_number);
  return s;
}

Status move_within(ChangeFrame& f, Object* self) {
  SourceOpen src(self, f.data());
  Status s = 0;
  {
    CopyTarget target;
    s = target.begin(f);
    if (!failed(s)) {
      s = move_in(f, target, src);
      if (failed(s)) path_failure(src.p.data, src.p.path, s);
    }
  }
  src.commit = !failed(s);
  Status c = close_path(src.p, src.commit);
  if (!failed(s) && failed(c)) s = c;
  return f.end(s);
}

// From another document: a copy here, then (only when it succeeded) the
// source's delete there.
Status move_across(Object* self, Object* source, AttributeItem* items, int32_t count) {
  Status s = send(self, sel::copy_storage, std::span<AttributeItem>(items, size_t(count)));
  if (failed(s)) return s;
  AttributeItem path = items[1];
  path.id = attr::positional;
  return send(source, sel::delete_storage, std::span<AttributeItem>(&path, 1));
}
}  // namespace

Status doc_move_storage(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  // A source named by text is opened for update: the move deletes there.
  return storage_operation(self, context, count, items, SourceUse::update,
                           [self, count](ChangeFrame& f, Object* source, AttributeItem* local) {
                             if (document_data(source, document_class()) != f.data())
                               return move_across(self, source, local, count);
                             return move_within(f, self);
                           });
}
