#include "host/graphics/printer_device.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "host/graphics/cairo_device.h"
#include "host/core/options.h"

#include "host/graphics/device_entries.h"
#include "host/graphics/draw_device.h"

namespace {
struct Table {
  std::mutex mutex;
  PrinterDescription description;
};
Table& table() {
  static Table t;
  return t;
}
}  // namespace

void host_printer_describe(const PrinterDescription& d) {
  std::lock_guard lock(table().mutex);
  table().description = d;
}

PrinterDescription host_printer_description() {
  std::lock_guard lock(table().mutex);
  return table().description;
}

Status yugpini() { return 0; }

namespace {
// The target the printer-path option names: ("PRINTER" "file"), each text in
// double quotes with inner quotes doubled. False when there is no file.
bool read_target(std::string* printer, std::string* file) {
  char buffer[4096];
  int32_t length = 0;
  if (failed(xyrcgef(option::printer_path, buffer, sizeof buffer, &length)) || length <= 0) return false;
  std::string_view t(buffer, static_cast<size_t>(length));
  std::string* parts[2] = {printer, file};
  size_t at = 0;
  for (std::string* part : parts) {
    at = t.find('"', at);
    if (at == std::string_view::npos) return false;
    part->clear();
    for (++at; at < t.size(); ++at) {
      if (t[at] != '"') {
        *part += t[at];
      } else if (at + 1 < t.size() && t[at + 1] == '"') {
        *part += '"', ++at;
      } else {
        break;
      }
    }
    ++at;
  }
  return !file->empty();
}

// The printers of this host are its file devices: "PDF" writes PDF, "POSTSCRIPT"
// PostScript, "PCL" and "PCL5" PCL; another name goes by the file's ending.
int32_t kind_of(const std::string& printer, const std::string& file) {
  auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string name = lower(printer);
  if (name == "pdf") return filekind::pdf;
  if (name == "postscript") return filekind::postscript;
  if (name == "pcl" || name == "pcl5") return filekind::pcl;
  const std::string ending = lower(file);
  if (ending.ends_with(".pcl")) return filekind::pcl;
  return ending.ends_with("pdf") ? filekind::pdf : filekind::postscript;
}

constexpr double kPclResolution = 300;

std::string upper(std::string t) {
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

// The papers PAPERSIZE= names, portrait, in millimetres.
struct Paper {
  std::string_view name;
  double width, height;
};
constexpr Paper kPapers[] = {
    {"LETTER", 215.9, 279.4}, {"LEGAL", 215.9, 355.6},      {"EXECUTIVE", 184.15, 266.7}, {"LEDGER", 279.4, 431.8},
    {"TABLOID", 279.4, 431.8}, {"A3", 297, 420},            {"A4", 210, 297},             {"A5", 148, 210},
    {"B4", 250, 353},          {"B5", 176, 250},
};

// The page shape the session's options set: PAPERSIZE= a paper by its name,
// ORIENTATION=LANDSCAPE (or REVERSELANDSCAPE) its long side across. Options
// that were never set, and a paper this host does not know, leave the
// device's own description.
void apply_page_shape(PrinterDescription* d) {
  std::string value;
  if (!failed(xoptcgt("PAPERSIZE", &value))) {
    for (const Paper& p : kPapers) {
      if (upper(value) != p.name) continue;
      d->width_mm = p.width;
      d->height_mm = p.height;
    }
  }
  if (!failed(xoptcgt("ORIENTATION", &value)) && upper(value).ends_with("LANDSCAPE") && d->width_mm < d->height_mm)
    std::swap(d->width_mm, d->height_mm);
}

// The highest resolution whose page fits 16-bit coordinates.
void fit_resolution(PrinterDescription* d) {
  const double longest = d->width_mm > d->height_mm ? d->width_mm : d->height_mm;
  for (double per_inch : {1200.0, 600.0, 300.0, 150.0, 72.0}) {
    if (longest / 25.4 * per_inch < 32767 || per_inch == 72.0) {
      d->ppmm_x = d->ppmm_y = per_inch / 25.4;
      return;
    }
  }
}
}  // namespace

Status yuggpre(int32_t flags, PrinterDevice** out) {
  if (!out) return st::bad_item;
  *out = nullptr;
  PrinterDescription d = host_printer_description();
  if (d.no_printer) return gdev::no_printer;
  apply_page_shape(&d);
  auto* device = new PrinterDevice{d, flags};
  device->driver = host_capture_driver();
  std::string printer, file;
  if (!d.fixed_metrics && read_target(&printer, &file)) {
    fit_resolution(&device->d);  // a measuring device measures as the drawing one draws
    // A PCL page is sent as raster: 300 dots an inch keeps a page's pixels in
    // tens of megabytes and is what every PCL 5 printer takes.
    if (kind_of(printer, file) == filekind::pcl && device->d.ppmm_x > kPclResolution / 25.4)
      device->d.ppmm_x = device->d.ppmm_y = kPclResolution / 25.4;
    if (Status s = (flags & gdev::measuring) ? 0 : host_open_file_device(device, kind_of(printer, file), file);
        failed(s)) {
      delete device;
      return s;
    }
  }
  *out = device;
  return 0;
}

Status yuggpdb(const PrinterDevice* device, PrinterDescription* info) {
  if (!device || !info) return st::bad_item;
  *info = device->d;
  return 0;
}

Status printer_info(const PrinterDevice* device, double* ppmm_x, double* ppmm_y, double* width, double* height) {
  if (!device) return st::bad_item;
  *ppmm_x = device->d.ppmm_x;
  *ppmm_y = device->d.ppmm_y;
  *width = device->d.width_mm * device->d.ppmm_x;
  *height = device->d.height_mm * device->d.ppmm_y;
  return 0;
}

Status yugdqpo(const PrinterDevice* device, int32_t code, double* mm) {
  if (!device || !mm) return st::bad_item;
  if (code >= 8 && code <= 11) *mm = device->d.margins_mm[code - 8];
  else if (code >= 19 && code <= 22) *mm = device->d.minimum_mm[code - 19];
  else return st::bad_item;
  return 0;
}

Status printer_stat(const PrinterDevice* device, int32_t* colour_mode) {
  if (!device) return st::bad_item;
  *colour_mode = device->d.colour_mode;
  return 0;
}

Status yugdqnm(const PrinterDevice* device, char name[8]) {
  if (!name) return st::bad_item;
  std::memcpy(name, device ? device->d.device_name : host_printer_description().device_name, 8);
  return 0;
}

Status printer_dqcl(const PrinterDevice* device, int32_t number, uint16_t rgb[3]) {
  if (!device || !rgb || number < 0 || number > 0xFFFFFF) return st::bad_item;
  for (int32_t k = 0; k < 3; ++k) {
    const auto byte = static_cast<uint16_t>((number >> (16 - 8 * k)) & 0xFF);
    rgb[k] = static_cast<uint16_t>(byte * 257);  // 0xAB becomes 0xABAB
  }
  return 0;
}

Status host_device_close(PrinterDevice* device) {
  if (!device) return 0;
  Status s = device->close ? device->close(device) : 0;
  host_draw_forget(device);
  delete device;
  return s;
}

void yuggcls(PrinterDevice* device) { host_device_close(device); }
