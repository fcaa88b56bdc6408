// YOL.OBJECTSTORE: the life of a node (new, bind, attach, detach, unbind,
// delete), its attribute accessor and the helpers its sibling files share.
// See yol/stores/object_store.h.
#include "yol/stores/object_store.h"

#include <cstring>
#include <vector>

#include "host/core/assert.h"
#include "host/core/big_endian.h"
#include "host/classes/methods.h"
#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/formats/numeric_texts.h"
#include "yol/core/setups.h"

namespace {
// Carries a store node from creation to deletion and answers its attributes. Creation first looks
// for a registered node to share; binding then fills the node's texts and flags and may register
// it in the index, and unbinding undoes both. Tree work goes to the parent class through
// context->parent, while steps that live in the sibling files are reached by selector or through
// the method table. Attribute reads take what NodeData already holds and send restore for some of
// the rest. The helpers at the end share one ownership rule: texts and information blocks come
// from the object's pool, and each slot frees its old content when replaced.
constexpr int32_t kDefaultFlagsWanted = 2;

// ---- creating and binding ----

// The items of `new`: item [0], then every other item, a nested list (type 28)
// standing for the items it holds.
std::vector<AttributeItem> creation_items(int32_t count, AttributeItem* items) {
  // Item [0] is copied without a look at its type, so the caller must have checked that count is
  // at least 1.
  std::vector<AttributeItem> out{items[0]};
  for (int32_t i = 1; i < count; ++i) {
    // Only one level is opened: a list inside a list is passed on as an item. Items {a, list of 3,
    // b} become 5 entries; a list of length 0 adds nothing, and a list with a null pointer stays
    // as it is.
    if (items[i].type == ty::list && items[i].p.items) {
      for (int32_t k = 0; k < items[i].v.counted.len; ++k) out.push_back(items[i].p.items[k]);
    } else {
      out.push_back(items[i]);
    }
  }
  return out;
}

// Returns a registered node when one matches, otherwise has the parent class build the object and
// then records its identity. The caller finds the node in items[0] either way, so that item is
// overwritten on success.
Status node_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return node_too_few(context, sel::new_);
  std::vector<AttributeItem> args = creation_items(count, items);
  auto n = size32(args.size());
  int64_t kind = node_int(n, args.data(), attr::kind_item, 0);
  int64_t id = node_int(n, args.data(), attr::directory_id, -1);
  auto number = static_cast<int32_t>(node_int(n, args.data(), attr::number, 1));
  // Number 0 matches any entry number in the index search, so for kind 2 the number the caller
  // passed, or the default 1, plays no part.
  if (kind == 2) number = 0;
  // Without a directory id (-1) there is nothing to look up, and a new object is made.
  if (kind != -1 && id != -1) {
    auto flags = static_cast<int32_t>(node_int(n, args.data(), attr::flags_wanted, kDefaultFlagsWanted));
    int64_t serial = node_int(n, args.data(), attr::serial, 0);
    if (Object* shared = node_index_find(static_cast<int32_t>(kind), id, number, flags, serial)) {
      items[0] = item_obj(attr::object, shared);
      return 0;
    }
  }
  // The slot is replaced in the local list, not in the caller's items; items[0] is written only
  // after the parent class has succeeded.
  args[0] = item_obj_out(attr::object);
  Status s = call_fixed(self, context->parent, sel::new_, n, args.data());
  if (failed(s)) return s;
  Object* obj = args[0].v.obj;
  NodeData* d = data_of<NodeData>(obj, context);
  // The identity must be in the node before bind runs, because bind reads kind and directory_id to
  // decide whether to register it.
  d->kind = kind;
  d->directory_id = id;
  d->number = number;
  items[0] = item_obj(attr::object, obj);
  return s;
}

// Applies the optional items, which start at index 3 after parent, name and location. Unknown ids
// are passed over, and the first failure ends the loop with the earlier items already applied.
Status node_bind_options(Object* self, NodeData* d, int32_t count, AttributeItem* items) {
  for (int32_t i = 3; i < count; ++i) {
    const AttributeItem& it = items[i];
    Status s = 0;
    switch (it.id) {
      case attr::label: s = node_set_text(self, &d->label, it.text_view()); break;
      case attr::number: d->number = static_cast<int32_t>(node_int(it)); break;
      case attr::caller_store: d->caller_store = handle_of_item(it); break;
      case attr::store_location_in:
        // A location given here makes the node a store root even when it has a parent, because the
        // flag is set whatever the parent is.
        s = node_set_text(self, &d->store_location, it.text_view(), true);
        node_set_flag(d, nodeflag::store_root, true);
        break;
      case attr::entry_info:
        // The first block wins: a node that already holds one keeps it, and a null pointer is
        // ignored.
        if (!d->info && it.p.ptr) s = node_set_info(self, d, it.p.ptr, it.v.counted.len);
        break;
      default: break;
    }
    if (failed(s)) return s;
  }
  return 0;
}

// Items are [0] parent, [1] name, [2] location, then options. Binding a bound node succeeds at
// once and ignores the new items. The bound flag is set last, so a failure on the way leaves the
// node unbound with whatever texts it has already taken.
Status node_bind(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3 || !items) return node_too_few(context, sel::bind);
  NodeData* d = data_of<NodeData>(self, context);
  if (node_flag(d, nodeflag::bound)) return 0;
  Status s = node_set_text(self, &d->name, items[1].text_view());
  NodeData* parent = items[0].type == ty::object ? node_of(items[0].v.obj) : nullptr;
  bool link = node_flag(d, nodeflag::link);
  // The location counts only for a node with no parent node, for one below a parent without a
  // store, and for a link. An ordinary entry under a stored parent ignores items[2].
  if (!failed(s) && (!parent || node_flag(parent, nodeflag::no_store) || link)) {
    s = node_set_text(self, &d->location, items[2].text_view(), true);
    // An empty location marks the node as having no store. Such a node, if it is no link, still
    // becomes a store root by the next test, so the two flags can stand together.
    if (!d->location.length) node_set_flag(d, nodeflag::no_store, true);
    if (!link) node_set_flag(d, nodeflag::store_root, true);
  }
  if (!failed(s)) s = node_bind_options(self, d, count, items);
  // The general out-of-memory status is turned into this class's own allocation status; other
  // failures pass unchanged.
  if (failed(s)) return status_is(s, st::out_of_memory) ? node_st::allocation : s;
  // Kind 0 and directory id -1 both mean that the node is not indexed at bind.
  if (d->kind != 0 && d->directory_id != -1) {
    s = send(self, sel::set_index);
    if (failed(s)) return s;
  }
  node_set_flag(d, nodeflag::bound, true);
  return 0;
}

// Closes what a node still holds open, so that a node dropped while open
// leaves no handle behind.
void close_leftovers(NodeData* d) {
  // Closes from the inside out: the member, then the directory, then the store. The handle in
  // caller_store is left alone, since the client opened it.
  if (d->member) xysclos(d->member, 0);
  if (d->directory) xysclos(d->directory, 0);
  if (d->store) xysclos(d->store, 0);
  // With the handles zeroed, a second call finds nothing to close.
  d->member = d->directory = d->store = 0;
}

// The texts and the information block the node owns go back to its pool.
void release_texts(Object* self, NodeData* d) {
  // Each slot is emptied as it is freed, which lets delete run this again after unbind has already
  // done so.
  for (OwnedText* t : {&d->name, &d->location, &d->store_location, &d->label, &d->family, &d->type,
                       &d->created_text, &d->stamp_text, &d->size_text})
    node_free_text(self, t);
  pool_free(self->pool, d->info);
  d->info = nullptr;
  d->info_length = 0;
}

// Does nothing on a node that is not bound, so it can be sent repeatedly. The flag is cleared
// before any other step, and the node leaves the index while its texts are still present.
Status node_unbind(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  if (!node_flag(d, nodeflag::bound)) return 0;
  node_set_flag(d, nodeflag::bound, false);
  if (d->kind != -1 && d->directory_id != -1) send(self, sel::remove_index);
  node_set_flag(d, nodeflag::attached, false);
  close_leftovers(d);
  release_texts(self, d);
  return 0;
}

// Has two separate paths. A nonzero remove item hands the whole call to node_remove_entry;
// otherwise the node is unbound, its remaining texts are freed and the parent class deletes the
// object. A remove item holding 0 counts as absent.
Status node_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable* callable) {
  if (!self) return 0;
  AttributeItem* remove = node_item(count, items, attr::remove);
  if (remove && node_int(*remove)) return node_remove_entry(self, context, selector, count, items, callable);
  send(self, sel::unbind);
  // A node whose bind failed half-way is not bound, but may hold texts already.
  release_texts(self, data_of<NodeData>(self, context));
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// Runs on the parent node, with the child in items[0], and sets the attached flag on the child.
// Detach, by contrast, runs on the child itself and looks at its own flag.
Status node_attach(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return node_too_few(context, sel::attach);
  NodeData* child = items[0].type == ty::object ? node_of(items[0].v.obj) : nullptr;
  // An item that is no object, or an object outside this class and its descendants, is refused
  // before the tree is touched.
  if (!child) return st::bad_item;
  if (node_flag(child, nodeflag::attached)) return 0;
  Status s = wobmth(self, context->parent, sel::attach, count, items);
  if (failed(s)) return s;
  node_set_flag(child, nodeflag::attached, true);
  // Registration comes after the tree link is made. If it fails, its status is returned but the
  // child stays linked and flagged.
  if (child->kind != 0) return send(items[0].v.obj, sel::set_index);
  return s;
}

Status node_detach(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  if (!node_flag(d, nodeflag::attached)) return 0;
  Status s = wobmth(self, context->parent, sel::detach, count, items);
  node_set_flag(d, nodeflag::attached, false);
  // A tree that no longer holds the node already has the wanted result, so this status becomes
  // success and the first item, if there is one, answers a null object.
  if (status_is(s, tree_st::not_attached)) {
    if (count > 0 && items) items[0] = item_obj(items[0].id, nullptr);
    s = 0;
  }
  return s;
}

// ---- the attribute accessor ----

void answer_text(AttributeItem& it, const OwnedText& t) {
  // The item points at the node's own text and no copy is made here, so the pointer lasts only
  // until the slot is replaced or freed. The length fits 16 bits because node_set_text refuses
  // more than 32767 bytes.
  it.p.text = t.text;
  it.v.counted.len = static_cast<uint16_t>(t.length);
  it.v.counted.cap = it.v.counted.len;
}

void answer_flag(AttributeItem& it, bool on) { it.p.flag = on ? 1 : 0; }

// Asks restore for one item; the node then holds the answer.
Status restore_one(Object* self, AttributeItem& it) { return send(self, sel::restore, it); }

// A date or size asked as text is formatted once and held.
Status answer_number(Object* self, AttributeItem& it, double value, OwnedText* text, bool date) {
  // An item of any type but text gets the raw number. For a text item the value 0 is never
  // formatted, so an empty slot is answered as a null text of length 0.
  if (it.type != ty::text) {
    it.v.d = value;
    return 0;
  }
  if (!text->text && value != 0) {
    Status s = node_set_text(self, text, date ? node_date_text(value) : node_size_text(value));
    if (failed(s)) return s;
  }
  answer_text(it, *text);
  return 0;
}

// The store location of the node or of its nearest ancestor that has one.
const OwnedText* inherited_location(NodeData* d) {
  // Starts at the node itself and climbs the tree. The climb ends at the root or at the first
  // parent that is not of this class, because node_of then gives null.
  for (; d; d = node_of(d->tree.parent))
    if (d->store_location.length) return &d->store_location;
  return nullptr;
}

// Attribute 732: the store of the node's store location cannot be written.
bool store_read_only(NodeData* d) {
  if (node_flag(d, nodeflag::no_store)) return false;
  const OwnedText* where = inherited_location(d);
  if (!where) return false;
  IsHandle h = 0;
  // The store is opened for reading just for this question and closed again below, independently
  // of the handles the node holds.
  Status s = xysopen(0, &h, where->text, where->length, nullptr, is_kind::store, is_access::read, nullptr);
  int32_t word = 0;
  if (!failed(s)) s = xysattr(h, 1, &word);
  // The handle is tested rather than the status, so it is closed even when reading the attribute
  // word failed.
  if (h) xysclos(h, 0);
  if (failed(s)) xprrlog(0, s);
  // A store that cannot be opened or queried is logged and reported as not read-only; the caller
  // sees no error.
  return !failed(s) && (word & is_store_flag::read_only);
}

// Answers one attribute into the item. Texts the node lacks are fetched by passing the caller's
// item on to restore; numbers are mostly fetched with a separate item of type double, because the
// caller may have asked for text.
Status get_one(Object* self, NodeData* d, AttributeItem& it) {
  switch (it.id) {
    case attr::name: answer_text(it, d->name); return 0;
    case attr::label:
      if (!d->label.text) return restore_one(self, it);
      answer_text(it, d->label);
      return 0;
    case attr::family:
    case attr::node_type: {
      const OwnedText& t = it.id == attr::family ? d->family : d->type;
      if (!t.text) return restore_one(self, it);
      answer_text(it, t);
      return 0;
    }
    case attr::node_size: {
      double size = 0;
      // Only entries flagged second_kind are asked for their size; others answer 0, or an empty
      // text, without a restore.
      if (node_info_flags(d) & entryflag::second_kind) {
        AttributeItem ask = item_double(attr::node_size, 0);
        Status s = restore_one(self, ask);
        if (failed(s)) return s;
        size = ask.v.d;
      }
      return answer_number(self, it, size, &d->size_text, false);
    }
    case attr::link_size: {
      AttributeItem ask = item_double(attr::link_size, 0);
      Status s = restore_one(self, ask);
      return failed(s) ? s : answer_number(self, it, ask.v.d, &d->size_text, false);
    }
    case attr::order: it.v.i32 = 3; return 0;
    case attr::unread: answer_flag(it, node_info_flags(d) & entryflag::second_kind); return 0;
    case attr::store_read_only: answer_flag(it, store_read_only(d)); return 0;
    case attr::store_location: {
      static const OwnedText none{nullptr, 0, 0};
      const OwnedText* t = inherited_location(d);
      answer_text(it, t ? *t : none);
      return 0;
    }
    case attr::entry_info:
      if (!d->info) {
        Status s = restore_one(self, it);
        // A restore that succeeds without giving the node a block leaves the item as restore left
        // it.
        if (failed(s) || !d->info) return s;
      }
      it.p.ptr = d->info;
      it.v.counted.len = static_cast<uint16_t>(d->info_length);
      return 0;
    case attr::date_stamp:
      // Zero stands for not yet read. After restore the value is taken from the node's field, not
      // from the temporary item, so restore has to store it there.
      if (d->date_stamp == 0) {
        AttributeItem ask = item_double(attr::date_stamp, 0);
        Status s = restore_one(self, ask);
        if (failed(s)) return s;
      }
      return answer_number(self, it, d->date_stamp, &d->stamp_text, true);
    case attr::created: {
      AttributeItem ask = item_double(attr::created, 0);
      Status s = restore_one(self, ask);
      return failed(s) ? s : answer_number(self, it, d->created, &d->created_text, true);
    }
    case attr::never: answer_flag(it, false); return 0;
    case attr::serial: it.v.i64 = node_serial(d); return 0;
    default: return 0;  // 479: the path is the method pathname
  }
}

// A new name or label changes only the node's copy here, while family and type go to persist.
// Other ids are accepted with status 0 and change nothing.
Status set_one(Object* self, NodeData* d, AttributeItem& it) {
  switch (it.id) {
    case attr::name: return node_set_text(self, &d->name, it.text_view());
    case attr::label: return node_set_text(self, &d->label, it.text_view());
    case attr::family:
    case attr::node_type: return send(self, sel::persist, it);
    default: return 0;  // read-only, or ignored (2176, 2341)
  }
}

// Serves both get and set for every accessor row of the method table; the selector tells them
// apart. One call handles items[0] only, and a failure is reported both in that item's status and
// as the result.
Status node_setget(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  if (count < 1 || !items) return 0;
  NodeData* d = data_of<NodeData>(self, context);
  Status s = selector == sel::get_attrs ? get_one(self, d, items[0]) : set_one(self, d, items[0]);
  items[0].status = failed(s) ? s : 0;
  return s;
}

// ---- the class ----


constexpr int32_t kFlagsAt = static_cast<int32_t>(offsetof(NodeData, flags));
// These three values fill the access column of the attribute table below.
constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
constexpr int32_t kOwned = attraccess::owned_text;

// The second column is an offset into NodeData, or -1 when no field answers directly. Each -1 row
// needs a matching accessor row in yolstore, so an attribute added here with -1 must be added
// there too. In rows placed at kFlagsAt, the fifth column is the bit number within the flag bytes.
const AttributeDeclaration kAttributes[] = {
    {attr::name, -1, kOwned, ty::text, 0, 0, 0},
    {attr::family, -1, kOwned, ty::text, 0, 0, 0},
    {attr::node_type, -1, kOwned, ty::text, 0, 0, 0},
    {attr::label, -1, kOwned, ty::text, 0, 0, 0},
    {attr::node_kind, static_cast<int32_t>(offsetof(NodeData, kind)), kRw, ty::i64, 0, 0, 0},
    {attr::directory_id, static_cast<int32_t>(offsetof(NodeData, directory_id)), kRw, ty::i64, 0, 0, 0},
    {attr::number, static_cast<int32_t>(offsetof(NodeData, number)), kRw, ty::i32, 0, 0, 0},
    {attr::entry_info, -1, kRo, kBlockType, 0, 0, 0},
    {attr::path, -1, kRo, ty::text, 0, 0, 0},
    {attr::date_stamp, -1, kRo, ty::dbl, 0, 0, 0},
    {attr::created, -1, kRo, ty::dbl, 0, 0, 0},
    {attr::order, -1, kRo, ty::i32, 0, 0, 0},
    {attr::node_size, -1, kRo, ty::dbl, 0, 0, 0},
    {attr::link_size, -1, kRo, ty::dbl, 0, 0, 0},
    {attr::link, kFlagsAt, kRo, ty::flag, nodeflag::link, 0, 0},
    {attr::unread, -1, kRo, ty::flag, 0, 0, 0},
    {attr::store_root, kFlagsAt, kRo, ty::flag, nodeflag::store_root, 0, 0},
    {attr::no_store, kFlagsAt, kRo, ty::flag, nodeflag::no_store, 0, 0},
    {attr::leaf, kFlagsAt, kRo, ty::flag, nodeflag::leaf, 0, 0},
    {attr::always_false, kFlagsAt, kRo, ty::flag, nodeflag::never, 0, 0},
    {attr::store_location, -1, kRo, ty::text, 0, 0, 0},
    {attr::never, -1, kRo, ty::flag, 0, 0, 0},
    {attr::serial, -1, kRw, ty::i64, 0, 0, 0},
    {attr::store_read_only, -1, kRo, ty::flag, 0, 0, 0}};

const char* const kModules[] = {"QUVYOL  "};
constexpr int64_t kClassFlags = 0x801;
}  // namespace

// Registers the class under COLLECTION.TREE with sizeof(NodeData) as its instance data, which is
// why TreeData belongs to that struct. Only new is a class method; the other selectors run on an
// instance, and the accessor rows all lead to node_setget.
Status yolstore(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, node_new, Bind::class_method},
      {sel::delete_, node_delete, Bind::instance},
      {sel::bind, node_bind, Bind::instance},
      {sel::unbind, node_unbind, Bind::instance},
      {sel::attach, node_attach, Bind::instance},
      {sel::detach, node_detach, Bind::instance},
      {sel::open_child, node_open_child, Bind::instance},
      {sel::close, node_close_count, Bind::instance},
      {sel::read_next_child, node_read_next_child, Bind::instance},
      {sel::make_children, node_make_children, Bind::instance},
      {sel::rename, node_rename, Bind::instance},
      {sel::pathname, node_pathname, Bind::instance},
      {sel::persist, node_persist, Bind::instance},
      {sel::restore, node_restore, Bind::instance},
      {sel::open_tok, node_open_tok, Bind::instance},
      {sel::close_tok, node_close_tok, Bind::instance},
      {sel::set_index, node_set_index, Bind::instance},
      {sel::remove_index, node_remove_index, Bind::instance},
      {sel::resolve_index, node_resolve_index, Bind::instance},
      {sel::dump, node_dump, Bind::instance},
      {attr::name, node_setget, Bind::accessor},
      {attr::family, node_setget, Bind::accessor},
      {attr::node_type, node_setget, Bind::accessor},
      {attr::label, node_setget, Bind::accessor},
      {attr::entry_info, node_setget, Bind::accessor},
      {attr::path, node_setget, Bind::accessor},
      {attr::date_stamp, node_setget, Bind::accessor},
      {attr::created, node_setget, Bind::accessor},
      {attr::order, node_setget, Bind::accessor},
      {attr::node_size, node_setget, Bind::accessor},
      {attr::link_size, node_setget, Bind::accessor},
      {attr::unread, node_setget, Bind::accessor},
      {attr::store_location, node_setget, Bind::accessor},
      {attr::never, node_setget, Bind::accessor},
      {attr::serial, node_setget, Bind::accessor},
      {attr::store_read_only, node_setget, Bind::accessor},
  };
  return setup_class(request, {"YOL", "OBJECTSTORE", "COLLECTION.TREE", kModules, kAttributes, sizeof(NodeData), kClassFlags}, kMethods);
}

// ---- helpers of the sibling files ----

NodeData* node_of(Object* object) {
  // Searches the class chain by name, so an instance of a derived class still yields the data
  // belonging to this class. A null object or an unrelated class gives null, which callers use as
  // a type test.
  for (const ClassRecord* c = object ? object->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "YOL.OBJECTSTORE") return data_of<NodeData>(object, c);
  return nullptr;
}

// Bits count from the most significant end: bit 4 is mask 0x08 in byte 0, and bit 9 is mask 0x40
// in byte 1. With four flag bytes, bit must lie between 0 and 31.
bool node_flag(const NodeData* d, int32_t bit) {
  return (d->flags[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

void node_set_flag(NodeData* d, int32_t bit, bool on) {
  auto mask = static_cast<uint8_t>(0x80u >> (bit % 8));
  d->flags[bit / 8] = static_cast<uint8_t>(on ? (d->flags[bit / 8] | mask) : (d->flags[bit / 8] & ~mask));
}

// The copy is complete before the old text is freed, so a failure leaves the slot unchanged, and
// text may even be a view of the slot's own content.
Status node_set_text(Object* self, OwnedText* slot, std::string_view text, bool translate) {
  NodeTextCopy copy(self, text, translate);
  if (copy.status() == 0) copy.install(slot);
  return copy.status();
}

NodeTextCopy::NodeTextCopy(Object* self, std::string_view text, bool translate) : self_(self) {
  // A length of 32767 is accepted and 32768 is refused, before any memory is taken.
  if (text.size() > 0x7FFF) {
    status_ = node_st::invalid;
    return;
  }
  // An empty text is a success with no copy; installing it then clears the slot.
  if (text.empty()) return;
  copy_ = static_cast<char*>(pool_alloc(self->pool, static_cast<int64_t>(text.size()) + 1));
  if (!copy_) {
    status_ = node_st::allocation;
    return;
  }
  std::memcpy(copy_, text.data(), text.size());
  // Translation works in place on the private copy, so the caller's text is not altered.
  if (translate) wztxxlt(2, copy_, copy_, size32(text.size()));
  length_ = size32(text.size());
}

NodeTextCopy::~NodeTextCopy() {
  if (copy_) pool_free(self_->pool, copy_);
}

// Call this only when status() is 0, and once: after a failed copy, or a second time, it would
// merely empty the slot.
void NodeTextCopy::install(OwnedText* slot) {
  node_free_text(self_, slot);
  slot->text = copy_;
  slot->length = length_;
  // Ownership has passed to the slot; without this the destructor would free the text the slot now
  // points to.
  copy_ = nullptr;
  length_ = 0;
}

void node_free_text(Object* self, OwnedText* slot) {
  if (slot->text) pool_free(self->pool, slot->text);
  slot->text = nullptr;
  slot->length = 0;
}

// The new block is allocated and filled before the old one is freed, so a refused length or a
// failed allocation keeps the old block.
Status node_set_info(Object* self, NodeData* d, const void* block, int32_t length) {
  if (length < 0 || length > kIsMaxInfo) return node_st::invalid;
  // Short blocks get a larger allocation: length 24 gives a block of 40. The flags (bytes 16 to
  // 19) and the serial number (bytes 24 to 31) can therefore be read without a further length
  // check.
  int32_t size = length < kMinInfo ? kMinInfo : length;
  auto* copy = static_cast<uint8_t*>(pool_alloc(self->pool, size));
  if (!copy) return node_st::allocation;
  if (length > 0) std::memcpy(copy, block, static_cast<size_t>(length));
  pool_free(self->pool, d->info);
  d->info = copy;
  d->info_length = size;
  return 0;
}

int32_t node_info_flags(const NodeData* d) {
  YOL_ASSERT(!d->info || d->info_length >= kMinInfo);  // node_set_info keeps at least that much
  // The block is stored big-endian, so its fields go through the be:: loaders rather than a cast
  // of the pointer.
  return d->info ? static_cast<int32_t>(be::load32(d->info + kInfoFlagsAt)) : 0;
}

int64_t node_serial(const NodeData* d) {
  YOL_ASSERT(!d->info || d->info_length >= kMinInfo);
  return d->info ? static_cast<int64_t>(be::load64(d->info + kInfoSerialAt)) : 0;
}

// Passes a name of 1 to kIsMaxName bytes. The view's full size is searched, so a zero byte in the
// middle is found instead of ending the name early.
bool node_valid_level(std::string_view name) {
  return !name.empty() && name.size() <= static_cast<size_t>(kIsMaxName) &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The first match wins when an id occurs twice. The result points into the caller's array, so
// writing through it changes that call's item.
AttributeItem* node_item(int32_t count, AttributeItem* items, int16_t id) {
  for (int32_t i = 0; items && i < count; ++i)
    if (items[i].id == id) return &items[i];
  return nullptr;
}

// Types outside this list, such as text or double, give 0 rather than an error.
int64_t node_int(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte: return it.v.b;
    case ty::i16: return it.v.i16;
    case ty::i32: return it.v.i32;
    case ty::i64: return it.v.i64;
    case ty::flag: return it.p.flag;
    default: return 0;
  }
}

// The default applies only when the item is absent. With a default of 1, a missing number gives 1,
// but a number passed as a double gives 0.
int64_t node_int(int32_t count, AttributeItem* items, int16_t id, int64_t otherwise) {
  const AttributeItem* it = node_item(count, items, id);
  return it ? node_int(*it) : otherwise;
}

AttributeItem item_handle(int16_t id, IsHandle handle) {
  AttributeItem it = item_of(id, ty::pointer);
  it.v.i64 = static_cast<int64_t>(handle);
  return it;
}

// A selector without a known name appears in the message as its number.
Status node_too_few(const ClassRecord* context, int32_t selector) {
  const char* name = selector_name(selector);
  wrmksub({"", context->layout->name + "." + (name ? name : std::to_string(selector))});
  return node_st::too_few_items;
}

namespace {
// A number through a named host format, blanks dropped; empty for 0 or when
// the format cannot show it.
std::string formatted(double value, int32_t width, int32_t output_length, const char* format) {
  if (value == 0) return {};
  char buffer[50];
  std::memset(buffer, ' ', sizeof buffer);
  // Goes in as the room in the buffer and comes back as the length of the result.
  int32_t length = sizeof buffer;
  Status s = fmt_dbl(value, width, 0, output_length, format, static_cast<int32_t>(std::strlen(format)), buffer,
                     &length);
  if (failed(s) || length <= 0) return {};
  // The length is capped at the 50 bytes of the buffer, so a larger reported length cannot cause a
  // read past its end.
  return std::string(buffer, static_cast<size_t>(yol_min(length, static_cast<int32_t>(sizeof buffer))));
}
}  // namespace

std::string node_date_text(double date) { return formatted(date, 19, 19, "MDYAMPM"); }
std::string node_size_text(double size) { return formatted(size, 8, 16, "SIZEKMG"); }
