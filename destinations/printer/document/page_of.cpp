// Page X of Y (page_of.h).
#include "destinations/printer/document/page_of.h"

#include <string>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/printed_contents.h"
#include "destinations/printer/pages/page_recorder.h"
#include "host/graphics/cairo_device.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/graphics/printer_device.h"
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

namespace {
// The printed contents drawn on a recorder of their own, so that they reach
// the device before the body although they are drawn after it; null (and
// no pages) when there are none or they cannot be recorded.
std::unique_ptr<PageRecorder> record_contents(Object* doc, int32_t* pages, Status* status) {
  PsoDocData* d = pso_doc(doc);
  *pages = 0;
  *status = 0;
  if (!pso_printed_contents_wanted(d)) return nullptr;
  std::unique_ptr<PageRecorder> r =
      PageRecorder::start(static_cast<PrinterDevice*>(d->globals->drawing_device), status, nullptr);
  if (!r) {
    *status = 0;  // the body is drawn without them
    return nullptr;
  }
  PageRecorder* body = d->recorder;
  d->recorder = r.get();  // a count asked for on these pages is this recording's
  int32_t drawn = 0;
  *status = pso_draw_printed_contents(doc, &drawn);
  d->recorder = body;
  if (!failed(*status)) *status = r->finish(pages);
  return r;
}

void report_replay(PsoDocData* d, Status s) {
  // The pages are not whole: the file is not claimed complete.
  xpmlog(kTable, kReplayFailed, {hex(s)});
  host_file_device_discard(static_cast<PrinterDevice*>(d->globals ? d->globals->drawing_device : nullptr));
}
}  // namespace

Status pso_page_of_end(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->recorder) return 0;
  int32_t pages = 0, contents_pages = 0;
  Status s = d->recorder->finish(&pages);
  std::unique_ptr<PageRecorder> contents;
  if (!failed(s)) contents = record_contents(doc, &contents_pages, &s);
  // The contents come first; the outline's pages count them.
  if (!failed(s) && contents) s = contents->play(pages);
  if (!failed(s)) s = d->recorder->play(pages);
  if (!failed(s)) d->outline_page_offset += contents_pages;
  contents.reset();
  delete d->recorder;
  d->recorder = nullptr;
  d->page_of_active = 0;
  if (failed(s)) report_replay(d, s);
  return s;
}

void pso_page_of_drop(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  delete d->recorder;
  d->recorder = nullptr;
  d->page_of_active = 0;
}
