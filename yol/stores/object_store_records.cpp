// YOL.OBJECTSTORE: what a node reads from and writes to its store: labels
// (the entry's label, or its "_label_" member), the family and type of a
// stored object (member "_type_"), dates, information blocks and sizes, and
// the object stored in a directory, recreated.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/object_store.h"

namespace {
constexpr char kLabelMember[] = "_label_";
constexpr int32_t kTypeTag = 143;
constexpr int32_t kClassTag = 138;
constexpr int32_t kInfoAll = 1;        // xysinfo request: information block, label, dates
constexpr int32_t kInfoSize = 0x2000;  // xysinfo request: a member's size
constexpr int32_t kNoTypeMessage = 349;
constexpr int32_t kMessageTable = 580;
// Deeper directories than this end a size walk (the store itself allows more).
constexpr int32_t kMaxWalkDepth = 256;

Status open_member(IsHandle directory, std::string_view name, int32_t access, IsHandle* out) {
  return xysopen(directory, out, name.data(), size32(name.size()), nullptr, is_kind::member, access,
                 nullptr);
}

// A counted text ("i", then "*c") of at most `capacity` bytes: a longer one is
// cut to the capacity; a negative count cannot be read.
Status read_counted(IsHandle member, std::string* out, int32_t capacity) {
  int32_t n = 0;
  Status s = xysread(member, "i", &n);
  // A positive status is no failure to callers that test with failed(), so it is turned into one
  // here.
  if (s != 0) return failed(s) ? s : st::stream_unreadable;
  if (n < 0) return st::stream_unreadable;
  // A count of 300 with a capacity of 200 reads 200 bytes and leaves 100 in the member, so a
  // further read would start inside this text. A count of 0 returns without a second read.
  out->assign(static_cast<size_t>(n < capacity ? n : capacity), '\0');
  if (out->empty()) return 0;
  s = xysread(member, "*c", size32(out->size()), out->data());
  return s != 0 ? st::stream_unreadable : 0;
}

// "Family" and "type" texts: first letter upper case, the rest lower case.
std::string capitalised(std::string_view text) {
  std::string out(text);
  // "PROGRAM" and "program" both become "Program". Later words get no capital: "my type" becomes
  // "My type".
  for (size_t i = 0; i < out.size(); ++i) out[i] = i == 0 ? upper_char(out[i]) : lower_char(out[i]);
  return out;
}

// One fill covers both fields, which needs p to lie directly behind v in AttributeItem. The id and
// the type stay.
void clear_value(AttributeItem& it) { std::memset(&it.v, 0, sizeof it.v + sizeof it.p); }

void clear_items(int32_t count, AttributeItem* items) {
  for (int32_t i = 0; items && i < count; ++i) clear_value(items[i]);
}

// The item borrows the node's text instead of copying it, so it holds as long as the node keeps
// that text.
void answer_text(AttributeItem& it, const OwnedText& t) {
  it.p.text = t.text;
  it.v.counted.len = static_cast<uint16_t>(t.length);
  it.v.counted.cap = it.v.counted.len;
}

// ---- labels ----

bool has_label_member(IsHandle directory) {
  IsHandle m = 0;
  if (failed(open_member(directory, kLabelMember, is_access::read, &m))) return false;
  xysclos(m, 0);
  return true;
}

Status read_label(NodeData* d, IsHandle directory, const OpenRecord& record, std::string* label) {
  label->clear();
  // A label delivered by the open wins. Otherwise the "_label_" member is tried, but just for a
  // node with an information block whose flags are 0. In the remaining cases, a missing member
  // included, the label is empty and the status 0.
  if (record.label && record.label_length > 0) {
    label->assign(record.label, static_cast<size_t>(record.label_length));
    return 0;
  }
  if (!d->info || node_info_flags(d) != 0) return 0;
  IsHandle m = 0;
  if (failed(open_member(directory, kLabelMember, is_access::read, &m))) return 0;
  Status s = read_counted(m, label, kReadBuffer);
  xysclos(m, 0);
  return s;
}

// ---- the type member ----

Status read_tagged_name(IsHandle member, int32_t tag, std::string* out) {
  int16_t found = 0;
  // The tag is compared before the count is read, so a text of another kind is not taken for the
  // wanted name.
  if (xysread(member, "s", &found) != 0 || found != tag) return st::stream_unreadable;
  return read_counted(member, out, kReadBuffer);
}

// Family and type of the stored object: the texts of the "_type_" member, or
// the text of message 349 for a missing type.
Status read_family_and_type(IsHandle directory, std::string* family, std::string* type) {
  family->clear();
  type->clear();
  IsHandle m = 0;
  // A directory without the member is no error; a member that opens but cannot be read is one.
  if (!failed(open_member(directory, kTypeMember, is_access::read, &m))) {
    Status s = node_read_type(m, family, type);
    xysclos(m, 0);
    if (failed(s)) return s;
  }
  // The message text stands in for the type alone; a missing family stays empty.
  if (type->empty()) {
    char text[kReadBuffer];
    int32_t n = 0;
    if (!failed(xpmstr(kMessageTable, kNoTypeMessage, text, sizeof text, &n))) type->assign(text, static_cast<size_t>(n));
  }
  return 0;
}

// ---- sizes ----

Status walk_size(IsHandle directory, double* total, int32_t depth) {
  // size_below starts at depth 0, so levels 0 to 256 are walked and a directory at 257 ends the
  // walk with an error.
  if (depth > kMaxWalkDepth) return node_st::invalid;
  // One record lives for each open level of the recursion, so it is held on the heap to keep deep
  // walks off the stack.
  auto r = std::make_unique<DirectoryRecord>();
  while (itemstore_next_entry(directory, r.get()) == 0) {
    // Entries that are neither member nor directory, such as links, add nothing and are not
    // followed.
    if (r->kind == is_kind::member) {
      StoreInfo info{};
      Status s = xysinfo(directory, &info, r->name, r->name_length, r->number, kInfoSize);
      if (failed(s)) return s;
      // A zero from xysinfo falls back to the figure in the directory record. The unsigned cast
      // keeps large sizes positive: -2147483648 counts as 2147483648.
      auto size = static_cast<uint32_t>(info.size ? info.size : r->size_or_count);
      *total += static_cast<double>(size);
    } else if (r->kind == is_kind::directory) {
      IsHandle sub = 0;
      int32_t number = r->number;
      Status s = xysopen(directory, &sub, r->name, r->name_length, &number, is_kind::directory, is_access::read,
                         nullptr);
      if (s > 0) return node_st::invalid;
      if (failed(s)) return s;
      s = walk_size(sub, total, depth + 1);
      // The handle is given back before the walk's status is tested, so an error deep down still
      // closes each level on the way up.
      Status c = xysclos(sub, 0);
      if (failed(s)) return s;
      if (failed(c)) return c;
    }
  }
  return 0;
}

// The size of everything below an open directory, walked on a handle of its
// own so that a reading position of the node's handle is not disturbed.
Status size_below(IsHandle directory, double* total) {
  *total = 0;
  IsHandle walk = 0;
  int32_t number = 0;
  // The empty name opens the same directory a second time. If that fails, the answer is size 0
  // with status 0.
  if (failed(xysopen(directory, &walk, "", 0, &number, is_kind::directory, is_access::read, nullptr))) return 0;
  Status s = walk_size(walk, total, 0);
  Status c = xysclos(walk, 0);
  return failed(s) ? s : c;
}

// ---- restore ----

struct RestoreState {
  Object* self;
  NodeData* d;
  IsHandle handle;
  // Filled by the open in node_restore; read_label and answer_info take the label and the
  // information block from it.
  OpenRecord record;
  // Set once the type member has been read, so a request for both family and type reads it one
  // time.
  bool type_read = false;
  std::string family, type;
};

Status hold_text(RestoreState& r, OwnedText* slot, const std::string& text, AttributeItem& it) {
  // The text is stored in the node first because the item then points into that slot.
  Status s = node_set_text(r.self, slot, text);
  if (!failed(s)) answer_text(it, *slot);
  return s;
}

Status answer_type(RestoreState& r, AttributeItem& it) {
  if (!r.type_read) {
    Status s = read_family_and_type(r.handle, &r.family, &r.type);
    if (failed(s)) return s;
    r.type_read = true;
  }
  bool family = it.id == attr::family;
  return hold_text(r, family ? &r.d->family : &r.d->type, capitalised(family ? r.family : r.type), it);
}

Status answer_size(RestoreState& r, AttributeItem& it) {
  double size = 0;
  bool link = node_flag(r.d, nodeflag::link);
  // node_size is walked for a node that is no link, link_size for a link. The other two
  // combinations skip the walk and answer 0.
  if ((it.id == attr::node_size) != link) {
    Status s = size_below(r.handle, &size);
    if (failed(s)) return s;
  }
  // The size text belongs to the old number, so it is dropped when the number changes.
  if (size != r.d->size) node_free_text(r.self, &r.d->size_text);
  r.d->size = size;
  it.v.d = size;
  return 0;
}

Status answer_dates(RestoreState& r, AttributeItem& it) {
  StoreInfo info{};
  // A failed query answers zero dates instead of an error, so the items after this one are still
  // served.
  if (failed(xysinfo(r.handle, &info, nullptr, -1, 0, kInfoAll))) info = StoreInfo{};
  if (it.id == attr::created) {
    r.d->created = info.created;
    node_free_text(r.self, &r.d->created_text);
  } else {
    r.d->date_stamp = info.date_stamp;
    node_free_text(r.self, &r.d->stamp_text);
  }
  it.v.d = it.id == attr::created ? info.created : info.date_stamp;
  return 0;
}

Status answer_info(RestoreState& r, AttributeItem& it) {
  if (node_flag(r.d, nodeflag::store_root)) return 0;
  if (failed(node_set_info(r.self, r.d, r.record.info, r.record.info_length))) return st::short_read;
  // The item points at the node's own copy, since r.record ends with node_restore.
  it.p.ptr = r.d->info;
  it.v.counted.len = static_cast<uint16_t>(r.d->info_length);
  return 0;
}

// Declared ahead because answer_one passes it the whole item list, in which it looks up the
// restore parent and context.
Status recreate(RestoreState& r, AttributeItem& it, int32_t count, AttributeItem* items);

Status answer_one(RestoreState& r, AttributeItem& it, int32_t count, AttributeItem* items) {
  switch (it.id) {
    case attr::entry_info: return answer_info(r, it);
    case attr::label: {
      std::string label;
      Status s = read_label(r.d, r.handle, r.record, &label);
      return failed(s) ? s : hold_text(r, &r.d->label, label, it);
    }
    case attr::family:
    case attr::node_type: return answer_type(r, it);
    case attr::object: return recreate(r, it, count, items);
    case attr::created:
    case attr::date_stamp: return answer_dates(r, it);
    case attr::node_size:
    case attr::link_size: return answer_size(r, it);
    // Inputs such as restore_parent, and ids not handled here, stay as the caller set them.
    default: return 0;
  }
}

Status recreate(RestoreState& r, AttributeItem& it, int32_t count, AttributeItem* items) {
  AttributeItem* parent = node_item(count, items, attr::restore_parent);
  AttributeItem* context = node_item(count, items, attr::restore_context);
  // Null goes in first, so the early returns below leave no object in the item.
  it = item_obj(it.id, nullptr);
  if (!parent || !context || parent->type != ty::object || context->type != ty::object)
    return node_too_few(r.self->cls, sel::restore);
  IsHandle m = 0;
  // Without a type member there is nothing to recreate: the item stays null and the status is 0.
  if (failed(open_member(r.handle, kTypeMember, is_access::read, &m))) return 0;
  std::string package, cls;
  Status s = node_read_type(m, &package, &cls);
  Object* made = nullptr;
  if (!failed(s)) {
    AttributeItem placement = item_ptr(attr::task_context, host_current_context());
    s = host_new_inst(package, cls, &made, &placement);
  }
  if (!failed(s)) {
    // The new object's restore method gets its arguments by position: the open directory, the
    // parent, a null object and the context.
    AttributeItem args[4] = {item_handle(attr::positional, r.handle), item_obj(attr::positional, parent->v.obj), item_obj(attr::positional, nullptr),
                             item_obj(attr::positional, context->v.obj)};
    s = send(made, sel::restore, args);
    // An object that could not restore itself is deleted here, as nobody else holds it yet, and
    // the item answers null beside the failing status.
    if (failed(s)) {
      host_delete(made);
      made = nullptr;
    }
  }
  xysclos(m, 0);
  it.v.obj = made;
  return s;
}

// A node that cannot be opened: only a link answers, through its parent.
Status restore_unopened(Object* self, NodeData* d, int32_t count, AttributeItem* items) {
  // Whatever cannot be answered below reads as cleared. The status is 0 on each path, so a caller
  // learns of the missing entry from the cleared items.
  clear_items(count, items);
  if (node_flag(d, nodeflag::store_root)) return 0;
  NodeOpen up;
  up.mode = 4;
  if (!node_of(d->tree.parent) || node_open(d->tree.parent, &up) != 0) return 0;
  StoreInfo info{};
  // The parent's handle is asked about the entry by name and number, so the link itself need not
  // be opened.
  Status s = xysinfo(up.handle, &info, d->name.text, d->name.length, d->number, kInfoAll);
  if (!failed(s) && info.kind == is_kind::link) {
    // A location the node already holds is kept.
    if (!d->location.length) node_set_text(self, &d->location, {info.target, static_cast<size_t>(info.target_length)}, true);
    for (AttributeItem& it : Items(count, items)) {
      if (it.id == attr::entry_info && !failed(node_set_info(self, d, info.info, info.info_length))) {
        node_set_flag(d, nodeflag::link, true);
        it.p.ptr = d->info;
        it.v.counted.len = static_cast<uint16_t>(d->info_length);
      } else if (it.id == attr::label && !d->label.text &&
                 !failed(node_set_text(self, &d->label, {info.label, static_cast<size_t>(info.label_length)}, true))) {
        answer_text(it, d->label);
      } else if (it.id == attr::created || it.id == attr::date_stamp) {
        it.v.d = it.id == attr::created ? info.created : info.date_stamp;
      }
    }
    // The node takes both dates even when no item asked for them.
    d->created = info.created;
    d->date_stamp = info.date_stamp;
  }
  node_close(d->tree.parent);
  return 0;
}
}  // namespace

Status node_read_type(IsHandle member, std::string* package, std::string* cls) {
  // The member holds two parts in fixed order, each a 16-bit tag, a count and the bytes: 143 with
  // the package, then 138 with the class. Any failure comes back as the one status
  // stream_unreadable.
  Status s = read_tagged_name(member, kTypeTag, package);
  if (!failed(s)) s = read_tagged_name(member, kClassTag, cls);
  return failed(s) ? st::stream_unreadable : 0;
}

Status node_write_label(const NodeData* d, IsHandle directory, std::string_view label) {
  Status s = 0;
  // The block test matches the one in read_label. No member is made here: where none exists, the
  // label goes to the entry's own label attribute.
  if (d->info && node_info_flags(d) == 0 && has_label_member(directory)) {
    IsHandle m = 0;
    s = open_member(directory, kLabelMember, is_access::update, &m);
    if (!failed(s)) {
      s = xyswrit(m, "*c", size32(label.size()), label.data());
      Status c = xysclos(m, 0);
      // A close that fails after a good write still counts as a failed write.
      if (!failed(s)) s = c;
    }
  } else {
    OpenRecord block{};
    block.label = label.data();
    block.label_length = size32(label.size());
    s = xysattu(directory, nullptr, -1, 0, is_attr::label, &block);
  }
  return s;
}

Status node_persist(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  if (node_flag(d, nodeflag::no_store)) {
    clear_items(count, items);
    return 0;
  }
  // The last label given is the one that stays; the node takes it only once the
  // store has it (the write commits at the close).
  const AttributeItem* label = nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::label) label = &items[i];
  // The copy is made before the store is opened, so a lack of memory shows while nothing has been
  // written.
  NodeTextCopy label_copy(self, label ? label->text_view() : std::string_view());
  if (failed(label_copy.status())) return label_copy.status();
  NodeOpen open;
  open.access = is_access::update;
  Status s = node_open(self, &open);
  if (s != 0) return s;
  if (label) s = node_write_label(d, open.handle, label->text_view());
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    const AttributeItem& it = items[i];
    // Family and type change the node's fields alone; unlike the label they are not sent to the
    // store here.
    if (it.id == attr::family) s = node_set_text(self, &d->family, capitalised(it.text_view()));
    else if (it.id == attr::node_type) s = node_set_text(self, &d->type, capitalised(it.text_view()));
  }
  // Runs after a failed step too, so the open is matched. The step's error is reported ahead of
  // the close's.
  Status c = node_close(self);
  if (failed(s) || failed(c)) return failed(s) ? s : c;
  if (label) label_copy.install(&d->label);
  return 0;
}

Status node_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  if (node_flag(d, nodeflag::no_store)) {
    clear_items(count, items);
    return 0;
  }
  RestoreState r{self, d, 0, OpenRecord{}};
  r.record.memory_hook = reinterpret_cast<uintptr_t>(self->pool);
  NodeOpen open;
  open.record = &r.record;
  // The hook and the record have to be in place before this call, because the open is what fills
  // the record.
  if (failed(node_open(self, &open))) return restore_unopened(self, d, count, items);
  r.handle = open.handle;
  Status s = 0;
  // Items are answered in the order given. The first failure stops the loop, and the items behind
  // it keep what the caller passed.
  for (int32_t i = 0; i < count && !failed(s); ++i) s = answer_one(r, items[i], count, items);
  Status c = node_close(self);
  return failed(s) ? s : c;
}
