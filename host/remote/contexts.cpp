// Call contexts of the in-process remote interface: the object server's
// service that fills them, their string, failure, instance and trace
// services, and the trace itself (UTF-32 formats written as UTF-8 lines to
// the debug log and kept for tests).
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "host/core/log.h"
#include "host/core/named_pointers.h"
#include "host/remote/remote_host.h"
#include "host/remote/remote_internal.h"

namespace {
struct TraceLines {
  std::mutex mutex;
  std::vector<std::string> lines;
};

TraceLines& trace_lines() {
  static TraceLines t;
  return t;
}

std::atomic<bool> g_class_trace{false};
std::atomic<int64_t> g_instances{0};

void keep_line(std::string line) {
  // The line goes through "%s" so that a percent sign in it is not taken as a directive.
  xebug("%s", line.c_str());
  TraceLines& t = trace_lines();
  std::lock_guard lock(t.mutex);
  t.lines.push_back(std::move(line));
}

// The code point's size picks one to four bytes: U+00E9 becomes C3 A9. Values above 0x10FFFF
// become a question mark.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += '?';
  }
}

// ---- The context's services ----
Status end_context(CallContext*) { return 0; }

// The length counts characters without the terminator, so 5 asks for 6 characters, or 24 bytes. A
// length of 0 still gets a block.
Status alloc_string(CallContext*, int32_t, int64_t length, char32_t** out) {
  if (!out || length < 0) return st::too_few_items;
  *out = static_cast<char32_t*>(remote_alloc(host_remote_memory(), (length + 1) * int64_t(sizeof(char32_t))));
  return *out ? 0 : st::out_of_memory;
}

Status free_string(CallContext*, int32_t, char32_t* text) {
  remote_free(host_remote_memory(), text, 0);
  return 0;
}

// Hands the status back unchanged, so a caller can record a failure and return it in one step.
Status record_failure(CallContext* context, Status status, Status) {
  if (context) {
    context->status = status;
    context->failure_text = U"the component reported a failure";
  }
  return status;
}

void instance_count(CallContext*, int32_t delta) { g_instances += delta; }

void trace(CallContext*, const char32_t* format, KernelSession*, va_list args) {
  keep_line(host_remote_format(format, args));
}

const ContextStringServices kStrings{end_context, alloc_string, free_string, remote_query_interface};
const ContextFailureServices kFailures{remote_create_instance, record_failure};
const ContextComponentServices kComponents{instance_count, remote_create_reference, remote_release_reference,
                                           remote_disconnect_reference, remote_release_interface, trace};

// ---- The object server's service, one per session ----
struct ServerBundle {
  ObjectServerService service{};
  RemoteSessionRecord record{};
  RemoteOwner owner{};
};

struct Servers {
  std::mutex mutex;
  std::map<const Session*, std::unique_ptr<ServerBundle>> bundles;
};

Servers& servers() {
  static Servers s;
  return s;
}

// The whole context is reset first, so nothing the caller put in it survives. Its session pointer
// leads into the bundle and is valid only until host_remote_stop.
Status fill(ObjectServerService* service, CallContext* context) {
  *context = CallContext{};
  context->strings = &kStrings;
  context->failures = &kFailures;
  context->components = &kComponents;
  context->kernel = remote_kernel_record();
  context->session = service->session;
  return 0;
}

int32_t name_length(const char* name) { return static_cast<int32_t>(std::char_traits<char>::length(name)); }
}  // namespace

void host_remote_class_trace(bool on) { g_class_trace = on; }
bool host_remote_class_trace_on() { return g_class_trace.load(); }

void vatrace(const char* format, ...) {
  if (!g_class_trace) return;
  va_list args;
  va_start(args, format);
  char buffer[512];
  // Longer text is cut to 511 characters and the terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  keep_line(buffer);
}

std::vector<std::string> host_remote_trace_take() {
  TraceLines& t = trace_lines();
  std::lock_guard lock(t.mutex);
  std::vector<std::string> out;
  out.swap(t.lines);
  return out;
}

// Arguments are taken from the list in the order of the directives, so each must match its
// directive's type. The caller still owns the list and ends it.
std::string host_remote_format(const char32_t* format, va_list args) {
  std::string out;
  if (!format) return out;
  for (const char32_t* p = format; *p; ++p) {
    if (*p != U'%') {
      append_utf8(out, *p);
      continue;
    }
    const char32_t* d = p + 1;
    const bool wide = *d == U'W' || *d == U'l';
    // At most one prefix letter is skipped. W or l makes %s read UTF-32 text; before d, u or x a
    // prefix changes nothing, and an int is read.
    if (*d == U'W' || *d == U'l' || *d == U'h') ++d;
    char buffer[40];
    switch (*d) {
      case U'%':
        out += '%';
        break;
      case U'd':
      case U'u':
      case U'x': {
        const char directive[] = {'%', static_cast<char>(*d), 0};
        std::snprintf(buffer, sizeof buffer, directive, va_arg(args, int));
        out += buffer;
        break;
      }
      case U'p':
        std::snprintf(buffer, sizeof buffer, "%p", va_arg(args, void*));
        out += buffer;
        break;
      case U's':
        if (wide) {
          const auto* t = va_arg(args, const char32_t*);
          for (; t && *t; ++t) append_utf8(out, *t);
        } else {
          const char* t = va_arg(args, const char*);
          out += t ? t : "";
        }
        break;
      default:  // not a directive of ours: written as it stands
        // Only the percent sign is written and p stays on it, so the next rounds copy the rest:
        // "%q" comes out as "%q". A percent sign at the very end also lands here, and the loop
        // then meets the terminator.
        append_utf8(out, *p);
        continue;
    }
    // Moves to the directive's letter; the loop's own step then passes it.
    p = d;
  }
  return out;
}

Status host_remote_start(Session* session) {
  if (!session) return remst::service_down;
  Servers& s = servers();
  std::lock_guard lock(s.mutex);
  auto& b = s.bundles[session];
  // A new map slot is null, so a bundle here means the session was started before, and a repeated
  // start changes nothing.
  if (b) return 0;
  b = std::make_unique<ServerBundle>();
  b->owner.session = session;
  b->owner.memory = host_remote_memory();
  b->record.session = session;
  b->record.owner = &b->owner;
  b->record.memory = host_remote_memory();
  b->service.fill = fill;
  b->service.session = &b->record;
  yytnr(session, kObjectServerDownName, name_length(kObjectServerDownName));
  // The service's address travels as an integer, which host_remote_context casts back to a
  // pointer.
  return yytnsp(session, 1, kObjectServerName, name_length(kObjectServerName),
                static_cast<int64_t>(reinterpret_cast<intptr_t>(&b->service)), reinterpret_cast<void*>(&fill));
}

void host_remote_stop(Session* session) {
  // The name goes before the bundle is erased, so that a later lookup does not find the address of
  // a freed service.
  yytnr(session, kObjectServerName, name_length(kObjectServerName));
  yytnsp(session, 1, kObjectServerDownName, name_length(kObjectServerDownName), 1, nullptr);
  Servers& s = servers();
  std::lock_guard lock(s.mutex);
  s.bundles.erase(session);
}

Status host_remote_context(Session* session, CallContext* context) {
  int64_t value = 0;
  Status s = host_named_pointer(session, kObjectServerName, name_length(kObjectServerName), &value);
  // A session without the service ends here with the lookup's own status, and the context is not
  // touched.
  if (failed(s)) return s;
  auto* service = reinterpret_cast<ObjectServerService*>(static_cast<intptr_t>(value));
  return service->fill(service, context);
}

int64_t host_remote_instances() { return g_instances.load(); }
