// What the files of the host's remote interface share among themselves.
#pragma once
#include "host/remote/remote_records.h"

Status remote_query_interface(ComponentRef* object, CallContext* context, const Guid* id, InterfaceObject** out);
Status remote_create_instance(CallContext* context, const Guid* id, MetadataModule** out);
Status remote_create_reference(void* component, CallContext* context, ComponentRef** out);
Status remote_release_reference(CallContext* context, ComponentRef* reference);
Status remote_disconnect_reference(ComponentRef* reference, CallContext* context);
Status remote_release_interface(CallContext* context, InterfaceObject* object);
// The kernel record every context of this process carries.
KernelRecord* remote_kernel_record();
// Delivers one call record to the sink it names (in-process dispatch).
Status remote_deliver(CallRecord* record);
// The notification object of this process.
NotificationObject* remote_notification();
