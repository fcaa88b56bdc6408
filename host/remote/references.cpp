// Component references, interface objects and the metadata module of the
// in-process remote interface, and the dispatch of a call record to the sink
// of this process that it names.
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "host/core/narrowing.h"
#include "host/remote/remote_host.h"
#include "host/remote/remote_internal.h"

const Guid kMetadataModuleId{{0x5A0C1D01u, 0x4E3B11D2u, 0x9F310060u, 0x97A1B0C4u}};

namespace {
struct Registry {
  std::mutex mutex;
  std::vector<MetadataEntry> entries;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The last release frees both the entry array and the module, which remote_create_instance made
// with new.
Status release_metadata(MetadataModule* module, CallContext*, int64_t) {
  if (--module->references > 0) return 0;
  delete[] module->entries;
  delete module;
  return 0;
}

Status dispatch(KernelSession*, CallRecord* record, int64_t) { return remote_deliver(record); }

// The two operations carry the reference differently: deliver has it as a field of its parameters,
// while for disconnect the parameters point straight at the reference pointer.
ComponentRef* reference_of(const CallRecord* record) {
  if (!record->parameters) return nullptr;
  if (record->operation == callop::deliver) return static_cast<EventParams*>(record->parameters)->reference;
  if (record->operation == callop::disconnect) return *static_cast<ComponentRef**>(record->parameters);
  return nullptr;
}
}  // namespace

void host_remote_register(const MetadataEntry& entry) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.entries.push_back(entry);
}

void host_remote_unregister_all() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.entries.clear();
}

Status remote_create_instance(CallContext*, const Guid* id, MetadataModule** out) {
  if (!id || !out) return st::too_few_items;
  *out = nullptr;
  if (!same_guid(*id, kMetadataModuleId)) return remst::no_class;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The module gets its own array, so registering or clearing entries later does not change one
  // already handed out. The extra element at the end is not counted.
  auto* entries = new MetadataEntry[r.entries.size() + 1];
  for (size_t i = 0; i < r.entries.size(); ++i) entries[i] = r.entries[i];
  *out = new MetadataModule{entries, size32(r.entries.size()), {1}, release_metadata};
  return 0;
}

KernelRecord* remote_kernel_record() {
  static KernelRecord record{host_remote_kernel(), dispatch};
  return &record;
}

KernelSession* host_remote_kernel() {
  static KernelSession session;
  static std::once_flag once;
  std::call_once(once, [] { session.notification = remote_notification(); });
  return &session;
}

Status remote_deliver(CallRecord* record) {
  ComponentRef* reference = reference_of(record);
  // This has to come before the check below, because reference_of gives null for this operation.
  if (record->operation == callop::release_proxy) {
    auto* p = static_cast<ProxyReleaseParams*>(record->parameters);
    if (p && p->home) --p->home->count;
    return 0;
  }
  if (!reference || record->sink < 1 || record->sink > 7) return st::too_few_items;
  // Sinks are numbered from 1 in a call record but from 0 in host_remote_connect: slot 0 receives
  // the calls for sink 1.
  RemoteSink* sink = reference->sinks[record->sink - 1];
  // An empty slot counts as success, and the record's result is left as it was.
  if (!sink) return 0;
  const Status s = sink->deliver(sink, record);
  record->result = s;
  return s;
}

// The component must begin with a RemoteComponentHead, since its class object is read through that
// type. The count of 1 belongs to the caller.
Status remote_create_reference(void* component, CallContext*, ComponentRef** out) {
  if (!component || !out) return st::too_few_items;
  auto* r = new ComponentRef;
  r->class_object = static_cast<RemoteComponentHead*>(component)->class_object;
  r->component = component;
  r->count = 1;
  wtsini(&r->lock);
  *out = r;
  return 0;
}

// Deletes the reference whatever its count; remote_release_interface calls this only after the
// count has reached zero.
Status remote_release_reference(CallContext*, ComponentRef* reference) {
  delete reference;
  return 0;
}

Status remote_disconnect_reference(ComponentRef* reference, CallContext*) {
  if (!reference) return st::too_few_items;
  reference->disconnected = true;
  // Clearing the component makes tasks waiting in host_remote_lock give up. The reference itself
  // lives on until it is released.
  reference->component = nullptr;
  return 0;
}

Status remote_query_interface(ComponentRef* object, CallContext*, const Guid* id, InterfaceObject** out) {
  if (!out) return st::too_few_items;
  *out = nullptr;
  if (!object || !id || !object->class_object) return remst::no_interface;
  const RemoteClassObject* cls = object->class_object;
  for (int32_t i = 0; i < cls->interface_count; ++i) {
    const RemoteInterfaceEntry& e = cls->interfaces[i];
    if (!same_guid(*e.id, *id)) continue;
    auto* o = static_cast<InterfaceObject*>(remote_alloc(host_remote_memory(), sizeof(InterfaceObject)));
    if (!o) return st::out_of_memory;
    // The block comes from the remote memory handle, so the object is constructed in place, and
    // remote_release_interface must destroy it by hand before freeing the block.
    new (o) InterfaceObject{e.methods, {}, object, {1}};
    // Each interface object holds one count on its reference, which remote_release_interface gives
    // back.
    ++object->count;
    *out = o;
    return 0;
  }
  return remst::no_interface;
}

Status remote_release_interface(CallContext* context, InterfaceObject* object) {
  if (!object) return 0;
  // The reference is saved first, because the object is gone by the time its count is dropped.
  ComponentRef* r = object->reference;
  object->~InterfaceObject();
  remote_free(host_remote_memory(), object, sizeof(InterfaceObject));
  if (r && --r->count == 0) return remote_release_reference(context, r);
  return 0;
}

Status host_remote_connect(ComponentRef* reference, int32_t slot, RemoteSink* sink) {
  if (!reference || slot < 0 || slot > 6) return st::too_few_items;
  vtsgt(&reference->lock);
  reference->sinks[slot] = sink;
  vtsfr(&reference->lock);
  return 0;
}

void host_remote_reference_drop(ComponentRef* reference) {
  if (reference && --reference->count == 0) delete reference;
}

// Both 0 and reentered mean the lock was taken once more and needs its own host_remote_unlock;
// after refused the caller holds nothing.
Status host_remote_lock(ComponentRef* reference) {
  TaskLock& lock = reference->lock;
  // A null task never counts as the owner, so two threads without a task are not mistaken for one.
  if (lock.owner.load() == host_current_task() && host_current_task() && lock.mutex.try_lock()) {
    ++lock.depth;
    return remst::reentered;
  }
  // A caller that waits gives up once the component is gone: the holder may
  // be ending it and waiting for the caller's task.
  for (int32_t round = 0; !lock.mutex.try_lock(); ++round) {
    // This is tested only after a failed try, so a free lock is granted even when the component is
    // gone.
    if (!reference->component.load()) return remst::refused;
    // The first 64 failed tries only yield, for short holds; later ones sleep 200 microseconds
    // each to spare the processor.
    if (round < 64) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Owner and depth are written only while the mutex is held.
  lock.owner = host_current_task();
  ++lock.depth;
  return 0;
}

void host_remote_unlock(ComponentRef* reference) { vtsfr(&reference->lock); }
