/*
 * Opens, describes and ends a one-page drawing device that either writes a PDF file or only
 * captures what is drawn. Beside each open device stands a record in a map keyed by its pointer,
 * with its fonts, its file and the driver's own font entry. yuggpre builds the device, puts
 * select_font in its driver, files the record and selects the standard font; host_easel_end ends
 * the page, drops the record and closes the device. One mutex guards the shared state and must be
 * free whenever select_font runs, since that locks it again.
 */
#include "host/graphics/printer_easel.h"

#include <cstring>
#include <map>
#include <mutex>

#include "host/graphics/cairo_device.h"
#include "host/stores/filerefs.h"
#include "host/graphics/font_device.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/graphics/printer_device.h"
#include "host/graphics/window_env.h"

namespace {
constexpr double kMmPerInch = 25.4;

// An empty file marks a capturing easel. standard belongs to the record and is freed by forget;
// current only points at the font last selected.
struct EaselRecord {
  DeviceFont* standard = nullptr;
  const DeviceFont* current = nullptr;
  std::string file;
  Status (*font)(PrinterDevice*, const DeviceFont*) = nullptr;  // the driver's own entry
};

// capture is read once as an easel opens, so switching it leaves open easels as they were;
// last_ops is overwritten by the next capturing easel to end.
struct Easels {
  std::mutex lock;
  std::map<const PrinterDevice*, EaselRecord> records;
  bool capture = false;
  std::vector<DrawOp> last_ops;
};
Easels& easels() {
  static Easels e;
  return e;
}

// The caller must hold the lock. The pointer found stays valid until forget erases the entry.
EaselRecord* record_of(const PrinterDevice* easel) {
  auto it = easels().records.find(easel);
  return it == easels().records.end() ? nullptr : &it->second;
}

// The driver's font entry of an easel: the selection is the easel's state.
Status select_font(PrinterDevice* easel, const DeviceFont* font) {
  EaselRecord* r = nullptr;
  {
    std::lock_guard<std::mutex> hold(easels().lock);
    r = record_of(easel);
    if (r) r->current = font;
  }
  // An easel without a record, or a driver without a font entry, answers 0: the selection counts
  // as done.
  return r && r->font ? r->font(easel, font) : 0;
}

std::string target_file() {
  std::string path;
  char fileref[8] = {'K', 'R', 'O', 'P', 'R', 'T', ' ', ' '};
  if (!failed(xxrpath(fileref, &path)) && !path.empty()) return path;
  return host_library_path("WORK") + "/kroprt.pdf";
}

PrinterDescription easel_page(int32_t width, int32_t height, bool capture) {
  PrinterDescription d = host_printer_description();
  d.ppmm_x = d.ppmm_y = kEaselDotsPerInch / kMmPerInch;
  // Unless both sizes are positive the printer's own page stays. At 300 / 25.4 pixels per
  // millimetre, a width of 2550 becomes 215.9 mm.
  if (width > 0 && height > 0) {
    d.width_mm = width / d.ppmm_x;
    d.height_mm = height / d.ppmm_y;
  }
  // An explicit 0, because -1 would leave the margin to its default.
  for (double& m : d.margins_mm) m = 0;
  for (double& m : d.minimum_mm) m = 0;
  d.fixed_metrics = capture;
  d.no_printer = false;
  return d;
}

Status take_standard_font(PrinterDevice* easel, EaselRecord* r) {
  FontDescription standard{};
  int32_t colours[2] = {0, 0};
  Status s = yugstat(easel, &standard, colours);
  // The font goes into the record before it is selected, so that forget can still free it if the
  // selection fails.
  if (!failed(s)) s = yugdgtf(easel, &standard, &r->standard);
  if (!failed(s)) s = select_font(easel, r->standard);
  return s;
}

// Frees the easel's standard font and its record.
void forget(PrinterDevice* easel) {
  DeviceFont* standard = nullptr;
  {
    std::lock_guard<std::mutex> hold(easels().lock);
    if (const EaselRecord* r = record_of(easel)) standard = r->standard;
    easels().records.erase(easel);
  }
  yugdfrf(easel, standard);
}

// Rounds to the nearest pixel: 2550 pixels turned into millimetres and back may land a hair under
// 2550, and plain truncation would then give 2549.
int32_t pixels(double mm, double ppmm) { return static_cast<int32_t>(mm * ppmm + 0.5); }
}  // namespace

void host_easel_capture(bool on) {
  std::lock_guard<std::mutex> hold(easels().lock);
  easels().capture = on;
}

std::vector<DrawOp> host_easel_last_ops() {
  std::lock_guard<std::mutex> hold(easels().lock);
  return easels().last_ops;
}

Status yuggpre(PrinterDevice** out, int32_t, int32_t, int32_t width, int32_t height, int32_t flags,
               WindowEnvironment*) {
  if (!out) return st::bad_item;
  *out = nullptr;
  if (host_window_fails(winfail::easel)) return winst::refused;
  bool capture = false;
  {
    std::lock_guard<std::mutex> hold(easels().lock);
    capture = easels().capture;
  }
  auto* easel = new PrinterDevice{easel_page(width, height, capture), flags};
  easel->driver = host_capture_driver();
  EaselRecord r;
  if (!capture) {
    r.file = target_file();
    if (Status s = host_open_file_device(easel, filekind::pdf, r.file); failed(s)) {
      // No record is filed yet, so only the device has to go.
      delete easel;
      return s;
    }
    host_log_note("The printer easel writes " + r.file + ".");
  }
  // Saved before the entry is replaced; were select_font itself stored here, it would call itself
  // without end.
  r.font = easel->driver.font;
  easel->driver.font = select_font;
  easel->driver.fesl = easel->driver.flsh;  // the easel is one page: its end ends the page
  EaselRecord* kept = nullptr;
  {
    std::lock_guard<std::mutex> hold(easels().lock);
    kept = &(easels().records[easel] = r);  // a map keeps its records in place
  }
  if (Status s = take_standard_font(easel, kept); failed(s)) {
    host_file_device_discard(easel);
    // Comes before the close because freeing the font still needs the device.
    forget(easel);
    host_device_close(easel);
    return s;
  }
  *out = easel;
  return 0;
}

Status yuggpdb(PrinterDevice* easel, EaselDeviceBlock* out) {
  if (!easel || !out) return st::bad_item;
  if (host_window_fails(winfail::info)) return winst::refused;
  // Copies eight characters and no terminator, so the name is not a C string.
  std::memcpy(out->name, easel->d.device_name, sizeof out->name);
  out->columns = pixels(easel->d.width_mm, easel->d.ppmm_x);
  out->rows = pixels(easel->d.height_mm, easel->d.ppmm_y);
  out->ppmm_x = easel->d.ppmm_x;
  out->ppmm_y = easel->d.ppmm_y;
  // Mode 3 gives 1 << 24 = 16777216 colours, mode 2 gives 2.
  out->colours = easel->d.colour_mode >= 3 ? 1 << kEaselDepth : 2;
  return 0;
}

Status yuginfo(PrinterDevice* easel, EaselInfo* out) {
  if (!easel || !out) return st::bad_item;
  if (host_window_fails(winfail::info)) return winst::refused;
  out->width = pixels(easel->d.width_mm, easel->d.ppmm_x);
  out->height = pixels(easel->d.height_mm, easel->d.ppmm_y);
  out->depth = kEaselDepth;
  return 0;
}

Status yugstat(PrinterDevice* easel, EaselState* out) {
  if (!easel || !out) return st::bad_item;
  std::lock_guard<std::mutex> hold(easels().lock);
  const EaselRecord* r = record_of(easel);
  if (!r) return st::bad_item;
  out->font = r->current;
  out->colour_mode = easel->d.colour_mode;
  return 0;
}

Status yugdfns(PrinterDevice* easel, HostWindow*, int32_t, FontDescription* request, int32_t) {
  if (!easel || !request) return st::bad_item;
  if (host_window_fails(winfail::font)) return winst::refused;
  FontDescription standard{};
  int32_t colours[2] = {0, 0};
  if (Status s = yugstat(easel, &standard, colours); failed(s)) return s;
  // A 0 means "not asked for", so a caller cannot request a literal 0 in these words; the
  // request's other words stay untouched.
  for (int32_t w : {fontword::family, fontword::size, fontword::weight, fontword::style, fontword::width})
    if (request->words[w] == 0) request->words[w] = standard.words[w];
  return 0;
}

std::string host_easel_file(const PrinterDevice* easel) {
  std::lock_guard<std::mutex> hold(easels().lock);
  const EaselRecord* r = record_of(easel);
  return r ? r->file : std::string();
}

Status host_easel_end(PrinterDevice* easel) {
  if (!easel) return 0;
  // A copy, because forget erases the record while the file name is still needed for the error
  // message.
  EaselRecord r;
  {
    std::lock_guard<std::mutex> hold(easels().lock);
    if (const EaselRecord* found = record_of(easel)) r = *found;
    if (r.file.empty()) easels().last_ops = host_draw_ops(easel);
  }
  Status s = yugfesl(easel);
  forget(easel);
  const Status closed = host_device_close(easel);
  // A failed close outranks the status of the page end, which is returned only when the close
  // succeeds.
  if (failed(closed)) {
    host_log_error("The printer easel's file " + r.file + " could not be written.");
    return closed;
  }
  return s;
}
