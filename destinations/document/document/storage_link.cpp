// link_storage: a hard link (a second entry for an output or note of this
// document, sharing its pooled object, whose use count rises by one) or a
// soft link (a link entry whose "_link_" record holds the target path and, as
// its label, the target document's name). One transaction.
#include <optional>
#include <string>
#include <vector>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/copy_target.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_methods.h"
#include "destinations/document/document/storage_support.h"
#include "host/core/log.h"

namespace {
// Used with sizeof minus 1, which leaves out the terminator and gives the 6 characters of the
// name.
constexpr char kSoftLinkMember[] = "_link_";
constexpr int64_t kLinkRecordVersion = 4;

// The target path as text ("\" separated) and its last name.
Status target_text(DocumentData* d, const AttributeItem* item, std::string* text, std::string* last) {
  // The path is freed just when path_from_item made it here; otherwise it belongs to someone else.
  // Text and last name are copied out before that, so neither refers to the freed path.
  OutputPathNode* path = nullptr;
  bool made = false;
  Status s = path_from_item(d, item, &path, &made);
  if (failed(s)) return s;
  *text = path_text(path);
  last->assign(output_path_name(path), size_t(path->name_length));
  if (made) free_path(d, path);
  return text->empty() ? docst::no_memory : 0;
}

// The name of the document a soft link leads to (empty: this one).
std::string target_document(DocumentData* d, const Items& in) {
  const AttributeItem* given = in.find(attr::document);
  // attr::document wins over attr::holding_document when both are given.
  if (!given) given = in.find(attr::holding_document);
  if (!given) return {};
  if (given->type == ty::text) return std::string(given->text_view());
  if (given->type != ty::object || !given->v.obj) return {};
  AttributeItem it = item_of(attr::name, ty::text);
  if (failed(send(given->v.obj, sel::get_attrs, it))) return {};
  const std::string name(it.text_view());
  // An object that stands for this document yields the empty name, so the link is stored as one
  // within the document. A name given as text is returned above without this comparison.
  return name == document_name(d) ? std::string() : name;
}

// The record holds the version, the length of the path and then its characters; the document name
// travels as the member's label, not in the record.
Status write_link_member(IsHandle item, const std::string& document, const std::string& text) {
  OpenRecord record{};
  record.label = document.data();
  record.label_length = int32_t(document.size());
  IsHandle m = 0;
  Status s = xysopen(item, &m, kSoftLinkMember, sizeof kSoftLinkMember - 1, nullptr, is_kind::member, is_access::write_new,
                     &record);
  if (failed(s)) return s;
  s = xyswrit(m, "l*c", kLinkRecordVersion, int32_t(text.size()), text.data());
  // The member is closed even after a failed write. The write's status takes precedence, and a
  // failure on closing is returned when the write went well.
  Status c = xysclos(m, 0);
  return failed(s) ? s : c;
}

// The keys stay zero and link is the sole type flag, so the entry refers to no pooled object and a
// later delete has none to release.
doc_entry_ext link_header() {
  doc_entry_ext h{};
  h.version = dochdr::version;
  h.type_flags = doctype::link;
  h.version2 = dochdr::layout_version;
  return h;
}

std::string label_given(ChangeFrame& f) {
  const AttributeItem* label = f.in().find(attr::label);
  return label ? item_text_of(f.data()->string_manager, *label) : std::string();
}

// The steps depend on their order: the place is resolved, a replaced entry released, the item
// made, the link record written into it, and the entry placed last, when it is complete. The
// target's path is turned into text but not opened here.
Status soft_link(ChangeFrame& f, CopyTarget& target) {
  PathOpen& p = f.open();
  std::string text, last;
  Status s = target_text(f.data(), f.in().at(1), &text, &last);
  if (failed(s)) return s;
  s = target.resolve(p, last);
  // When the target is a directory, the link takes the last name of the path it leads to, so that
  // name must be valid for an entry.
  if (!failed(s) && target.directory() && !is_valid_name(last)) {
    wrmksub({"", text});
    s = docst::bad_path;
  }
  if (!failed(s)) s = target.release_replaced(p, f.in());
  if (failed(s)) return s;
  // Source and target are the same open document, as nothing is copied from elsewhere.
  EntryCopier maker(p, p, 0, f.in().flag(attr::no_notices));
  CopySource from;
  from.label = label_given(f);
  s = maker.make_item(from, target.place(), link_header());
  if (!failed(s)) s = write_link_member(target.place().node->results_dir, target_document(f.data(), f.in()), text);
  return failed(s) ? s : maker.place(target.place(), f.in());
}

Status hard_link(ChangeFrame& f, CopyTarget& target, SourceOpen& src) {
  PathOpen& p = f.open();
  if (src.is_root()) return docst::bad_path;
  CopySource from = src.entry();
  Status s = target.resolve(p, from.name);
  // Replacing the source by a link to itself would release the very entry being linked. A further
  // link beside the source is allowed, which is why replaces() is tested too.
  if (!failed(s) && target.replaces() && target.resolved_place(p) == src.store_path()) s = docst::onto_itself;
  if (!failed(s)) s = target.release_replaced(p, f.in());
  if (failed(s)) return s;
  from.label = label_given(f);
  doc_entry_ext h = from.header;
  // The object key is saved before the keys are cleared. The others, such as the ordering
  // member's, belong to the source entry, and sharing them would tie two entries to one member.
  const int32_t object = h.keys[objkey::meta];
  std::fill(std::begin(h.keys), std::end(h.keys), 0);
  h.keys[objkey::meta] = object;
  EntryCopier maker(p, p, 0, f.in().flag(attr::no_notices));
  s = maker.make_item(from, target.place(), h);
  if (!failed(s)) s = maker.place(target.place(), f.in());
  // The use is counted once the new entry is in place: an object used by one entry goes from 1 to
  // 2. Without this, deleting either entry would count as the last use and free the object for
  // both.
  return failed(s) ? s : pool_incr(p, docpool::objs, object);
}

// A hard link's target: an output or note entry of this document.
Status open_hard_target(ChangeFrame& f, Object* self, SourceOpen& src) {
  Object* named = nullptr;
  bool opened = false;
  Status s = source_document(f.data(), f.in(), self, &named, &opened);
  if (failed(s)) return s;
  // The comparison is made before the object is deleted, because it reads that object's document
  // data.
  const bool here = document_data(named, document_class()) == f.data();
  if (opened) host_delete(named);
  if (!here) return docst::not_linkable;
  // Links in the source path are followed here, so the entry reached may lie in another document.
  // That is why the document is compared again below, and directories and links are refused.
  s = open_item_path(src.p, f.in().at(1), pathaccess::read);
  if (failed(s)) return s;
  if (src.p.data != f.data() || !(cached_header(src.p.path).type_flags & doctype::object) ||
      (cached_header(src.p.path).type_flags & doctype::link))
    return docst::not_linkable;
  return 0;
}

Status make_link(ChangeFrame& f, Object* self) {
  const bool soft = f.in().flag(attr::soft_link);
  SourceOpen src(self, f.data());
  Status s = 0;
  {
    CopyTarget target;
    s = target.begin(f);
    if (!failed(s) && !soft) {
      s = open_hard_target(f, self, src);
      if (failed(s)) return f.end(path_failure(f.data(), src.p.path, s));
    }
    if (!failed(s)) s = soft ? soft_link(f, target) : hard_link(f, target, src);
    // The number is answered just on success, and when the caller passed an item for it.
    if (!failed(s))
      if (AttributeItem* out = f.in().find(attr::number)) answer_i32(*out, target.made_number());
    if (failed(s)) path_failure(f.data(), f.last(), s);
  }
  return f.end(s);
}
}  // namespace

Status doc_link_storage(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  // SourceUse::none leaves the source to make_link, which needs it for a hard link alone; a soft
  // link may name a target that is never opened.
  return storage_operation(self, context, count, items, SourceUse::none,
                           [self](ChangeFrame& f, Object*, AttributeItem*) { return make_link(f, self); });
}
