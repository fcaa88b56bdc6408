// The records the host's remote object interface shares with a component it
// loads: the memory handle, the monitor handle, call contexts and their
// service tables, component references with their sink slots, interface
// objects, call records and event parameters, the metadata the host keeps for
// registered components, the notification object that runs calls on work
// threads, and the head of the class-data block, class object and component
// block a component hands back. Only the offsets of the class-data head, the
// class object and the call and event records are fixed (static_asserted);
// the host's own records keep their named fields in a layout of ours.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"
#include "host/core/task_events.h"
#include "host/core/tasks.h"

struct Session;

namespace remst {
constexpr Status refused = 8;                                // a method could not be entered
constexpr Status not_supported = 3;                          // the host keeps this itself
constexpr Status reentered = 0x3010;                         // lock taken again by its holder
constexpr Status no_interface = st::make(0x8003C805u);       // the object has no such interface
constexpr Status no_metadata = st::make(0x8003C804u);        // metadata or call context not available
constexpr Status service_down = st::make(0x8003C841u);       // the object server was shut down
constexpr Status no_image = st::make(0x8003C842u);           // no image registered under that name
constexpr Status no_class = st::make(0x8003C843u);           // the host knows no such class id
constexpr Status server_down = st::make(0x803FE06Du);        // the logical server is down
constexpr Status no_extension = st::make(0x803FE00Du);       // the kernel extension cannot be loaded
constexpr Status no_journal = st::make(0x803FE001u);
constexpr Status no_identity = st::make(0x803FE06Eu);        // a thread identity cannot be carried
constexpr Status identity_absent = st::make(0x8000302Bu);    // the thread has no identity
constexpr Status task_ended = st::make(0x80003014u);         // a task ended before it started
}  // namespace remst

// A 16-byte id, kept as four 32-bit words.
struct Guid {
  uint32_t words[4];
};
inline bool same_guid(const Guid& a, const Guid& b) {
  return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] && a.words[3] == b.words[3];
}

// The memory handle of the remote interface: blocks come back zeroed, and any
// thread may allocate and free.
struct RemoteMemory {
  void* (*allocate)(RemoteMemory* memory, int64_t size, int32_t flags);
  void (*free)(RemoteMemory* memory, void* block, int64_t size);
};
inline void* remote_alloc(RemoteMemory* m, int64_t size) { return m ? m->allocate(m, size, 2) : nullptr; }
inline void remote_free(RemoteMemory* m, void* block, int64_t size) {
  if (m && block) m->free(m, block, size);
}

// The owner of blocks published for other tasks: word 5 frees them.
struct RemoteOwner {
  Session* session;
  void* reserved[4];
  RemoteMemory* memory;
};
static_assert(offsetof(RemoteOwner, memory) == 5 * 8);

// What the loader hands the component's entry: word 0 allocates the
// class-data block, word 2 is the owner whose word 5 allocates class objects.
struct MonitorHandle {
  RemoteMemory* memory;
  void* reserved;
  RemoteOwner* owner;
};

// The session record of a call context: word 2 the owner, word 5 the memory
// of the component instances made under it.
struct RemoteSessionRecord {
  Session* session;
  void* reserved;
  RemoteOwner* owner;
  void* reserved2[2];
  RemoteMemory* memory;
};
static_assert(offsetof(RemoteSessionRecord, owner) == 2 * 8 && offsetof(RemoteSessionRecord, memory) == 5 * 8);

// A host session that components may belong to (a component reference's
// session word): its object collection and member count.
struct RemoteHostSession {
  const char* name;
  std::atomic<int64_t> members;
  Status (*remove)(RemoteHostSession* session, struct ComponentRef* reference);
};

struct NotificationObject;
struct CallRecord;

// The kernel session: the trace switch and level, and the cell that holds the
// notification object of calls to sinks outside the process.
struct KernelSession {
  std::atomic<uint8_t> trace_on{0};
  std::atomic<int64_t> trace_level{0};
  NotificationObject* notification = nullptr;
};

struct KernelRecord {
  KernelSession* session;
  // Delivers a call record to a sink of this process.
  Status (*dispatch)(KernelSession* session, CallRecord* record, int64_t flags);
};

struct CallContext;
struct ComponentRef;
struct InterfaceObject;
struct MetadataModule;

// Word 1 of a call context: strings and interfaces.
struct ContextStringServices {
  Status (*end)(CallContext* context);
  Status (*alloc_string)(CallContext* context, int32_t kind, int64_t length, char32_t** out);
  Status (*free_string)(CallContext* context, int32_t kind, char32_t* text);
  Status (*query_interface)(ComponentRef* object, CallContext* context, const Guid* id, InterfaceObject** out);
};
// Word 2: instances of host classes and failures.
struct ContextFailureServices {
  Status (*create_instance)(CallContext* context, const Guid* id, MetadataModule** out);
  Status (*record_failure)(CallContext* context, Status status, Status detail);
};
// Word 3: component references, interface objects and the trace.
struct ContextComponentServices {
  void (*instance_count)(CallContext* context, int32_t delta);
  Status (*create_reference)(void* component, CallContext* context, ComponentRef** out);
  Status (*release_reference)(CallContext* context, ComponentRef* reference);
  Status (*disconnect_reference)(ComponentRef* reference, CallContext* context);
  Status (*release_interface)(CallContext* context, InterfaceObject* object);
  void (*trace)(CallContext* context, const char32_t* format, KernelSession* session, va_list args);
};

struct MethodDescriptor;

// A call context: 152 bytes, set up by the object server's service.
struct CallContext {
  void* first;
  const ContextStringServices* strings;
  const ContextFailureServices* failures;
  const ContextComponentServices* components;
  KernelRecord* kernel;
  RemoteSessionRecord* session;
  int32_t journal_flag;
  int32_t flags;  // bit 0: copied from an existing kernel extension
  void* journal;
  const char32_t* failure_text;
  const MethodDescriptor* descriptor;  // the interface method being run
  const MethodDescriptor* method;      // the component method being run
  int32_t status;
  int32_t reserved;
  void* owner;
  void* reserved2;
  void* call_words[2];  // taken over from the component reference for one call
  void* reserved3[3];
};
static_assert(sizeof(CallContext) == 152);
static_assert(offsetof(CallContext, session) == 0x28 && offsetof(CallContext, failure_text) == 0x40 &&
              offsetof(CallContext, status) == 0x58 && offsetof(CallContext, call_words) == 0x70);

// A sink of this process: the client's side of one connection.
struct RemoteSink {
  Status (*deliver)(RemoteSink* sink, const CallRecord* record);
};

// The host's record of one component instance; it outlives the component.
struct ComponentRef {
  struct RemoteClassObject* class_object = nullptr;
  RemoteSink* sinks[7] = {};  // one per kind of client connection
  std::atomic<int64_t> count{0};
  TaskLock lock;
  std::atomic<void*> component{nullptr};  // null once the component is gone
  void* call_words[2] = {};               // handed to the call context for a call
  RemoteHostSession* host_session = nullptr;
  bool disconnected = false;
  int32_t home = 0;  // the home number of a proxy's reference
};

// What a client holds for one interface of one component.
struct InterfaceObject {
  const void* methods;
  void* reserved[3];
  ComponentRef* reference;
  std::atomic<int64_t> count;
};
static_assert(offsetof(InterfaceObject, reference) == 0x20 && offsetof(InterfaceObject, count) == 0x28);

// A proxy's home record, handed back by ParentGet of an object of another home.
struct ProxyHome {
  void* reserved;
  char eye[4];  // "PEPR"
  int16_t home;
  int16_t reserved2;
  int64_t reserved3;
  std::atomic<int64_t> count;
  InterfaceObject* object;  // the proxied object
};
static_assert(offsetof(ProxyHome, home) == 12 && offsetof(ProxyHome, count) == 24 && offsetof(ProxyHome, object) == 32);

// ---- Calls to sinks ----
namespace callop {
constexpr int16_t deliver = 2;
constexpr int16_t disconnect = 3;
constexpr int16_t release_proxy = 7;
}  // namespace callop

struct CompletionObject;

// One call to one sink: 56 bytes, zeroed, built for each sink.
struct CallRecord {
  int16_t kind;       // 0 in process, 1 and 2 through a notification
  int16_t sink;       // 1 to 7
  int16_t operation;  // callop
  int16_t reserved;
  int64_t reserved2;
  void* parameters;
  int32_t result;  // written by the receiver
  int32_t reserved3;
  CompletionObject* completion;  // the running side's
  void* identity;                // a transferable thread identity
  const char* correlation;       // the response-time correlation text
};
static_assert(sizeof(CallRecord) == 56 && offsetof(CallRecord, parameters) == 16 && offsetof(CallRecord, result) == 24 &&
              offsetof(CallRecord, identity) == 40 && offsetof(CallRecord, correlation) == 48);

namespace argtype {
constexpr int32_t i16 = 4;
constexpr int32_t i32 = 6;
constexpr int32_t text = 10;
}  // namespace argtype

// One argument of an event: 32 bytes.
struct EventArg {
  int32_t type;  // argtype
  int32_t direction;  // 1 input
  int64_t reserved;
  union {
    int16_t i16;
    int32_t i32;
    const char32_t* text;
  } value;
  int64_t reserved2;
};
static_assert(sizeof(EventArg) == 32 && offsetof(EventArg, value) == 16);

// The parameters of operation 2: 32 bytes.
struct EventParams {
  ComponentRef* reference;
  const MethodDescriptor* descriptor;
  int16_t reserved;
  int16_t zero;
  int16_t count;
  int16_t reserved2;
  EventArg* args;
};
static_assert(sizeof(EventParams) == 32 && offsetof(EventParams, count) == 20 && offsetof(EventParams, args) == 24);

// The parameters of operation 7: 24 bytes.
struct ProxyReleaseParams {
  ProxyHome* home;
  int32_t reserved;
  int32_t one;
  int64_t reserved2;
};
static_assert(sizeof(ProxyReleaseParams) == 24 && offsetof(ProxyReleaseParams, one) == 12);

// ---- Metadata ----
// A method or event: its name and its arguments' names. 24 bytes.
struct MethodDescriptor {
  const char* name;
  const char* const* arg_names;
  int32_t arg_count;
  int32_t reserved;
};
static_assert(sizeof(MethodDescriptor) == 24);

struct InterfaceMetadata {
  const char* name;
  Guid id;
  const MethodDescriptor* methods;  // 0 QueryInterface, 1 AddRef, 2 Release, then the interface's own
  int32_t method_count;
};

// The record of a type-10 entry: one registered component.
struct ComponentMetadata {
  Guid clsid;
  int32_t major_version;
  int32_t minor_version;
  const char* major_uuid;
  const char* minor_uuid;
  const char* doc;
  const InterfaceMetadata* incoming;  // element 0: the base interface
  int32_t incoming_count;
  const InterfaceMetadata* outgoing;  // the event interfaces, in the component's order
  int32_t outgoing_count;
  const MethodDescriptor* methods;  // the component's own: 3 Init, 4 ParentGet
  int32_t method_count;
};

namespace metatype {
constexpr int32_t component = 10;
}

struct MetadataEntry {
  int32_t type;
  const void* record;
};

// The host's metadata module, as create_instance hands it out.
struct MetadataModule {
  const MetadataEntry* entries;
  int32_t count;
  std::atomic<int64_t> references;
  Status (*release)(MetadataModule* module, CallContext* context, int64_t flags);
};

// ---- Notification of calls outside the process ----
struct CompletionObject {
  void (*release)(CompletionObject* completion);
  void (*abort)(CompletionObject* completion);
  void (*signal)(CompletionObject* completion, int32_t code);
};

struct WorkObject;

struct IdentityService {
  Status (*transferable)(IdentityService* service, void* identity, void** copy, void* journal);
  void (*release)(IdentityService* service, void* copy);
};

struct NotificationObject {
  void* (*allocate)(NotificationObject* object, int64_t length);
  void (*give_back)(NotificationObject* object, void* block);
  Status (*start)(NotificationObject* object, CallRecord* record, WorkObject* work, CompletionObject** completion);
  WorkObject* (*create_work)(NotificationObject* object, HostEvent* done, const char* name);
  void (*release_work)(NotificationObject* object, WorkObject* work);
  void* journal;
  int32_t flags;  // bit 0: carry thread identities
  IdentityService* identity;
};

// ---- The blocks a component hands the host ----
struct RemoteClassData;
struct RemoteClassObject;

struct RemoteInterfaceEntry {
  const Guid* id;
  const void* methods;
  int32_t kind;  // 0 incoming, 1 outgoing
  int32_t reserved;
};
static_assert(sizeof(RemoteInterfaceEntry) == 24);

struct RemoteComponentMethods {
  Status (*init)(void* component, CallContext* context, ComponentRef* parent);
  Status (*parent_get)(void* component, CallContext* context, InterfaceObject** out);
  Status (*dtor)(void* component, CallContext* context);
};
struct RemoteLocalStubs {
  Status (*init)(ComponentRef* reference, CallContext* context, ComponentRef* parent);
  Status (*parent_get)(ComponentRef* reference, CallContext* context, InterfaceObject** out);
};

// A marshalled request of a client of another home.
struct RemoteRequest {
  ComponentRef* reference;
  int16_t interface_index;
  int16_t method_index;
  int32_t reserved;
  int16_t home;
  int16_t reserved2[3];
  void** args;  // word 2: the out slot
  int32_t result;
  int32_t reserved3;
};
static_assert(offsetof(RemoteRequest, home) == 16 && offsetof(RemoteRequest, args) == 24 &&
              offsetof(RemoteRequest, result) == 32);

struct RemoteRemoteStubs {
  RemoteRequest* (*add_ref)(RemoteRequest* request, CallContext* context);
  RemoteRequest* (*release)(RemoteRequest* request, CallContext* context);
  void* none;  // no remote Init
  RemoteRequest* (*parent_get)(RemoteRequest* request, CallContext* context);
};

struct RemoteClassMethods {
  Status (*add_ref)(RemoteClassObject* cls, CallContext* context, int64_t* count);
  Status (*release)(RemoteClassObject* cls, CallContext* context, int64_t* count);
  Status (*create)(RemoteClassObject* cls, CallContext* context, ComponentRef** out);  // New
  Status (*destroy)(RemoteClassObject* cls, CallContext* context, ComponentRef* reference);  // Delete
  Status (*destroy_self)(RemoteClassObject* cls, CallContext* context, void* component);  // DeleteSelf
  Status (*dtor)();
};

// The head of a class-data block, up to the class-object methods.
struct RemoteClassData {
  Status (*init_class_object)(RemoteClassData* data, int64_t value, RemoteClassObject** out);
  Status (*term_class_object)(RemoteClassObject* cls);
  Status (*term_class_data)(RemoteClassData* data);
  char eye[4];
  Guid clsid;
  int32_t reserved;
  RemoteMemory* memory;  // frees the block (the handle it was allocated from)
  MonitorHandle* monitor;
  char vendor[32];
  int32_t vendor_length;
  char component[32];
  int32_t component_length;
  int64_t* failed_measure;
  int32_t interface_count;
  int32_t reserved2;
  RemoteInterfaceEntry interfaces[3];
  RemoteComponentMethods component_methods;
  RemoteLocalStubs local_stubs;
  RemoteRemoteStubs remote_stubs;
  int64_t measure_init;
  int64_t measure_parent_get;
  RemoteClassMethods class_methods;
};
static_assert(offsetof(RemoteClassData, eye) == 0x18 && offsetof(RemoteClassData, clsid) == 0x1c &&
              offsetof(RemoteClassData, memory) == 0x30 && offsetof(RemoteClassData, monitor) == 0x38 &&
              offsetof(RemoteClassData, vendor) == 0x40 && offsetof(RemoteClassData, vendor_length) == 0x60 &&
              offsetof(RemoteClassData, component) == 0x64 && offsetof(RemoteClassData, component_length) == 0x84 &&
              offsetof(RemoteClassData, failed_measure) == 0x88 && offsetof(RemoteClassData, interface_count) == 0x90 &&
              offsetof(RemoteClassData, interfaces) == 0x98 && offsetof(RemoteClassData, component_methods) == 0xe0 &&
              offsetof(RemoteClassData, local_stubs) == 0xf8 && offsetof(RemoteClassData, remote_stubs) == 0x108 &&
              offsetof(RemoteClassData, measure_init) == 0x128 && offsetof(RemoteClassData, class_methods) == 0x138 &&
              sizeof(RemoteClassData) == 0x168);

// A class object: 160 bytes.
struct RemoteClassObject {
  const RemoteClassMethods* methods;
  char eye[4];
  Guid clsid;
  int32_t zero;
  void* reserved;
  const MetadataEntry* metadata_entry;
  std::atomic<int64_t> count;
  const RemoteComponentMethods* component_methods;
  const RemoteLocalStubs* local_stubs;
  const RemoteRemoteStubs* remote_stubs;
  int32_t interface_count;
  int32_t reserved2;
  const RemoteInterfaceEntry* interfaces;
  int64_t value;
  RemoteMemory* memory;
  RemoteClassData* class_data;
  MetadataModule* metadata;
  int32_t reserved3;
  int32_t buffer_size;
  void* buffer;
  int64_t class_flags;  // bit 2: a proxy of an object of another home
  std::atomic<int64_t> instances;
};
static_assert(sizeof(RemoteClassObject) == 160 && offsetof(RemoteClassObject, metadata_entry) == 0x28 &&
              offsetof(RemoteClassObject, count) == 0x30 && offsetof(RemoteClassObject, interfaces) == 0x58 &&
              offsetof(RemoteClassObject, memory) == 0x68 && offsetof(RemoteClassObject, metadata) == 0x78 &&
              offsetof(RemoteClassObject, buffer) == 0x88 && offsetof(RemoteClassObject, instances) == 0x98);
constexpr int64_t kProxyClass = 4;

// The first words of a component block: what the host reads of it.
struct RemoteComponentHead {
  const RemoteComponentMethods* methods;
  char eye[4];
  Guid clsid;
  RemoteClassObject* class_object;
};
static_assert(offsetof(RemoteComponentHead, class_object) == 0x20);
