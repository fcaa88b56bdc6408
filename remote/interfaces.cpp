// The component's interfaces besides the event fires: the base interface
// YOL, the event sources (which the host serves itself), the local and
// remote stubs of Init and ParentGet, and the component destructor.
#include <cstring>

#include "remote/blocks.h"
#include "remote/include/yolx_kernel.h"

namespace yolxc {
namespace {
// Carries calls on the base interface to the component. fill_interface_tables wires the functions
// into the class tables. A caller holding an interface object reaches ParentGet through the
// class's local stub, and a marshalled request goes through the same stub after its descriptor is
// set. The local stub enters the method guard, switches the context to the component with
// CallSwitch, calls the component's method table and then undoes both. Destruction runs through
// component_dtor, which stops the monitor before it disconnects sinks and frees memory.
CompBlock* component_of(ComponentRef* reference) { return static_cast<CompBlock*>(reference->component.load()); }

// Goes through the class's stub table rather than calling the component directly, so the guard and
// context switch of local_parent_get apply here too. The caller's descriptor comes back only on
// success; after a failure the context still names the ParentGet call.
Status base_parent_get(InterfaceObject* self, CallContext* context, InterfaceObject** out) {
  ComponentRef* reference = self->reference;
  const MethodDescriptor* before = context->descriptor;
  context->descriptor = descriptor_of(reference->class_object, MetaList::incoming, 0, 3);
  const Status s = reference->class_object->local_stubs->parent_get(reference, context, out);
  if (s == 0) context->descriptor = before;
  return s;
}

// The component's own event source entries answer not_supported and leave their arguments
// untouched; only source_dtor succeeds, so it adds no failure to component_dtor's result.
Status source_not_here(void*, CallContext*, void*) { return remst::not_supported; }
Status source_count(void*, CallContext*, yolx::Count*) { return remst::not_supported; }
Status source_dtor(void*, CallContext*) { return 0; }

// The context switched to the component for one call, and back.
struct CallSwitch {
  CallContext* context;
  RemoteSessionRecord* session;
  // What vtrcset returned when the component's session was set; restore_session hands it back.
  RemoteSessionRecord* host_session;
  const MethodDescriptor* method;
  void* words[2];

  // Saves the caller's session, method and call words before overwriting them. There is no
  // destructor that restores them, so whoever builds a CallSwitch must call both restore functions
  // before returning.
  CallSwitch(CallContext* c, ComponentRef* reference, CompBlock* component, int32_t method_index)
      : context(c), session(c->session), method(c->method) {
    words[0] = c->call_words[0];
    words[1] = c->call_words[1];
    c->method = descriptor_of(reference->class_object, MetaList::own, 0, method_index);
    c->session = component->session;
    host_session = vtrcset(component->session);
    c->call_words[0] = reference->call_words[0];
    c->call_words[1] = reference->call_words[1];
  }
  // First half of the undoing, run while the method is still entered. The call words follow in
  // restore_words, after leave_method.
  void restore_session(Status result) {
    context->session = session;
    vtrcset(host_session);
    if (result == -1) context->method = method;
  }
  void restore_words() {
    context->call_words[0] = words[0];
    context->call_words[1] = words[1];
  }
};

Status local_init(ComponentRef* reference, CallContext* context, ComponentRef* parent) {
  if (trace_at(context, 2)) voiTraceKIVCtxt(context, U"NEK CALL {compRef:%p}->YOL::Init(): ", static_cast<void*>(reference));
  // A refused entry returns before any context switch and without leave_method, since nothing was
  // entered.
  if (enter_method(reference, context) != 0) {
    if (trace_at(context, 2))
      voiTraceKIVCtxt(context, U"NEK COMPREF-RETN (Early) %p={compRef:%p}->YOL::Init()", reinterpret_cast<void*>(intptr_t{8}),
                      static_cast<void*>(reference));
    return remst::refused;
  }
  CompBlock* c = component_of(reference);
  CallSwitch call(context, reference, c, 3);
  const Status s = c->head.methods->init(c, context, parent);
  call.restore_session(s);
  leave_method(reference);
  call.restore_words();
  if (trace_at(context, 2)) {
    // The failure text may be null, so an empty text stands in for the %Ws argument.
    if (s != 0)
      voiTraceKIVCtxt(context, U"NEK RETURN %d={compRef:%p}->YOL::Init() : text=%Ws", s, static_cast<void*>(reference),
                      context->failure_text ? context->failure_text : U"");
    else
      voiTraceKIVCtxt(context, U"NEK RETURN 0={compRef:%p}->YOL::Init(): ", static_cast<void*>(reference));
  }
  return s;
}

Status local_parent_get(ComponentRef* reference, CallContext* context, InterfaceObject** out) {
  if (trace_at(context, 1)) voiTraceKIVCtxt(context, U"NEK CALL {compRef:%p}->YOL::ParentGet()", static_cast<void*>(reference));
  if (enter_method(reference, context) != 0) {
    if (trace_at(context, 1))
      voiTraceKIVCtxt(context, U"NEK RETURN (early) %d={compRef:%p}->YOL::ParentGet()", 8, static_cast<void*>(reference));
    return remst::refused;
  }
  CompBlock* c = component_of(reference);
  CallSwitch call(context, reference, c, 4);
  const Status s = c->head.methods->parent_get(c, context, out);
  call.restore_session(s);
  // On failure the out pointer is cleared, so the caller never sees what the component's method
  // may have left there. A null out is allowed.
  if (s != 0 && out) *out = nullptr;
  leave_method(reference);
  call.restore_words();
  if (trace_at(context, 1)) {
    if (s != 0)
      voiTraceKIVCtxt(context, U"NEK RETURN %d={compRef:%p}->YOL::ParentGet() : text=%Ws", s, static_cast<void*>(reference),
                      context->failure_text ? context->failure_text : U"");
    else
      voiTraceKIVCtxt(context, U"NEK RETURN 0={compRef:%p}->YOL::ParentGet():  value={%p} ", static_cast<void*>(reference),
                      static_cast<void*>(out ? *out : nullptr));
  }
  return s;
}

// The out slot of a marshalled request: word 2 of its argument block.
void** out_slot(RemoteRequest* request) { return request->args ? &request->args[2] : nullptr; }

// The new count travels in the pointer-sized out slot as a plain number, not as an address: a
// count of 2 becomes 3 and the slot holds 3. Without an argument block the count still rises but
// is not reported.
RemoteRequest* remote_add_ref(RemoteRequest* request, CallContext*) {
  const int64_t n = ++request->reference->count;
  if (void** slot = out_slot(request)) *slot = reinterpret_cast<void*>(static_cast<intptr_t>(n));
  request->result = 0;
  return request;
}

// The remaining count is written to the slot before the reference can be released, and the
// reference is not touched afterwards. Going from 2 to 1 gives result 0; going from 1 to 0 gives
// the status of release_reference.
RemoteRequest* remote_release(RemoteRequest* request, CallContext* context) {
  ComponentRef* reference = request->reference;
  const int64_t n = --reference->count;
  if (void** slot = out_slot(request)) *slot = reinterpret_cast<void*>(static_cast<intptr_t>(n));
  request->result = n == 0 ? context->components->release_reference(context, reference) : 0;
  return request;
}

// Hands back what a client of another home may hold of a proxy's object.
InterfaceObject* resolve_proxy(RemoteRequest* request, CallContext* context, InterfaceObject* object) {
  // Asking the proxy for its parent yields its home record, passed back as an interface pointer.
  // If that fails or gives nothing, the proxy itself is handed out.
  const auto* methods = static_cast<const yolx::BaseMethods*>(object->methods);
  InterfaceObject* home_object = nullptr;
  if (methods->parent_get(object, context, &home_object) != 0 || !home_object) return object;
  auto* home = reinterpret_cast<ProxyHome*>(home_object);
  // The request comes from the proxy's own home: the proxy is released and the home record takes
  // its place as the result.
  if (home->home == request->home) {
    methods->release(object, context, nullptr);
    return reinterpret_cast<InterfaceObject*>(home);
  }
  // For homes numbered 3 and up no release call is delivered. The count on the home record goes
  // down by one and the caller keeps the proxy.
  if (home->home >= 3) {
    vyAtomicAdd(reinterpret_cast<int64_t*>(&home->count), -1);
    return object;
  }
  // Read before the release_proxy call, because the home record is not touched once that call has
  // been delivered.
  InterfaceObject* proxied = home->object;
  ProxyReleaseParams params{home, 0, 1, 0};
  CallRecord record{};
  // Here home is below 3. Home 0 gives kind 0 and sink 1, home 1 gives kind 1 and sink 2, and home
  // 2 gives kind 2 and sink 3.
  record.kind = home->home == 0 ? 0 : (home->home == 2 ? 2 : 1);
  record.sink = static_cast<int16_t>(home->home + 1);
  record.operation = callop::release_proxy;
  record.parameters = &params;
  deliver_call(context, &record);
  methods->release(object, context, nullptr);
  return proxied;
}

RemoteRequest* remote_parent_get(RemoteRequest* request, CallContext* context) {
  ComponentRef* reference = request->reference;
  context->descriptor =
      descriptor_of(reference->class_object, MetaList::incoming, request->interface_index, request->method_index);
  void** slot = out_slot(request);
  InterfaceObject* object = nullptr;
  const Status s = reference->class_object->local_stubs->parent_get(reference, context, &object);
  if (s != 0) {
    request->result = s;
    return request;
  }
  // Only an object whose class carries the proxy flag is resolved; each pointer on the way to the
  // flag is tested first, and other objects go back unchanged.
  if (object && object->reference && object->reference->class_object &&
      (object->reference->class_object->class_flags & kProxyClass))
    object = resolve_proxy(request, context, object);
  if (slot) *slot = object;
  request->result = 0;
  return request;
}

// The reference is dropped only if the session has a remove routine and it returns 0, while the
// member count goes down either way. component_dtor calls this before dropping its own hold on the
// reference.
void leave_host_session(ComponentRef* reference, CallContext* context) {
  RemoteHostSession* session = reference->host_session;
  if (!session) return;
  if (session->remove && session->remove(session, reference) == 0) drop_reference(reference, context);
  if (--session->members == 0 && trace_at(context, 2))
    voiTraceKIVCtxt(context, U"NEK LOGIC YOL session %s now empty", session->name ? session->name : "");
}
}  // namespace

Status iface_add_ref(InterfaceObject* self, CallContext*, yolx::Count* count) {
  const int64_t n = ++self->count;
  if (count) *count = n;
  return 0;
}

// The count is copied to the caller before release_interface runs, so the object is not read after
// its release. Only reaching exactly 0 triggers it.
Status iface_release(InterfaceObject* self, CallContext* context, yolx::Count* count) {
  const int64_t n = --self->count;
  if (count) *count = n;
  if (n == 0) return context->components->release_interface(context, self);
  return 0;
}

// Tears the component down in a fixed order and carries on after failures, so a failing step does
// not keep later ones from running. The reference is kept in a local because c->reference is
// cleared before the final trace.
Status component_dtor(void* component, CallContext* context) {
  auto* c = static_cast<CompBlock*>(component);
  ComponentRef* reference = c->reference;
  if (trace_at(context, 2)) voiTraceKIVCtxt(context, U"NEK ENTRY YOL {compRef:%p}->CompDtor()", static_cast<void*>(reference));
  // Comes first because it waits for the monitor task, which was given the component, to end
  // before the sinks, sources and buffer go.
  Status result = yolxV1m1dtor(c, context);
  leave_host_session(reference, context);
  for (int32_t i = 0; i < 7; ++i) {
    // Empty sink slots are skipped. Sink numbers in the call record count from 1, so slot 0 is
    // announced as sink 1 and slot 6 as sink 7.
    if (!reference->sinks[i]) continue;
    ComponentRef* block = reference;
    CallRecord record{};
    record.kind = sink_kind(i);
    record.sink = static_cast<int16_t>(i + 1);
    record.operation = callop::disconnect;
    record.parameters = &block;
    // A failed disconnect sets the result to 1, except for kind 0, whose failures are ignored. The
    // loop still visits the remaining sinks.
    if (deliver_call(context, &record) != 0 && record.kind != 0) result = 1;
  }
  const Status first = c->file_source.methods->dtor(&c->file_source, context);
  const Status second = c->source.methods->dtor(&c->source, context);
  // Both sources are destroyed whatever happens; their statuses count only if nothing failed
  // earlier, and the file source's goes before the other's.
  if (result == 0) result = first != 0 ? first : second;
  if (c->buffer) {
    remote_free(c->memory, c->buffer, c->buffer_size);
    c->buffer = nullptr;
  }
  // The last use of the reference as an object. The trace below prints only its address.
  drop_reference(reference, context);
  c->reference = nullptr;
  if (trace_at(context, 3))
    voiTraceKIVCtxt(context, U"NEK RETURN YOL %d={compRef:%p}->CompDtor()", result, static_cast<void*>(reference));
  return result;
}

// The source points into the class data instead of copying the table, so the class data must
// outlive it. The eye field receives four characters and no zero.
void fill_event_source(EventSource* source, const ClassData* data, bool file_events) {
  source->methods = file_events ? &data->file_source : &data->source;
  std::memcpy(source->eye, "IOES", 4);
  source->id = file_events ? yolx::kFileEventsId : yolx::kEventsId;
}

// The tables are filled by position, so the order here must match the order of the members in each
// table type. It must run before a call goes through the local stub table, which base_parent_get
// and remote_parent_get both read.
void fill_interface_tables(ClassData* d) {
  RemoteClassData& h = d->head;
  h.component_methods = {yolxinit, yolxpg, component_dtor};
  h.local_stubs = {local_init, local_parent_get};
  h.remote_stubs = {remote_add_ref, remote_release, nullptr, remote_parent_get};
  d->base = {iface_add_ref, iface_release, base_parent_get};
  const yolx::EventSourceMethods source{source_count, source_count, source_not_here, source_not_here, source_dtor};
  d->file_source = source;
  d->source = source;
  fill_fire_tables(d);
}
}  // namespace yolxc
