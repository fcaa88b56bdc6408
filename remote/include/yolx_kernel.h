// The kernel routines the remote event component carries: call-context set-up
// over the object server's service, the trace routines and message
// forwarders, remote-call notification, 64-bit atomics and a lock-free stack,
// and the length of a UTF-32 text. The journal, message writer, trace monitor
// and kernel extension records are the kernel's; their layouts here are ours.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "host/remote/remote_host.h"

// A journal: word 3 flushes, word 5 writes one line.
struct Journal {
  void* reserved[3];
  void (*flush)(Journal* journal);
  void* reserved2;
  void (*write)(Journal* journal, int32_t kind, const char32_t* format, int64_t length, va_list args);
};
// A kernel message writer: words 4 to 7.
struct MessageWriter {
  void* reserved[4];
  int32_t (*message_to_buf)(MessageWriter* writer, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, va_list args);
  int32_t (*message_to_jnl)(MessageWriter* writer, int32_t a, int64_t b, int64_t c, va_list args);
  int32_t (*status_to_buf)(MessageWriter* writer, int32_t a, int64_t b, int64_t c, int64_t d, va_list args);
  int32_t (*status_to_jnl)(MessageWriter* writer, int32_t a, int32_t b, va_list args);
};
// A trace monitor record: word 0 its memory, word 3 its kernel, whose word 9 is the journal.
struct TraceKernel {
  void* reserved[9];
  Journal* journal;
};
struct TraceMonitor {
  RemoteMemory* memory;
  void* reserved[2];
  TraceKernel* kernel;
};
// A kernel extension: the call context it hands out.
struct KernelExtension {
  CallContext context;
};
// What woiContextInitializeVY may be given.
struct KernelContextSpec {
  int64_t owner;
  Journal* journal;
  int32_t journal_flag;
  int32_t reserved;
  KernelExtension* extension;
};

Status woiContextInitializeKIV(CallContext* context, ObjectServerService* service);
Status woiContextInitializeVY(CallContext* context, const KernelContextSpec* spec);
void voiTraceKIVCtxt(CallContext* context, const char32_t* format, ...);
void voiTraceKIVJnl(Journal* journal, const char32_t* format, ...);
void voiTraceKIVMonitor(TraceMonitor* monitor, const char32_t* format, ...);
void voiTraceVYCtxt(CallContext* context, const char32_t* format, ...);
void voiTraceVYJnl(Journal* journal, const char32_t* format, ...);
int32_t vylMessageToBuf(MessageWriter* writer, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, ...);
int32_t vylMessageToJnl(MessageWriter* writer, int32_t a, int64_t b, int64_t c, ...);
int32_t vylStatusToBuf(MessageWriter* writer, int32_t a, int64_t b, int64_t c, int64_t d, ...);
int32_t vylStatusToJnl(MessageWriter* writer, int32_t a, int32_t b, ...);

// The length of a UTF-32 text up to its zero; 0 for null.
int64_t skStrTLen(const char32_t* text);
// The trace format with an h between every percent sign and a directly
// following s; false (and nothing written) when it does not fit `capacity`
// characters with its zero.
bool voiTraceAdapt(const char32_t* format, char32_t* out, int64_t capacity);
// The characters the adapted format needs, its zero included.
int64_t voiTraceAdaptedLength(const char32_t* format);

// Remote-call notification.
int32_t dtdENCall(NotificationObject** cell, CallRecord* record);
NotificationObject** dtdENCallEntry(NotificationObject** cell, CallRecord* record);
NotificationObject** dtdENCallReturn(NotificationObject** cell, CallRecord* record);
void dtdENCallExit();
struct NotificationState;
NotificationState* dtdENInit();
void dtdENTerm(NotificationState* state);

// 64-bit atomics on a cell, and a lock-free stack whose head uses bit 0 as
// the mark of a pop in progress (nodes are at least 2-byte aligned).
int32_t vyAtomicInit(int64_t* cell, int64_t value);
int32_t vyAtomicDestroy(int64_t* cell);
int64_t vyAtomicAdd(int64_t* cell, int64_t operand);
int64_t vyAtomicSub(int64_t* cell, int64_t operand);
int64_t vyAtomicAnd(int64_t* cell, int64_t operand);
int64_t vyAtomicOr(int64_t* cell, int64_t operand);
int32_t vyAtomicSet(int64_t* cell, int64_t expected, int64_t value);
void vyAStackPush(int64_t* head, void* node, int64_t link_offset);
void* vyAStackPop(int64_t* head, int64_t link_offset);
