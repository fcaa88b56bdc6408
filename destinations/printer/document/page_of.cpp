// Page X of Y (page_of.h).
#include "destinations/printer/document/page_of.h"

#include <string>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/page_recorder.h"
#include "host/cairo_device.h"
#include "host/libraries.h"
#include "host/log.h"
#include "host/messages.h"
#include "host/printer_device.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kCannotStart = 662;
constexpr int32_t kReplayFailed = 660;
constexpr char kLogKeyword[] = "pso_pgof_log";

std::string hex(Status s) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<uint32_t>(s));
  return buffer;
}
}  // namespace

void pso_page_of_start(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (d->recorder || !d->globals || !d->globals->drawing_device) return;
  Status s = 0;
  // The log, when the debug keyword asks for it, goes to WORK under a name of its own.
  const bool logged = yolv::zbugi(kLogKeyword) > 0;
  const std::string log_directory = logged ? host_library_path("WORK") : std::string();
  std::unique_ptr<PageRecorder> r = PageRecorder::start(static_cast<PrinterDevice*>(d->globals->drawing_device), &s,
                                                        logged ? &log_directory : nullptr);
  if (r && r->log().is_open()) host_log_note("The page-count recorder's log is written to " + r->log().path() + ".");
  if (!r) {
    if (!d->page_of_refused) xpmlog(kTable, kCannotStart, {hex(s)});
    d->page_of_refused = 1;
    return;
  }
  d->recorder = r.release();
  d->page_of_active = 1;
}

Status pso_page_of_end(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->recorder) return 0;
  int32_t pages = 0;
  const Status s = d->recorder->replay(&pages);
  delete d->recorder;
  d->recorder = nullptr;
  d->page_of_active = 0;
  if (failed(s)) {
    // The pages are not whole: the file is not claimed complete.
    xpmlog(kTable, kReplayFailed, {hex(s)});
    host_file_device_discard(static_cast<PrinterDevice*>(d->globals ? d->globals->drawing_device : nullptr));
  }
  return s;
}

void pso_page_of_drop(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  delete d->recorder;
  d->recorder = nullptr;
  d->page_of_active = 0;
}
