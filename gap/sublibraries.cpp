// The graphics sub-libraries: ggsload installs the chart and sub-library
// modules and makes the sub-library anchor once a session; install and ggxget.
//
// The anchor lives in a named sub-context of the session ("__GCB_GSUBLIB"),
// whose pool holds it, published under the same name as a named value of the
// session's context. A failing registration of the task's exit handler is
// reported and answered, and what was made for the anchor goes again, where
// the process would otherwise end.
#include <cstring>

#include "gap/gap.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"

namespace {
constexpr const char kSubLibrary[] = "__GCB_GSUBLIB";
constexpr int32_t kSubLibraryLength = sizeof kSubLibrary - 1;
constexpr int32_t kWorkRecordSize = 3848;

constexpr int32_t kChartVector = 262412;
constexpr int32_t kSubVector = 262260;
constexpr int32_t kGglVector = 262262;

// Makes the anchor in its sub-context and publishes it.
Status make_anchor(SubLibraryAnchor** out) {
  *out = nullptr;
  TaskContext* session = gap_session_context();
  if (!session) return -1;
  TaskContext* sub = nullptr;
  if (failed(xytrcrt(session, kSubLibrary, kSubLibraryLength, 0, &sub)) || !sub) {
    xpmlog(205, 116, {"the graphics sub-libraries"});
    return -1;
  }
  auto* anchor = static_cast<SubLibraryAnchor*>(pool_alloc(sub->pool, sizeof(SubLibraryAnchor)));
  void* work = anchor ? pool_alloc(sub->pool, kWorkRecordSize) : nullptr;
  int32_t handle = 0;
  if (!work || failed(wtrscrt(sub, &handle, anchor, ggstop))) {
    host_context_end(sub);
    xpmlog(205, 116, {"the graphics sub-libraries"});
    return -1;
  }
  anchor->work = work;
  anchor->context = sub;
  Status s = xytexit(host_current_context() ? host_current_context() : session, ggterm);
  if (failed(s)) {
    xprrlog(0, s);
    host_context_end(sub);
    return s;
  }
  xytnsl(session, 1, kSubLibrary, kSubLibraryLength, static_cast<int64_t>(reinterpret_cast<intptr_t>(anchor)));
  *out = anchor;
  return 0;
}
}  // namespace

SubLibraryAnchor* ggxget(TaskContext* context) {
  TaskContext* c = context ? context : gap_session_context();
  int64_t value = 0;
  if (!c || failed(xytngl(c, 0, kSubLibrary, kSubLibraryLength, &value))) return nullptr;
  return reinterpret_cast<SubLibraryAnchor*>(static_cast<intptr_t>(value));
}

int32_t install(int32_t vector, std::string_view module) {
  if (!failed(wiinstl(vector, module, 1))) return 0;
  std::string name(module);
  name.erase(name.find_last_not_of(' ') + 1);
  xpmlog(129, 53, {name});
  return 1;
}

Status ggsload(GraphContext* context, int32_t reload) {
  wiinstl(kChartVector, "QUVCHT7 ", 2);
  SubLibraryAnchor* anchor = ggxget(nullptr);
  if (anchor && anchor->work) return gginit(context, anchor);
  if (install(kSubVector, "QUVXGSUB") != 0 || install(kGglVector, "QUVXGGXL") != 0) return 1;
  if (reload) {
    if (anchor) return gginit(context, anchor);
    Status s = make_anchor(&anchor);
    if (s != 0) return s;
    gginit(context, anchor);
  } else {
    gginit(context, anchor);
  }
  if (anchor && anchor->work) ggzrst(anchor, 255);
  return 0;
}
