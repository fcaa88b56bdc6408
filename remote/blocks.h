// The component's own blocks: the class data ("CLAD", 624 bytes: the host's
// head, then the method tables of the base, event-source and fire-event
// interfaces in their slot orders), the event-source block ("IOES"), the
// component block ("COMP") with its results-monitor state, and the routines
// every file of the component shares.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/remote/remote_records.h"
#include "host/core/tasks.h"
#include "remote/include/yolx.h"

struct RemoteCommBlock;

namespace yolxc {
struct ClassData {
  RemoteClassData head;
  yolx::BaseMethods base;
  yolx::EventSourceMethods file_source;
  yolx::FileEventsMethods file_fire;
  yolx::EventSourceMethods source;
  yolx::EventsMethods fire;
};
static_assert(offsetof(ClassData, base) == 0x168 && offsetof(ClassData, file_source) == 0x180 &&
              offsetof(ClassData, file_fire) == 0x1a8 && offsetof(ClassData, source) == 0x1e8 &&
              offsetof(ClassData, fire) == 0x210 && sizeof(ClassData) == 624);

// An event source of one event interface.
struct EventSource {
  const yolx::EventSourceMethods* methods;
  char eye[4];  // "IOES"
  Guid id;
  char reserved[20];
};
static_assert(sizeof(EventSource) == 48);

// What one component's results monitor keeps.
struct MonitorState {
  ComponentRef* parent;  // the object given to Init
  Task* task;
  HostEvent started;
  HostEvent stop;
  HostEvent ended;
  void (*routine)(void*, void**);
  RemoteCommBlock* block;
  void* argument[2];  // the task's: the component block, 0
};

// One component instance.
struct CompBlock {
  RemoteComponentHead head;  // methods, "COMP", class id, class object
  RemoteSessionRecord* session;
  RemoteMemory* memory;
  int64_t reserved;
  int32_t reserved2;
  int32_t buffer_size;
  void* buffer;
  ComponentRef* reference;
  MonitorState* monitor;
  EventSource file_source;  // YOLFileEvents
  EventSource source;       // YOLEvents
  TaskLock lock;
};

// ---- Shared routines ----
ClassData* class_data_of(const RemoteClassObject* cls);
// Whether a component-level trace line of that level is written.
bool trace_at(const CallContext* context, int64_t level);
// The method entry protocol: 0 entered (the reference's lock held), or 8.
Status enter_method(ComponentRef* reference, CallContext* context);
void leave_method(ComponentRef* reference);
// Drops one count of a reference, releasing it through the context at 0.
Status drop_reference(ComponentRef* reference, CallContext* context);
// Delivers a call record to its sink: in process, or through a notification.
Status deliver_call(CallContext* context, CallRecord* record);
// The kind of call of a sink slot.
int16_t sink_kind(int32_t slot);
// A method's descriptor in the component's metadata entry, or null: of an
// incoming interface (0 YOL), an outgoing one (0 YOLFileEvents, 1 YOLEvents)
// or the component's own methods.
enum class MetaList { incoming, outgoing, own };
const MethodDescriptor* descriptor_of(const RemoteClassObject* cls, MetaList list, int32_t element, int32_t method);
// UTF-8 as UTF-32 code points; a byte that starts no valid sequence stands for itself.
std::u32string wide_text(std::string_view text);
// Reports a failure through the context: the status word and its failure service.
Status report_failure(CallContext* context, Status status);

// The component's routines the tables name (interfaces.cpp, monitor.cpp, fire_events.cpp).
Status component_dtor(void* component, CallContext* context);
Status yolxV1m1ctor(CompBlock* component, CallContext* context);
Status yolxV1m1dtor(CompBlock* component, CallContext* context);
Status yolxinit(void* component, CallContext* context, ComponentRef* parent);
Status yolxpg(void* component, CallContext* context, InterfaceObject** out);
int32_t htmltext(RemoteCommBlock* block, void* unused, const char* text);
void xam_monitor(void* unused, void** argument);
void fill_event_source(EventSource* source, const ClassData* data, bool file_events);
void fill_interface_tables(ClassData* data);
void fill_fire_tables(ClassData* data);
// AddRef and Release of an interface object (the base and fire-event interfaces).
Status iface_add_ref(InterfaceObject* self, CallContext* context, yolx::Count* count);
Status iface_release(InterfaceObject* self, CallContext* context, yolx::Count* count);
}  // namespace yolxc
