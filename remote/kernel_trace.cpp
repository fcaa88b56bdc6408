// Call contexts over the object server's service, the trace routines (UTF-32
// formats; the journal and monitor routines first turn every text directive
// into a narrow-text one) and the forwarders to a kernel message writer.
#include <cstring>

#include "host/core/named_pointers.h"
#include "remote/blocks.h"
#include "remote/include/yolx_kernel.h"

namespace {
// Builds call contexts and passes variable arguments on to routines that take a va_list. A context
// is filled either by the object server's service, which is started if it cannot be found, or by
// copying a kernel extension's context. The context trace routines hand the format on unchanged.
// voiTraceKIVJnl and voiTraceKIVMonitor first rewrite each %s as %hs, whereas voiTraceVYJnl writes
// the format as it is and then flushes.
constexpr int64_t kTraceCapacity = 250;
// Holds no directives, so it can be written with the arguments of the format it replaces.
constexpr char32_t kTooLong[] = U"***** Trace format string exceeded maximum length - ignoring ...";
constexpr char kServerDown[] = "VYNEK.LOGICAL_SERVER_DOWN";

int32_t length_of(const char* name) { return static_cast<int32_t>(std::strlen(name)); }

// The named value is the service's address stored as a 64-bit integer. A name that is not found
// and a stored zero both come back as null.
ObjectServerService* find_service(Session* session) {
  int64_t value = 0;
  if (host_named_pointer(session, kObjectServerName, length_of(kObjectServerName), &value) != 0) return nullptr;
  return reinterpret_cast<ObjectServerService*>(static_cast<intptr_t>(value));
}

// Starts the object server's monitor task; there is no such image here
// unless one was registered under its name.
Status start_object_server(Session* session) {
  // Creates the task, lets it go by posting ready, then waits until it posts started. Both events
  // are cleared before the task exists, so a post from it cannot be wiped out.
  HostEvent ready{}, started{};
  wtgclr(&ready);
  wtgclr(&started);
  void* argument[2] = {&started, nullptr};
  RemoteSessionRecord record{session, nullptr, nullptr, {}, nullptr};
  // 11 is the length of the task name "DOS Monitor"; the image name is padded with a blank to
  // eight characters.
  TaskCreateBlock block{xytgexe(1), {'Q', 'U', 'V', 'D', 'O', 'S', 'M', ' '}, "DOS Monitor", 11, 9, &record,
                        &ready, nullptr, 1001, argument};
  Task* task = nullptr;
  Status s = yytcret(&task, &block);
  if (failed(s)) return s;
  wtgpost(&ready, 0);
  HostEvent* waits[] = {&started};
  int32_t which = 0;
  s = wtgwait(waits, 1, &which);
  Status posted = 0;
  // A nonzero code posted to started is the task's own failure report and takes precedence over
  // the status of the wait.
  if (host_event_posted(&started, &posted) && posted != 0) return posted;
  return s;
}

// The length is passed without the closing zero. The caller owns args and ends it.
void write_adapted(Journal* journal, const char32_t* text, va_list args) {
  journal->write(journal, 1, text, skStrTLen(text), args);
}
}  // namespace

int64_t skStrTLen(const char32_t* text) {
  if (!text) return 0;
  int64_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Reading one character past i stays inside the text, since after the last character comes the
// zero. For "%s=%d" the length is 5 with one insertion, so 7 characters are needed with the zero.
// "%Ws" is not counted, because the s does not directly follow the percent sign.
int64_t voiTraceAdaptedLength(const char32_t* format) {
  const int64_t length = skStrTLen(format);
  int64_t insertions = 0;
  for (int64_t i = 0; i < length; ++i)
    if (format[i] == U'%' && format[i + 1] == U's') ++insertions;
  return length + insertions + 1;
}

bool voiTraceAdapt(const char32_t* format, char32_t* out, int64_t capacity) {
  // The length function looks for the same pairs as the loop below, so this one check covers every
  // write and the loop needs no bound of its own.
  if (!format || voiTraceAdaptedLength(format) > capacity) return false;
  int64_t at = 0;
  for (const char32_t* p = format; *p; ++p) {
    out[at++] = *p;
    if (*p == U'%' && p[1] == U's') out[at++] = U'h';
  }
  out[at] = 0;
  return true;
}

// Looks for the service in three steps: the one given, the one published by name, then one started
// here. The context's session is set after fill, so the service's session is the one that stands.
Status woiContextInitializeKIV(CallContext* context, ObjectServerService* service) {
  context->first = nullptr;
  Session* session = host_current_session();
  if (!service) service = find_service(session);
  if (!service) {
    // Only the presence of this name matters, not its value: if it exists, the server counts as
    // down and no start is tried.
    int64_t down = 0;
    if (host_named_pointer(session, kObjectServerDownName, length_of(kObjectServerDownName), &down) == 0)
      return remst::service_down;
    Status s = start_object_server(session);
    if (failed(s)) return s;
    // The new server is found only by its published name, so it must have published it by the time
    // start_object_server returns.
    service = find_service(session);
    if (!service) return remst::service_down;
  }
  Status s = service->fill(service, context);
  if (failed(s)) return s;
  context->session = service->session;
  return 0;
}

Status woiContextInitializeVY(CallContext* context, const KernelContextSpec* spec) {
  // An extension supplied by the caller is used without checking the server-down name, and bit 0
  // of the flags marks such a context.
  if (spec && spec->extension) {
    std::memcpy(static_cast<void*>(context), &spec->extension->context, sizeof(CallContext));
    context->flags |= 1;
  } else {
    int64_t down = 0;
    if (host_named_pointer(host_current_session(), kServerDown, length_of(kServerDown), &down) == 0)
      return remst::server_down;
    auto* extension = static_cast<KernelExtension*>(host_remote_extension("vyneksvc", 8));
    if (!extension) {
      // Clears the context so that the caller is not left with stale pointers after this failure.
      std::memset(static_cast<void*>(context), 0, sizeof(CallContext));
      return remst::no_extension;
    }
    std::memcpy(static_cast<void*>(context), &extension->context, sizeof(CallContext));
  }
  // A journal in the spec replaces the copied one together with its flag. With neither, the call
  // fails although the context has already been filled; the owner is set only on success.
  if (spec && spec->journal) {
    context->journal = spec->journal;
    context->journal_flag = spec->journal_flag;
  } else if (!context->journal) {
    return remst::no_journal;  // no kernel here makes journals
  }
  if (spec) context->owner = reinterpret_cast<void*>(static_cast<intptr_t>(spec->owner));
  return 0;
}

// Passes the kernel session to the trace routine, where voiTraceVYCtxt passes null. A context
// without components or a trace routine is ignored silently.
void voiTraceKIVCtxt(CallContext* context, const char32_t* format, ...) {
  if (!context || !context->components || !context->components->trace) return;
  va_list args;
  va_start(args, format);
  KernelSession* session = context->kernel ? context->kernel->session : nullptr;
  context->components->trace(context, format, session, args);
  va_end(args);
}

void voiTraceVYCtxt(CallContext* context, const char32_t* format, ...) {
  if (!context || !context->components || !context->components->trace) return;
  va_list args;
  va_start(args, format);
  context->components->trace(context, format, nullptr, args);
  va_end(args);
}

// An adapted format needing up to 249 characters with its zero is written; one needing 250 or more
// is replaced by the fixed notice.
void voiTraceKIVJnl(Journal* journal, const char32_t* format, ...) {
  if (!journal || !format) return;
  char32_t adapted[kTraceCapacity];
  va_list args;
  va_start(args, format);
  // The adapted text must fit the buffer with room to spare, as the kernel's does.
  const bool fits = voiTraceAdaptedLength(format) < kTraceCapacity && voiTraceAdapt(format, adapted, kTraceCapacity);
  write_adapted(journal, fits ? adapted : kTooLong, args);
  va_end(args);
}

void voiTraceKIVMonitor(TraceMonitor* monitor, const char32_t* format, ...) {
  if (!monitor || !monitor->kernel || !monitor->kernel->journal || !format) return;
  Journal* journal = monitor->kernel->journal;
  const int64_t need = voiTraceAdaptedLength(format);
  char32_t local[kTraceCapacity];
  char32_t* text = local;
  // Longer formats move to allocated memory instead of being replaced. The need counts characters,
  // so 300 of them take 1200 bytes. If the allocation fails, the line is dropped.
  if (need >= kTraceCapacity) {
    text = static_cast<char32_t*>(remote_alloc(monitor->memory, need * int64_t(sizeof(char32_t))));
    if (!text) return;
  }
  // The result needs no check: the format is not null and either buffer holds at least the needed
  // characters.
  voiTraceAdapt(format, text, need);
  va_list args;
  va_start(args, format);
  write_adapted(journal, text, args);
  va_end(args);
  // The size given back must equal the size allocated, hence the same product.
  if (text != local) remote_free(monitor->memory, text, need * int64_t(sizeof(char32_t)));
}

void voiTraceVYJnl(Journal* journal, const char32_t* format, ...) {
  if (!journal || !format) return;
  va_list args;
  va_start(args, format);
  journal->write(journal, 1, format, skStrTLen(format), args);
  va_end(args);
  if (journal->flush) journal->flush(journal);
}

// Like the other three forwarders, it keeps the result until va_end has run and does not check the
// writer, which must not be null.
int32_t vylMessageToBuf(MessageWriter* writer, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, ...) {
  va_list args;
  va_start(args, e);
  const int32_t r = writer->message_to_buf(writer, a, b, c, d, e, args);
  va_end(args);
  return r;
}

int32_t vylMessageToJnl(MessageWriter* writer, int32_t a, int64_t b, int64_t c, ...) {
  va_list args;
  va_start(args, c);
  const int32_t r = writer->message_to_jnl(writer, a, b, c, args);
  va_end(args);
  return r;
}

int32_t vylStatusToBuf(MessageWriter* writer, int32_t a, int64_t b, int64_t c, int64_t d, ...) {
  va_list args;
  va_start(args, d);
  const int32_t r = writer->status_to_buf(writer, a, b, c, d, args);
  va_end(args);
  return r;
}

int32_t vylStatusToJnl(MessageWriter* writer, int32_t a, int32_t b, ...) {
  va_list args;
  va_start(args, b);
  const int32_t r = writer->status_to_jnl(writer, a, b, args);
  va_end(args);
  return r;
}

namespace yolxc {
// False when the kernel or its session is missing, so callers may ask before knowing whether
// tracing exists. With tracing on at level 2, requests for levels 1 and 2 pass and level 3 does
// not.
bool trace_at(const CallContext* context, int64_t level) {
  if (!context || !context->kernel || !context->kernel->session) return false;
  const KernelSession* k = context->kernel->session;
  return k->trace_on.load() != 0 && k->trace_level.load() >= level;
}
}  // namespace yolxc
