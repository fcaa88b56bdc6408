// The method entry protocol every component method and event fire runs under
// (no pending remote call on the task, the reference's lock, the component
// still there), and the delivery of one call record to one sink.
#include "remote/blocks.h"
#include "remote/include/yolx_kernel.h"

namespace yolxc {
// On 0 the caller holds the lock and must call leave_method; on a refusal nothing stays locked.
Status enter_method(ComponentRef* reference, CallContext* context) {
  if (!reference) return remst::refused;
  void** cell = host_remote_task_cell();
  // dtdENCall keeps the pending completion here. Testing it before locking means this refusal has
  // nothing to undo.
  if (*cell && *static_cast<void**>(*cell)) return remst::refused;  // waiting for a remote call
  const Status s = host_remote_lock(reference);
  if (context) context->status = s;
  // Re-entry by the holder counts as success and needs its own leave_method.
  if (s != 0 && s != remst::reentered) return remst::refused;
  // Checked under the lock, which must be given back before refusing.
  if (!reference->component.load()) {
    host_remote_unlock(reference);
    return remst::refused;
  }
  return 0;
}

void leave_method(ComponentRef* reference) { host_remote_unlock(reference); }

// The drop that brings the count to zero releases the reference and then needs a context: from 2
// it returns 0, from 1 it releases.
Status drop_reference(ComponentRef* reference, CallContext* context) {
  if (!reference || --reference->count > 0) return 0;
  return context->components->release_reference(context, reference);
}

int16_t sink_kind(int32_t slot) {
  if (slot == 0) return 0;
  return (slot == 2 || slot == 5) ? 2 : 1;
}

// Kind 0 is dispatched directly; other kinds block the task in dtdENCall, which answers 3 when
// there is no session.
Status deliver_call(CallContext* context, CallRecord* record) {
  KernelRecord* kernel = context ? context->kernel : nullptr;
  if (!kernel) return remst::refused;
  if (record->kind == 0) return kernel->dispatch(kernel->session, record, 0);
  return dtdENCall(kernel->session ? &kernel->session->notification : nullptr, record);
}

// The own list has a single element, 0. Out-of-range indexes give null, so callers must test the
// result.
const MethodDescriptor* descriptor_of(const RemoteClassObject* cls, MetaList list, int32_t element, int32_t method) {
  const MetadataEntry* entry = cls ? cls->metadata_entry : nullptr;
  if (!entry || !entry->record || element < 0 || method < 0) return nullptr;
  const auto* m = static_cast<const ComponentMetadata*>(entry->record);
  if (list == MetaList::own) return element == 0 && method < m->method_count ? &m->methods[method] : nullptr;
  const InterfaceMetadata* interfaces = list == MetaList::incoming ? m->incoming : m->outgoing;
  const int32_t count = list == MetaList::incoming ? m->incoming_count : m->outgoing_count;
  if (!interfaces || element >= count || method >= interfaces[element].method_count) return nullptr;
  return &interfaces[element].methods[method];
}

// Returns what record_failure answers, not the status passed in.
Status report_failure(CallContext* context, Status status) {
  context->status = status;
  return context->failures->record_failure(context, status, status);
}
}  // namespace yolxc
