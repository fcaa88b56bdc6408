// loadFormats: the report model's user formats defined in the host by one
// generated format-procedure step. Each definition is built whole before any
// of it is queued, so a definition whose texts would not read back as what
// they say is refused on its own and the others still go.
#include <string>

#include "host/services/format_procedure.h"
#include "host/services/format_submission.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "report/bi_client.h"
#include "report/format_source.h"

namespace {
constexpr int32_t kCatalog = 43, kDefinitions = 16;
constexpr char kSubContext[] = "__YOL_BILP";
constexpr char kDebugKeyword[] = "-bidebug";
constexpr int32_t kMessages = 580, kFormatRefused = 214;

bool debug_on() {
  std::string value;
  return !failed(xoptcgt("DEBUG", &value)) && value.find(kDebugKeyword) != std::string::npos;
}

Status queue(ClientData* d, const std::string& piece) {
  if (piece.empty()) return 0;
  Status s = xalbufs(d->submission, piece.data(), size32(piece.size()));
  if (!failed(s)) s = xalstup(d->submission);
  if (!failed(s) && d->debug) xpslog("queued text:%*s", static_cast<int>(piece.size()), piece.c_str());
  return s;
}

// Queues every definition; answers the first failing service. A definition
// that cannot be queued leaves its refusal in *refused.
Status queue_definitions(ClientData* d, const Model& m, ModelRef definitions, Status* refused) {
  for (int32_t i = 0, n = m.length(definitions); i < n; ++i) {
    int32_t depth = 0;
    Status s = client_push_frame(d, 0, &depth);
    if (failed(s)) return s;
    const FormatSource source = format_source(m, m.element(definitions, i));
    if (!source.refusal.empty()) {
      xpmlog(kMessages, kFormatRefused, {source.name, source.refusal});
      *refused = fproc_st::refused;
    }
    for (const std::string& piece : source.pieces)
      if (failed(s = queue(d, piece))) break;
    client_pop_to(d, depth);
    if (failed(s)) return s;
  }
  return 0;
}

Status submit(ClientData* d, const Model& m, ModelRef definitions, TaskContext* task, Items& in) {
  TaskContext* sub = nullptr;
  Status s = xytrcrt(task, kSubContext, static_cast<int32_t>(sizeof kSubContext - 1), 0, &sub);
  if (failed(s)) return s;
  s = xalinit(sub, &d->submission);
  if (!failed(s)) s = queue(d, "proc format;\n");
  Status refused = 0;
  if (!failed(s)) s = queue_definitions(d, m, definitions, &refused);
  if (!failed(s)) {
    const Status ran = xalproc(d->submission);
    if (!failed(ran)) {
      if (AttributeItem* out = in.find(attr::completion)) {
        int32_t completion = 0;
        xalstat(d->submission, &completion);
        answer_i32(*out, completion);
      }
    }
    s = failed(ran) ? ran : refused;
  }
  xalterm(d->submission);
  d->submission = nullptr;
  host_context_end(sub);
  return s;
}
}  // namespace

// Items: {0} the format catalog, {0} the proxy table (replaces the client's),
// then optionally {2615 out} the host's completion code.
Status client_load_formats(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                           Callable*) {
  ClientData* d = client_data(self, context);
  Items in(count, items);
  if (in.size() >= 2) d->adapter.proxy_table = static_cast<void* const*>(in[1].v.ptr);
  ModelRef catalog = in.size() >= 1 ? in[0].v.ptr : nullptr;
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  const Model m = client_model(d);
  ModelRef definitions = catalog ? m.as_array(m.ref(kCatalog, kDefinitions, catalog)) : nullptr;
  if (m.length(definitions) > 0) {
    d->debug = debug_on() ? 1 : 0;
    Items rest(count > 2 ? count - 2 : 0, count > 2 ? items + 2 : nullptr);
    s = submit(d, m, definitions, self->pool ? self->pool->owner : nullptr, rest);
  }
  client_pop_to(d, depth);
  return s;
}
