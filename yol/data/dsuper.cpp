// YOL.DSUPER: the base of every data object. It gives each a name, a label, a
// third text kept for the owner, named scalars, a progress state and a keep
// flag that decides whether termination deletes the object. Persistence (the
// numbered member copies) lives in dsuper_persist.cpp. The transfer and source
// selectors are declared here without a routine so that every data object
// answers the same numbers (a declared selector without a routine answers 0).
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/core/keyed_values.h"
#include "yol/core/setups.h"
#include "yol/core/tracing.h"
#include "yol/data/data_object.h"
#include "yol/data/dsuper_methods.h"
#include "yol/strings/format_specs.h"
#include "yol/include/string_services.h"

namespace {
// scalar_collection and override_scalars create their collections with this kind and size, so
// scalars are kept alike however they arrive.
constexpr int32_t kScalarKind = 7;
constexpr int32_t kScalarSize = 10;

// The scalar collection, made on first use.
Status scalar_collection(Object* self, DsuperData* d, Object** out) {
  if (!d->scalars) {
    Status s = data_new_collection(self->pool, kScalarKind, kScalarSize, &d->scalars);
    // The caller sees one status for a collection that could not be made, whatever the cause was.
    if (failed(s)) return datastatus::scalars_failed;
  }
  *out = d->scalars;
  return 0;
}

// Removing is repeatable: without a collection, or without an entry of that name, the answer is
// still 0.
Status scalar_remove(Object* collection, const AttributeItem& name) {
  if (!collection) return 0;
  // The key is a copy, so setting its type to a handle does not alter the caller's item.
  AttributeItem key = name;
  key.type = ty::handle;
  Status s = send(collection, sel::remove, key);
  return failed(s) && !status_is(s, st::assoc_absent) ? datastatus::scalars_failed : 0;
}

// With no collection or no name the item comes back with type 0 and status 0, so a caller must
// look at the type to learn that nothing was found. The id is left as the caller set it.
Status scalar_get(Object* collection, const void* name, AttributeItem* item) {
  AttributeItem found = collection && name ? yolscvl(collection, name, true) : item_of(attr::positional, 0);
  // One copy covers both value parts, which needs `p` to lie directly behind `v` in AttributeItem.
  std::memcpy(&item->v, &found.v, sizeof item->v + sizeof item->p);
  item->type = found.type;
  item->status = 0;
  return 0;
}

Status dsuper_init(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

Status dsuper_term(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  DsuperData* d = dsuper_of(self);
  {
    TraceGuard trace(self, context, selector);
    // A value of 0 means keep. The flag stays in the object, so a later `term` without this item
    // still follows it.
    if (count > 0 && items[0].id == attr::delete_on_term) d->keep = data_item_int(items[0]) == 0 ? 1 : 0;
  }
  if (d->keep) return 0;
  // The trace scope above has closed by now, because the object is gone after this. The delete is
  // sent to the object rather than called directly, so a derived class's own delete runs first.
  return send(self, sel::delete_);
}

Status dsuper_replay(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// Sends the receiver one fact per scalar that is not an address or an object.
Status print_one(Object* receiver, const AttributeItem& name, const AttributeItem& value) {
  // Addresses and objects mean nothing in printed output, so they are passed over without an error
  // and the loop goes on.
  if (value.type == ty::v64 || value.type == ty::object || value.type == ty::pointer) return 0;
  AttributeItem fact[2] = {name, value};
  // The key of the entry becomes the label of the fact. Both items are local copies, so the
  // collection's entry is not changed.
  fact[0].id = attr::label;
  fact[0].type = ty::handle;
  fact[1].id = attr::scalar_value;
  Status s = send(receiver, sel::add, fact);
  if (failed(s)) return s;
  AttributeItem group[2] = {item_text(attr::label, "Data"), item_i32(attr::print_group, 2)};
  return send(receiver, sel::add, group);
}

Status print_scalars(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  DsuperData* d = dsuper_of(self);
  if (count < 1 || !items[0].v.obj) return st::bad_item;
  TraceGuard trace(self, context, selector);
  AttributeItem size = item_of(attr::element_count, ty::i32);
  // No collection, an unreadable size and an empty collection all count as nothing to print, and
  // no iterator is made for them.
  if (!d->scalars || failed(send(d->scalars, sel::get_attrs, size)) || size.v.i32 == 0)
    return Status{0};
  AttributeItem iter = item_obj_out(attr::positional);
  Status s = send(d->scalars, sel::new_iter, iter);
  if (failed(s)) return s;
  // Every way out of the loop is a break, so that the iterator is deleted below. A failed read or
  // a receiver that refuses a fact ends the printing and its status is answered; the regular end
  // leaves a status that is not a failure.
  for (;;) {
    // The request items are built anew for each entry, since get_attrs writes its answers into
    // them.
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::entry_value, 0)};
    if (failed(s = send(iter.v.obj, sel::get_attrs, at)) || at[0].v.i32) break;
    if (failed(s = print_one(items[0].v.obj, at[1], at[2]))) break;
    send(iter.v.obj, sel::next);
  }
  host_delete(iter.v.obj);
  return failed(s) ? s : Status{0};
}

// The scalars of the array's "_DATA_" entry become the object's own: they are
// copied into a collection the object owns, so that neither owner frees what
// the other still holds.
Status override_scalars(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  DsuperData* d = dsuper_of(self);
  if (count < 1 || !items[0].v.obj) return st::bad_item;
  TraceGuard trace(self, context, selector);
  StringHandle key = yolstxt(dsuper_manager(self), "_DATA_", 6);
  AttributeItem get[2] = {item_of(attr::positional, ty::handle), item_obj_out(attr::positional)};
  get[0].v.ptr = key;
  Status s = send(items[0].v.obj, sel::get, get);
  // An array without the entry is not an error here, and the call goes on to clear the object's
  // scalars. Any other failure returns before that, so the old scalars stay.
  if (failed(s) && !status_is(s, st::assoc_absent)) return s;
  if (d->scalars) host_delete(d->scalars);
  // The field is cleared at once because the next line may return, and dsuper_delete would
  // otherwise delete the old collection a second time.
  d->scalars = nullptr;
  if (failed(s) || !get[1].v.obj) return Status{0};
  if (failed(s = data_new_collection(self->pool, kScalarKind, kScalarSize, &d->scalars))) return s;
  AttributeItem into = item_obj(attr::positional, d->scalars);
  return send(get[1].v.obj, sel::copy_into, into);
}

constexpr int32_t kRw = attraccess::read_write;
#define AT(field) field_offset<DsuperData>(&DsuperData::field)
// The offsets count from the start of DsuperData. They hold for derived objects too, as their data
// begins with this part.
const AttributeDeclaration kAttributes[] = {
    {attr::name, AT(name), kRw, ty::handle, 0, 0, 0},
    {attr::label, AT(label), kRw, ty::handle, 0, 0, 0},
    {attr::third_text, AT(third_text), kRw, ty::handle, 0, 0, 0},
    {attr::scalar_name, AT(scalars), kRw, ty::object, 0, 0, 0},
    {attr::string_manager, AT(string_manager), kRw, ty::object, 0, 0, 0},
    {attr::item_store, AT(item_store), kRw, ty::pointer, 0, 0, 0},
    {attr::progress, AT(progress), kRw, ty::i32, 0, 0, 0},
    {attr::rows_stored, AT(rows_stored), attraccess::read_only, ty::i32, 0, 0, 0}};
#undef AT
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

// An object's own string manager comes first; otherwise the answer of yolgsm() is passed on
// unchecked.
Object* dsuper_manager(Object* self) {
  DsuperData* d = dsuper_of(self);
  return d->string_manager ? d->string_manager : yolgsm();
}

// Reads an integer from whichever field the item's type uses. A 64-bit value keeps only its low 32
// bits, so 4294967297 gives 1. Types not listed are read as a 32-bit integer without conversion,
// which makes a double unsuitable here.
int32_t data_item_int(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte: return it.v.b;
    case ty::i16: return it.v.i16;
    case ty::i64: return static_cast<int32_t>(it.v.i64);
    case ty::flag: return it.p.flag;
    default: return it.v.i32;
  }
}

// Reports a selector that came in the wrong state. The message takes the given name, else the name
// wobsels finds, else the bare number, so it is never empty. The return value lets a caller report
// and leave in one statement.
Status data_wrong_state(int32_t selector, std::string_view given) {
  std::string_view name = given.empty() ? wobsels(selector) : given;
  wrmksub({name.empty() ? std::to_string(selector) : std::string(name)});
  return datastatus::wrong_state;
}

Status data_new_collection(Pool* pool, int32_t kind, int32_t size, Object** out) {
  *out = nullptr;
  // The collection is placed in the owner's pool, but it is still an object and is deleted by
  // itself, as dsuper_delete does.
  AttributeItem placement = item_ptr(attr::pool, pool);
  AttributeItem extra[2] = {item_i32(attr::collection_kind, kind), item_i32(attr::collection_size, size)};
  Status s = host_new_inst("Collection", "AssociativeArray", out, &placement, 2, extra);
  // A success that brings no object is turned into a failure, so callers need to check the status
  // only.
  if (!failed(s) && !*out) s = datastatus::scalars_failed;
  return s;
}

// 316 set, 317 get, 2828 remove: each 287 (or 311 for a remove) acts on the
// scalar named by the last 311.
Status dsuper_scalar(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  DsuperData* d = dsuper_of(self);
  TraceGuard trace(self, context, selector);
  // Items are worked through in order and a name holds until the next one: name A, value 5, name
  // B, value 6 sets two scalars. If one fails, those handled before it stay changed.
  const void* name = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::scalar_name) {
      name = it.v.ptr;
      if (selector == sel::scalar_remove) {
        if (Status s = scalar_remove(d->scalars, it); failed(s)) return s;
      }
    } else if (it.id == attr::scalar_value && selector == sel::scalar_get) {
      // The status needs no check, as scalar_get answers 0 in every case.
      scalar_get(d->scalars, name, &it);
    } else if (it.id == attr::scalar_value && selector == sel::scalar_set) {
      Object* collection = nullptr;
      // A value that comes before any name is skipped when setting, and no collection is made for
      // it.
      if (!name) continue;
      Status s = scalar_collection(self, d, &collection);
      if (failed(s)) return s;
      if (failed(yoladvl(collection, name, &it, true))) return datastatus::scalars_failed;
    }
  }
  return Status{0};
}

Status dsuper_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  DsuperData* d = dsuper_of(self);
  {
    TraceGuard trace(self, context, selector);
    // The collections are deleted while the object still exists, since the parent's delete ends
    // it. Clearing both fields leaves no pointer to a deleted collection behind for that call.
    if (d->scalars) host_delete(d->scalars);
    if (d->persisted) host_delete(d->persisted);
    d->scalars = d->persisted = nullptr;
  }
  // Nothing may touch the object or its data after this call.
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

Status yoldsul(ClassRequest* request) {
  // In set-up order; the transfer and source selectors are declared only, so
  // every data object answers them (0 where a class binds no routine).
  static constexpr Method kMethods[] = {
      {sel::dsup_init, dsuper_init, Bind::instance},
      {sel::delete_, dsuper_delete, Bind::instance},
      {sel::scalar_set, dsuper_scalar, Bind::instance},
      {sel::scalar_get, dsuper_scalar, Bind::instance},
      {sel::scalar_remove, dsuper_scalar, Bind::instance},
      {sel::init_transfer, nullptr, Bind::declared},
      {sel::term_transfer, nullptr, Bind::declared},
      {sel::term, dsuper_term, Bind::instance},
      {sel::data_source, nullptr, Bind::declared},
      {sel::start_source, nullptr, Bind::declared},
      {sel::stop_source, nullptr, Bind::declared},
      {sel::dump, nullptr, Bind::declared},
      {sel::persist, dsuper_persist, Bind::instance},
      {sel::restore, dsuper_restore, Bind::instance},
      {sel::replay, dsuper_replay, Bind::instance},
      {sel::persist_yourself, dsuper_persist_yourself, Bind::instance},
      {sel::restore_yourself, dsuper_restore_yourself, Bind::instance},
      {sel::print_scalars, print_scalars, Bind::instance},
      {sel::override_scalars, override_scalars, Bind::instance},
  };
  // A derived class names YOL.DSUPER as its parent and passes the size of its own data, which has
  // DsuperData as its first part; dsuper_of therefore works on its objects as well.
  return setup_class(request, {"YOL", "DSUPER", "YOL.YOL", kModules, kAttributes, sizeof(DsuperData)}, kMethods);
}
