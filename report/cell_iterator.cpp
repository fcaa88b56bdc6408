// BI.CELLCLTNITERATOR: walks a cell collection in key order, from its tree or,
// once the collection has spilled, from the stored cells. It registers with the
// collection, whose roll-outs reset it. A reset after a spill first rolls the
// in-memory cells out too and then reads the stored cells from their first
// again, so every walk sees every cell once.
#include <cstring>

#include "host/classes/methods.h"
#include "report/cell_collection.h"
#include "report/quvyolbi.h"

namespace {
CellIteratorData* data(Object* self, const ClassRecord* context) { return data_of<CellIteratorData>(self, context); }

// The collection, or null when it died.
Object* collection_of(const CellIteratorData* d) { return d->collection.object; }

// The collection: the first positional object after the out item.
Object* given_collection(int32_t count, AttributeItem* items) {
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::positional && items[i].type == ty::object) return items[i].v.obj;
  return nullptr;
}

// Items: 0 receives the iterator; 1 the collection (placement items around it).
Status iter_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Object* cells = items ? given_collection(count, items) : nullptr;
  if (!cells) return st::bad_item;
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  CellIteratorData* d = data(made, context);
  obj_ref_link(&d->collection, cells);
  d->cells = data_of<CellCollectionData>(cells, cells->cls);
  s = send(cells, sel::add_dependent, item_obj(attr::positional, made));
  if (failed(s)) {
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return s;
  }
  d->at_start = 1;
  return 0;
}

Status iter_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  CellIteratorData* d = data(self, context);
  if (Object* cells = collection_of(d)) {
    Status s = send(cells, sel::remove_dependent, item_obj(attr::positional, self));
    if (failed(s)) return s;
    obj_ref_unlink(&d->collection);
  }
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// Item 0 receives the next cell record, or null at the end.
Status iter_next(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  CellIteratorData* d = data(self, context);
  CellRecord* answer = nullptr;
  Status s = 0;
  CellCollectionData* c = collection_of(d) ? d->cells : nullptr;
  if (c && c->root && !d->tree_done) {
    ZavlNode* n = d->at_start || !d->current ? zavl_first_node(c->root) : zavl_next_node(&d->current->links);
    if (d->at_start || d->current) {
      d->current = reinterpret_cast<CellNode*>(n);
      if (n) answer = &d->current->cell;
      else d->tree_done = 1;
    }
  } else if (c && !c->root && c->spilled && c->input.unread > 0) {
    s = cells_read_stored(c, &d->record);
    if (!failed(s)) answer = &d->record;
  }
  d->at_start = 0;
  items[0] = item_of(attr::positional, ty::v64);
  items[0].v.ptr = answer;
  return s;
}

// Back to the first cell; after a spill the in-memory cells join the stored
// ones first.
Status iter_reset(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  CellIteratorData* d = data(self, context);
  d->at_start = 1;
  d->tree_done = 0;
  d->current = nullptr;
  Object* cells = collection_of(d);
  if (!cells || d->cells->input.count == 0) return 0;
  Status s = d->cells->root ? send(cells, sel::make_room) : 0;
  if (failed(s)) return s;
  d->at_start = 1;
  return cells_rewind(d->cells);
}

// A roll-out of the collection: start again.
Status iter_update(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  return send(self, sel::reset);
}

// Room is made behind the walk: the cells up to the current one go unwritten.
Status iter_make_room(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  CellIteratorData* d = data(self, context);
  Object* cells = collection_of(d);
  if (!cells) return 0;
  if (d->cells->root && d->current && !d->tree_done) {
    const int32_t* k = d->current->cell.key;
    return send(cells, sel::make_room, item_i32(attr::cell_key0, k[0]), item_i32(attr::cell_key1, k[1]),
                item_i32(attr::positional, k[2]));
  }
  return send(cells, sel::make_room);
}

constexpr Method kMethods[] = {
    {sel::new_, iter_new, Bind::class_method},
    {sel::delete_, iter_delete, Bind::instance},
    {sel::next, iter_next, Bind::instance},
    {sel::reset, iter_reset, Bind::instance},
    {sel::update, iter_update, Bind::instance},
    {sel::make_room, iter_make_room, Bind::instance},
};
}  // namespace

Status bicelli(ClassRequest* request) {
  return setup_class(request, {"BI", "CELLCLTNITERATOR", "BASE.OBJECT", kBiModules, {}, sizeof(CellIteratorData)},
                     kMethods);
}
