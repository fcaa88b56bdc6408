// The restore cache: templates restored along the path, by the handle of the
// name they were asked for. The cache owns what it hands out. Its record of
// owned objects hangs in the cache under a key that no name handle can have,
// and holds one reference per object, chained into the object's references:
// an object deleted elsewhere clears its reference, so that releasing the
// cache never deletes an object twice.
#include <cstring>
#include <map>
#include <mutex>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/stores/template_lookup.h"

namespace {
constexpr int64_t kRecordKey = 1;       // odd: never the address of a name handle
constexpr uint32_t kEye = 0x4F776E73u;  // "Owns"

struct Owned {
  ObjectRef ref;
  Owned* next;
};

struct CacheRecord {
  uint32_t eye;
  ObjectRef keeper;
  Pool* own_pool;  // the pool restore_cache_new made, or null
  Owned* owned;    // newest first
};

// The caches restore_cache_new made, by their pool: the pool of every object
// restored into them.
struct MadeCaches {
  std::mutex lock;
  std::map<const Pool*, Object*> by_pool;
};
MadeCaches& made_caches() {
  static MadeCaches m;
  return m;
}

void remember(const Pool* pool, Object* cache) {
  std::lock_guard<std::mutex> guard(made_caches().lock);
  if (cache)
    made_caches().by_pool[pool] = cache;
  else
    made_caches().by_pool.erase(pool);
}

AttributeItem key_item(const void* name) { return item_i64(attr::positional, static_cast<int64_t>(reinterpret_cast<intptr_t>(name))); }

CacheRecord* record_of(Object* cache) {
  AttributeItem items[2] = {item_i64(attr::positional, kRecordKey), item_of(attr::positional, ty::pointer)};
  if (!cache || failed(send(cache, sel::get, items)) || items[1].type != ty::pointer) return nullptr;
  auto* r = static_cast<CacheRecord*>(items[1].v.ptr);
  return r && r->eye == kEye ? r : nullptr;
}

// The cache's record, made on first use.
CacheRecord* ensure_record(Object* cache, Pool* own_pool) {
  if (CacheRecord* r = record_of(cache)) return r;
  auto* r = static_cast<CacheRecord*>(pool_alloc(cache->pool, sizeof(CacheRecord)));
  if (!r) return nullptr;
  r->eye = kEye;
  r->own_pool = own_pool;
  AttributeItem items[2] = {item_i64(attr::positional, kRecordKey), item_ptr(attr::positional, r)};
  if (failed(send(cache, sel::add, items))) {
    pool_free(cache->pool, r);
    return nullptr;
  }
  return r;
}

bool owned_by(const CacheRecord* r, const Object* object) {
  for (const Owned* o = r->owned; o; o = o->next)
    if (o->ref.object == object) return true;
  return false;
}

Status own(Object* cache, CacheRecord* r, Object* object) {
  if (owned_by(r, object)) return 0;
  auto* o = static_cast<Owned*>(pool_alloc(cache->pool, sizeof(Owned)));
  if (!o) return st::out_of_memory;
  obj_ref_link(&o->ref, object);
  o->next = r->owned;
  r->owned = o;
  return 0;
}
}  // namespace

Status restore_cache_new(TaskContext* context, Object** cache) {
  *cache = nullptr;
  Pool* pool = wmrpc(0x10000, 0x4008, 0, context);
  if (!pool) return st::out_of_memory;
  AttributeItem placement = item_ptr(attr::pool, pool);
  const AttributeItem options[] = {item_i32(attr::collection_flags, 0), item_i32(attr::collection_kind, 7),
                                   item_i32(attr::collection_size, 5)};
  Status s = host_new_inst("Collection", "AssociativeArray", cache, &placement, 3, options);
  if (!failed(s) && *cache && !ensure_record(*cache, pool)) s = st::out_of_memory;
  if (failed(s) || !*cache) {
    if (*cache) host_delete(*cache);
    *cache = nullptr;
    xmpoold(pool);
    return failed(s) ? s : st::out_of_memory;
  }
  remember(pool, *cache);
  return 0;
}

Status restore_cache_add(Object* cache, const void* name, Object* object) {
  CacheRecord* r = ensure_record(cache, nullptr);
  if (!r) return st::out_of_memory;
  AttributeItem items[2] = {key_item(name), item_obj(attr::positional, object)};
  Status s = send(cache, sel::add, items);
  if (failed(s)) return s;
  s = own(cache, r, object);
  if (!r->keeper.object && r->own_pool && !failed(s)) obj_ref_link(&r->keeper, object);
  return s;
}

Status restore_cache_find(Object* cache, const void* name, Object** object) {
  *object = nullptr;
  AttributeItem items[2] = {key_item(name), item_obj_out(attr::positional)};
  Status s = send(cache, sel::get, items);
  if (!failed(s) && items[1].type == ty::object) *object = items[1].v.obj;
  return s;
}

Status restore_cache_forget(Object* cache, const void* name) {
  AttributeItem key = key_item(name);
  return send(cache, sel::remove, key);
}

bool restore_cache_owns(Object* cache, const Object* object) {
  const CacheRecord* r = object ? record_of(cache) : nullptr;
  return r && owned_by(r, object);
}

Object* restore_cache_keeper(Object* cache) {
  const CacheRecord* r = record_of(cache);
  return r ? r->keeper.object : nullptr;
}

Pool* restore_cache_release(Object* cache, Object* deleting) {
  if (!cache) return nullptr;
  CacheRecord* r = record_of(cache);
  Pool* own_pool = r ? r->own_pool : nullptr;
  if (r) {
    obj_ref_unlink(&r->keeper);
    while (Owned* o = r->owned) {
      r->owned = o->next;
      Object* object = o->ref.object;
      obj_ref_unlink(&o->ref);
      if (object && object != deleting) call_fixed(object, object->cls, sel::delete_, 0, nullptr);
      pool_free(cache->pool, o);
    }
    r->eye = 0;
    pool_free(cache->pool, r);
  }
  host_delete(cache);
  if (own_pool) remember(own_pool, nullptr);
  return own_pool;
}

Object* restore_cache_of(const Object* object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(made_caches().lock);
  auto it = made_caches().by_pool.find(object->pool);
  return it == made_caches().by_pool.end() ? nullptr : it->second;
}

void restore_cache_drop(Object* object) {
  if (!object) return;
  Object* cache = restore_cache_of(object);
  if (!cache) {
    host_delete(object);
  } else if (restore_cache_keeper(cache) == object) {
    xmpoold(restore_cache_release(cache, nullptr));
  }
}
