// The host's remote object interface, in process: it loads a component module
// by name and hands its entry the monitor handle, sets up call contexts
// through the object server's service ("__DOSM_SERVICE" of the session),
// keeps component references with their sink slots, interface objects and the
// metadata of registered components, delivers calls to sinks of this process
// and runs calls through the notification object on a work thread that the
// caller waits for. Nothing leaves the process: no listener, no socket.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/remote/remote_records.h"

// ---- Memory ----
RemoteMemory* host_remote_memory();
// Blocks allocated through the handle and not yet freed.
int64_t host_remote_blocks_live();
// Tests: the nth allocation from now fails (1: the next one); 0 turns it off.
void host_remote_fail_allocation(int64_t nth);
// Allocations made since the last host_remote_fail_allocation call.
int64_t host_remote_allocations();

// ---- Registration and metadata ----
// Registers a component's metadata entry (what installing a component does).
void host_remote_register(const MetadataEntry& entry);
void host_remote_unregister_all();
// The id of the host's metadata module, as create_instance is asked for it.
extern const Guid kMetadataModuleId;

// ---- Trace ----
// The kernel session of this process: trace switch and level, notification.
KernelSession* host_remote_kernel();
// The switch of the class-level trace (vatrace).
void host_remote_class_trace(bool on);
bool host_remote_class_trace_on();
// Writes one class-level trace line when the switch is on.
void vatrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Takes the trace lines written since the last call (also in the debug log).
std::vector<std::string> host_remote_trace_take();
// A UTF-32 trace format with its arguments as one UTF-8 line: %d %u %x %p,
// %s and %hs narrow texts, %Ws and %ls wide texts, %%.
std::string host_remote_format(const char32_t* format, va_list args);

// ---- The object server's service ----
struct ObjectServerService {
  void* reserved[4];
  Status (*fill)(ObjectServerService* service, CallContext* context);
  RemoteSessionRecord* session;
};
constexpr char kObjectServerName[] = "__DOSM_SERVICE";
constexpr char kObjectServerDownName[] = "__DOSM_SERVICE_DOWN";
// Publishes the service for a session (once; later calls find it).
Status host_remote_start(Session* session);
// Withdraws it; later context set-ups find the service shut down.
void host_remote_stop(Session* session);
// Sets up a context outside a component (the loader's own calls).
Status host_remote_context(Session* session, CallContext* context);
// Instances counted through the contexts of a session: made minus ended.
int64_t host_remote_instances();

// ---- Loading a component ----
// Loads the module (from the module directory, by name) and calls its entry
// with the monitor handle; the entry stores the class-data block.
Status host_remote_load(Session* session, std::string_view module, RemoteClassData** out);
// A component reference's sink slot (0 to 6); a null sink disconnects.
Status host_remote_connect(ComponentRef* reference, int32_t slot, RemoteSink* sink);
// Drops one count of a reference made by the host; frees it at 0.
void host_remote_reference_drop(ComponentRef* reference);

// ---- Services the component calls ----
// The lock of a component reference: 0, or remst::reentered when the calling
// thread holds it already.
Status host_remote_lock(ComponentRef* reference);
void host_remote_unlock(ComponentRef* reference);
// Entry names of images that run as tasks, and loading them.
using TaskRoutine = void (*)(void* unused, void** argument);
Status viname(const char* name, TaskRoutine routine);
Status wiloadv(const char* name);
// A task made from a creation block: the image's routine runs on a thread of
// its own as a task of the session; the ended event is posted when it ends.
struct TaskCreateBlock {
  Task* executive;
  char image[8];
  const char* name;
  int32_t name_length;
  int32_t one;
  struct RemoteSessionRecord* session;
  HostEvent* ready;
  HostEvent* ended;
  int32_t reserved;
  void** argument;
};
Status yytcret(Task** handle, const TaskCreateBlock* block);
// Waits until every task made by yytcret has ended (tests, unloading).
void host_remote_tasks_join();
// Thread identities: none is carried here (remst::identity_absent).
Status wtidtgt(int32_t which, void** identity);
Status wtidtst(int32_t which, void* identity);
// The session record of the calling task, as the host sees it.
RemoteSessionRecord* vtrcset(RemoteSessionRecord* record);
// The per-task cell of the pending notification (one per thread).
void** host_remote_task_cell();
// Runs a routine when the calling task ends (once per routine and task).
Status host_remote_task_exit(void (*routine)());
// Whether a kernel extension can be loaded (none can here).
void* host_remote_extension(const char* name, int32_t length);
