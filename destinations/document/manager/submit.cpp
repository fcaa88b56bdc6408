// submit 2614 of YOL.DOC_MANAGER: generated program text (a format load)
// run through the host's statement submission in the manager's worker, the
// sub-context "__YOL_DOCLP", made by the first submit and reused until the
// replay's `term` or the manager's end. The completion code is the caller's
// to judge; nothing is logged here.
#include <string_view>

#include "destinations/document/manager/manager_internal.h"
#include "host/services/format_submission.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"

namespace {
constexpr char kWorkerName[] = "__YOL_DOCLP";
constexpr int32_t kWorkerSize = 1024;

Status start_worker(ManagerData* d) {
  if (d->worker) return 0;
  TaskContext* worker = nullptr;
  Status s = xytrcrt(d->context ? d->context : host_current_context(), kWorkerName, int32_t(sizeof kWorkerName - 1), kWorkerSize, &worker);
  if (failed(s)) return s;
  Submission* submission = nullptr;
  if (s = xalinit(worker, &submission); failed(s)) {
    xytrdel(worker);
    return s;
  }
  d->worker = worker;
  d->submission = submission;
  return 0;
}
}  // namespace

void man_end_replay_state(Object*, ManagerData* d) {
  if (!d->worker) return;
  if (d->submission) xalterm(d->submission);
  d->submission = nullptr;
  xytrdel(d->worker);
  d->worker = nullptr;
}

// submit: item 0 the program text; {2615, 3 out} the completion code.
YOL_METHOD(man_submit) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  if (count < 1 || items[0].type != ty::text) return st::bad_item;
  Status s = start_worker(d);
  if (failed(s)) return s;
  Submission* submission = d->submission;
  const std::string_view text = items[0].text_view();
  s = xalbufs(submission, text.data(), int32_t(text.size()));
  if (!failed(s)) s = xalstup(submission);
  if (!failed(s)) s = xalproc(submission);
  if (failed(s)) return s;
  if (AttributeItem* code = Items(count - 1, items + 1).find(attr::completion)) {
    int32_t completion = 0;
    if (s = xalstat(submission, &completion); failed(s)) return s;
    *code = item_i32(attr::completion, completion);
  }
  return 0;
}
