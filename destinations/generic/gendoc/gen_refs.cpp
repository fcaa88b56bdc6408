// The session's registry of live records named in formatted strings.
#include "destinations/generic/include/gendoc/gen_refs.h"

#include <memory>
#include <new>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "host/stores/handle_registry.h"
#include "host/core/tasks.h"

namespace {
constexpr char kName[] = "YOL_GENDOC_REFS";
constexpr int32_t kNameLength = sizeof kName - 1;
// Kind bits keep an environment handle from naming an image and back.
constexpr uint64_t kEnvironmentKind = 0x5300000000000000ull;
constexpr uint64_t kImageKind = 0x4900000000000000ull;
constexpr uint32_t kGenerations = 0x00FFFFFFu;

// The entry only borrows the record: destroying an entry leaves the record alone, so its handle
// must be forgotten before the record goes away.
struct Entry {
  void* record;
};

struct Refs {
  HandleRegistry<Entry, kEnvironmentKind, kGenerations> environments;
  HandleRegistry<Entry, kImageKind, kGenerations> images;
  int32_t resource = 0;
};

// Climbs to the outermost context, so that tasks below the same root share one registry and a
// handle made in one resolves in another. Null without a current context.
TaskContext* root_context() {
  TaskContext* c = host_current_context();
  while (c && c->parent) c = c->parent;
  return c;
}

void drop_refs(TaskContext* context, int32_t handle) {
  delete static_cast<Refs*>(wtrsdata(context, handle));
  xytnr(context, kName, kNameLength);
}

// The registry's address is kept as a 64-bit value under kName at the root context, and later
// calls find it there. With `make` false a missing registry stays missing, so lookups and forgets
// never create one.
Refs* refs(bool make) {
  TaskContext* c = root_context();
  if (!c) return nullptr;
  int64_t value = 0;
  if (xytngl(c, 1, kName, kNameLength, &value) == 0 && value) return reinterpret_cast<Refs*>(value);
  if (!make) return nullptr;
  auto* r = new (std::nothrow) Refs;
  if (!r) return nullptr;
  if (wtrscrt(c, &r->resource, r, drop_refs) != 0 ||
      xytnsl(c, 1, kName, kNameLength, reinterpret_cast<int64_t>(r)) != 0) {
    delete r;
    return nullptr;
  }
  return r;
}

template <class Registry>
uint64_t add(Registry& registry, void* record) {
  // A failed allocation gives 0, the same answer callers get when there is no registry.
  auto entry = std::unique_ptr<Entry>(new (std::nothrow) Entry{record});
  return entry ? registry.add(std::move(entry)) : 0;
}
}  // namespace

// The self slot must hold an object, else the answer is 0. The handle is remembered in the
// environment's data, so repeated calls name one environment by one handle.
uint64_t gen_ref_of_record(AttributeItem* record) {
  if (!record || record[envslot::self].type != ty::object || !record[envslot::self].v.obj) return 0;
  EnvironmentData* e = genenv_data(record[envslot::self].v.obj);
  Refs* r = refs(true);
  if (!r) return 0;
  // The remembered handle counts only while the registry still finds it; after `gen_ref_forget`
  // the old value is still stored here, and a new handle replaces it.
  if (e->ref_handle && r->environments.find(e->ref_handle)) return e->ref_handle;
  e->ref_handle = add(r->environments, record);
  return e->ref_handle;
}

AttributeItem* gen_ref_record(uint64_t handle) {
  Refs* r = refs(false);
  Entry* e = r ? r->environments.find(handle) : nullptr;
  return e ? static_cast<AttributeItem*>(e->record) : nullptr;
}

void gen_ref_forget(uint64_t handle) {
  if (Refs* r = refs(false)) r->environments.remove(handle);
}

// Nothing is remembered on the image: adding the same one twice makes two entries, and each needs
// its own `gen_ref_forget_image`.
uint64_t gen_ref_add_image(void* image) {
  Refs* r = refs(true);
  return r && image ? add(r->images, image) : 0;
}

void* gen_ref_image(uint64_t handle) {
  Refs* r = refs(false);
  Entry* e = r ? r->images.find(handle) : nullptr;
  return e ? e->record : nullptr;
}

void gen_ref_forget_image(uint64_t handle) {
  if (Refs* r = refs(false)) r->images.remove(handle);
}
