// The class object "CLAS": made once per class through the class data, with
// the component's entry in the host metadata; it counts its references and
// makes and ends component instances ("COMP"), each with its component
// reference, its event sources and its results monitor.
#include <cstring>
#include <new>

#include "remote/include/yolx_kernel.h"
#include "remote/quvyolx.h"

namespace {
// Builds the class object and, through it, component instances, and takes both apart again by
// counting. The class object starts with a count of 1, and New takes one more for each instance,
// which undo_new or end_component gives back, so the object outlives its instances. New builds the
// block, then the reference, then the event sources, and then runs the constructor. DeleteSelf and
// Delete both disconnect the reference before end_component runs the destructor and frees the
// block.
constexpr int64_t kClassObjectSize = sizeof(RemoteClassObject);
// Both sizes are passed to remote_alloc and again to remote_free, so a block must be returned with
// the constant it was allocated with.
constexpr int64_t kComponentSize = sizeof(yolxc::CompBlock);

// The type-10 entry of this component in the metadata module, or null.
const MetadataEntry* find_entry(const MetadataModule* module) {
  for (int32_t i = 0; module && i < module->count; ++i) {
    const MetadataEntry& e = module->entries[i];
    // The type is tested before the record is cast, because only a component entry's record may be
    // read as ComponentMetadata.
    if (e.type != metatype::component || !e.record) continue;
    if (same_guid(static_cast<const ComponentMetadata*>(e.record)->clsid, yolx::kClassId)) return &e;
  }
  return nullptr;
}

void trace_metadata(const MetadataEntry* entry) {
  // A module without an entry for this class is no failure: load_metadata still returns 0, with a
  // null metadata_entry.
  if (!entry || !host_remote_class_trace_on()) return;
  const auto* m = static_cast<const ComponentMetadata*>(entry->record);
  vatrace("NEK load component metadata - YOL: majorVersion=%d, minorVersion=%d, majorUUID=%s, minorUUID=%s",
          m->major_version, m->minor_version, m->major_uuid, m->minor_uuid);
  vatrace("NEK CLASSDATA YOL: doc=%s", m->doc ? m->doc : "");
}

// Asks the metadata module for this component's entry under a call context of its own.
Status load_metadata(RemoteClassObject* cls) {
  CallContext context;
  if (failed(woiContextInitializeKIV(&context, nullptr))) return remst::no_metadata;
  MetadataModule* module = nullptr;
  // On success the module stays held in the class object until release_metadata. The entry points
  // into the module's array, so it must not be used after that.
  Status s = context.failures->create_instance(&context, &yolx::kAutomationId, &module);
  if (!failed(s)) {
    cls->metadata = module;
    cls->metadata_entry = find_entry(module);
    trace_metadata(cls->metadata_entry);
  } else if (module) {
    // A failed call may still have handed out a module; it is released here under a fresh context,
    // since it is not stored in the class object.
    CallContext second;
    if (!failed(woiContextInitializeKIV(&second, nullptr))) {
      module->release(module, &second, 0);
      second.strings->end(&second);
    }
  }
  context.strings->end(&context);
  // Callers see only remst::no_metadata, whatever status create_instance gave.
  return failed(s) ? remst::no_metadata : 0;
}

void release_metadata(RemoteClassObject* cls) {
  if (!cls->metadata) return;
  CallContext context;
  if (failed(woiContextInitializeKIV(&context, nullptr))) return;
  cls->metadata->release(cls->metadata, &context, 0);
  context.strings->end(&context);
  cls->metadata = nullptr;
}

void free_component(yolxc::CompBlock* c) {
  RemoteMemory* memory = c->memory;
  if (c->buffer) remote_free(memory, c->buffer, c->buffer_size);
  // The lock was made by placement new in raw memory, so its destructor has to be called by hand
  // before the block goes.
  c->lock.~TaskLock();
  remote_free(memory, c, kComponentSize);
}

// New's undoing after the block was made: every step before the failure.
Status undo_new(RemoteClassObject* cls, CallContext* context, yolxc::CompBlock* c, ComponentRef* reference,
                Status status) {
  // Gives back the count New took. The caller must still hold the class object, because its
  // class_data is read further down.
  cls->methods->release(cls, context, nullptr);
  free_component(c);
  if (yolxc::trace_at(context, 3))
    voiTraceKIVCtxt(context, U"NEK RETURN %d={class:%p}->YOLClassNew()", status, static_cast<void*>(cls));
  if (reference) {
    // The block is already freed, so the reference must stop pointing at it before its counts are
    // dropped. One drop answers the count New added, the other gives up the reference as
    // create_reference handed it over.
    reference->component = nullptr;
    yolxc::drop_reference(reference, context);
    yolxc::drop_reference(reference, context);
  }
  cls->class_data->failed_measure = &cls->class_data->measure_init;
  // No instance was added, hence 0; New passes 1 on success and end_component passes -1.
  context->components->instance_count(context, 0);
  return status;
}

// Steps 3 to 5 of DeleteSelf: the destructor, the class object's reference, the block.
Status end_component(RemoteClassObject* cls, CallContext* context, yolxc::CompBlock* c, ComponentRef* reference) {
  if (yolxc::trace_at(context, 1))
    voiTraceKIVCtxt(context, U"NEK ENTRY {comp:%p, compRef:%p}->YOLDeleteFunc()", static_cast<void*>(c),
                    static_cast<void*>(reference));
  // The destructor runs while the block and the class object are still whole. Its failure does not
  // stop the release or the freeing, but its status is preferred to the release's in the result.
  const Status ended = c->head.methods->dtor(c, context);
  // This may drop the last count and free the class object, so cls is not read after it; the later
  // traces only print addresses.
  const Status released = cls->methods->release(cls, context, nullptr);
  free_component(c);
  context->components->instance_count(context, -1);
  const Status result = ended != 0 ? ended : released;
  if (yolxc::trace_at(context, 1))
    voiTraceKIVCtxt(context, U"NEK RETURN %d={comp:%p, compRef:%p}->YOLDeleteFunc()", result, static_cast<void*>(c),
                    static_cast<void*>(reference));
  return result;
}
}  // namespace

namespace yolxc {
// The cast holds because the host's head is the first member of ClassData, so it is valid only for
// class data that is embedded in one.
ClassData* class_data_of(const RemoteClassObject* cls) { return reinterpret_cast<ClassData*>(cls->class_data); }
}  // namespace yolxc

Status yolxV1m1ClassInitClassObject(RemoteClassData* data, int64_t value, RemoteClassObject** out) {
  vatrace("NEK ENTRY YOLInitClassObject()");
  // The memory found here, possibly null, is kept in the class object so that the terminating
  // routine frees with the same one.
  RemoteMemory* memory = data->monitor && data->monitor->owner ? data->monitor->owner->memory : nullptr;
  auto* cls = static_cast<RemoteClassObject*>(remote_alloc(memory, kClassObjectSize));
  // A failed allocation leaves this status standing and so takes the same exit as failed metadata,
  // where out is not written.
  Status s = st::out_of_memory;
  if (cls) {
    new (cls) RemoteClassObject{};
    cls->methods = &data->class_methods;
    std::memcpy(cls->eye, "CLAS", 4);
    cls->clsid = yolx::kClassId;
    s = load_metadata(cls);
  }
  if (failed(s)) {
    if (cls) {
      // The module needs no release here, since load_metadata stores it only when it succeeds.
      if (cls->buffer) remote_free(memory, cls->buffer, cls->buffer_size);
      remote_free(memory, cls, kClassObjectSize);
    }
    vatrace("NEK RETURN %d=YOLInitClassObject()", s);
    return s;
  }
  cls->value = value;
  // This count belongs to the creator. With one live instance the count is 2; whichever release
  // brings it to 0 ends the object.
  cls->count = 1;
  cls->component_methods = &data->component_methods;
  cls->local_stubs = &data->local_stubs;
  cls->remote_stubs = &data->remote_stubs;
  cls->interface_count = 3;
  cls->interfaces = data->interfaces;
  cls->memory = memory;
  cls->class_data = data;
  vatrace("NEK NEW-CLASS YOL {%p}", static_cast<void*>(cls));
  *out = cls;
  vatrace("NEK RETURN %d=YOLInitClassObject()", 0);
  return 0;
}

Status yolxV1m1ClassTermClassObject(RemoteClassObject* cls) {
  vatrace("NEK ENTRY YOLTermClassObject() : classObject={%p}", static_cast<void*>(cls));
  if (cls->buffer) remote_free(cls->memory, cls->buffer, cls->buffer_size);
  release_metadata(cls);
  vatrace("NEK RETURN %d=YOLTermClassObject() : classObject={%p}", 0, static_cast<void*>(cls));
  // The object goes last, because the steps above and this call's own arguments still read its
  // fields.
  remote_free(cls->memory, cls, kClassObjectSize);
  return 0;
}

Status yolxV1m1ClassAddRef(RemoteClassObject* cls, CallContext*, int64_t* count) {
  const int64_t n = ++cls->count;
  if (count) *count = n;
  return 0;
}

Status yolxV1m1ClassRelease(RemoteClassObject* cls, CallContext*, int64_t* count) {
  const int64_t n = --cls->count;
  if (count) *count = n;
  // The new count is written out first, since this call frees cls; with a count of 1, the caller
  // gets 0 and the object is gone.
  if (n == 0) cls->class_data->term_class_object(cls);
  return 0;
}

Status yolxV1m1ClassDtor() { return 0; }

Status yolxV1m1ClassNew(RemoteClassObject* cls, CallContext* context, ComponentRef** out) {
  if (yolxc::trace_at(context, 3)) voiTraceKIVCtxt(context, U"NEK ENTRY {class:%p}->YOLClassNew()", static_cast<void*>(cls));
  RemoteMemory* memory = context->session ? context->session->memory : nullptr;
  auto* c = static_cast<yolxc::CompBlock*>(remote_alloc(memory, kComponentSize));
  // Nothing exists to undo yet, so undo_new is not used; the failure is recorded in the context
  // and the failure service's own status is returned.
  if (!c) {
    context->components->instance_count(context, 0);
    context->status = st::out_of_memory;
    const Status s = context->failures->record_failure(context, st::out_of_memory, st::out_of_memory);
    voiTraceKIVCtxt(context, U"NEK RETURN %d={class:%p}->YOLClassNew()", st::out_of_memory, static_cast<void*>(cls));
    return s;
  }
  // Constructed before any step that can fail, because free_component destroys the lock on every
  // undoing path.
  new (&c->lock) TaskLock();
  yolxc::ClassData* data = yolxc::class_data_of(cls);
  c->head.methods = &data->head.component_methods;
  std::memcpy(c->head.eye, "COMP", 4);
  c->head.clsid = yolx::kClassId;
  ++cls->instances;
  c->head.class_object = cls;
  cls->methods->add_ref(cls, context, nullptr);
  c->session = context->session;
  c->memory = memory;
  ComponentRef* reference = nullptr;
  Status s = context->components->create_reference(c, context, &reference);
  if (failed(s)) return undo_new(cls, context, c, nullptr, s);
  // The component keeps the reference in its block, and this count is the one that covers it.
  ++reference->count;
  c->reference = reference;
  wtsini(&c->lock);
  yolxc::fill_event_source(&c->file_source, data, true);
  yolxc::fill_event_source(&c->source, data, false);
  s = yolxc::yolxV1m1ctor(c, context);
  if (failed(s)) return undo_new(cls, context, c, reference, s);
  context->components->instance_count(context, 1);
  *out = reference;
  if (yolxc::trace_at(context, 3))
    voiTraceKIVCtxt(context, U"NEK RETURN 0={class:%p}->YOLClassNew(): new-comp={%p}, new-compref={%p}",
                    static_cast<void*>(cls), static_cast<void*>(c), static_cast<void*>(reference));
  // Response-time measurement is off on this host: the transaction ids stay unwritten.
  return 0;
}

Status yolxV1m1ClassDeleteSelf(RemoteClassObject* cls, CallContext* context, void* component) {
  auto* c = static_cast<yolxc::CompBlock*>(component);
  ComponentRef* reference = c->reference;
  // The extra count keeps the reference alive across the disconnecting. If that or the drop fails,
  // the routine returns before end_component and the component block is not freed.
  ++reference->count;
  Status s = context->components->disconnect_reference(reference, context);
  if (failed(s)) return s;
  s = yolxc::drop_reference(reference, context);
  if (failed(s)) return s;
  return end_component(cls, context, c, reference);
}

Status yolxV1m1ClassDelete(RemoteClassObject* cls, CallContext* context, ComponentRef* reference) {
  // A refusal still uses up the caller's count of the reference, and is reported as remst::refused
  // instead of the 8 of enter_method.
  if (yolxc::enter_method(reference, context) != 0) {
    if (yolxc::trace_at(context, 3)) voiTraceKIVCtxt(context, U"NEK RETURN %d=yolxV1m1ClassDelete: failed to enter method", 8);
    yolxc::drop_reference(reference, context);
    return remst::refused;
  }
  // Read only after entry, while the reference's lock is held.
  auto* c = static_cast<yolxc::CompBlock*>(reference->component.load());
  Status s = context->components->disconnect_reference(reference, context);
  if (failed(s)) {
    yolxc::leave_method(reference);
    yolxc::drop_reference(reference, context);
    return s;
  }
  RemoteSessionRecord* before = context->session;
  // The component is ended under its own session, for both the context and the host trace. The
  // session is read now because end_component frees c; the previous ones are put back at the end.
  context->session = c->session;
  RemoteSessionRecord* host_before = vtrcset(c->session);
  const Status result = end_component(cls, context, c, reference);
  // The lock belongs to the reference, so it is left before the drop that may release the
  // reference.
  yolxc::leave_method(reference);
  yolxc::drop_reference(reference, context);
  context->session = before;
  vtrcset(host_before);
  return result;
}
