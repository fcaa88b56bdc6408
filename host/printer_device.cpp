/*
 * Keeps one process-wide printer description behind a mutex and hands out devices that each hold
 * their own copy. A later describe call therefore changes only devices opened after it. The
 * queries read the device's copy, and closing a device frees it.
 */
#include "host/printer_device.h"

#include <cstring>
#include <mutex>

#include "host/draw_device.h"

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

Status yuggpre(int32_t flags, PrinterDevice** out) {
  if (!out) return st::bad_item;
  *out = nullptr;
  const PrinterDescription d = host_printer_description();
  if (d.no_printer) return gdev::no_printer;
  *out = new PrinterDevice{d, flags, nullptr};
  return 0;
}

Status yuggpdb(const PrinterDevice* device, PrinterDescription* info) {
  if (!device || !info) return st::bad_item;
  *info = device->d;
  return 0;
}

// The size is millimetres times the scale of that axis: 210 at a scale of 10 gives 2100. The four
// outputs must not be null.
Status yuginfo(const PrinterDevice* device, double* ppmm_x, double* ppmm_y, double* width, double* height) {
  if (!device) return st::bad_item;
  *ppmm_x = device->d.ppmm_x;
  *ppmm_y = device->d.ppmm_y;
  *width = device->d.width_mm * device->d.ppmm_x;
  *height = device->d.height_mm * device->d.ppmm_y;
  return 0;
}

Status yugdqpo(const PrinterDevice* device, int32_t code, double* mm) {
  if (!device || !mm) return st::bad_item;
  // Code 9 reads margins_mm[1] and code 22 reads minimum_mm[3]; a code outside both ranges leaves
  // *mm unchanged.
  if (code >= 8 && code <= 11) *mm = device->d.margins_mm[code - 8];
  else if (code >= 19 && code <= 22) *mm = device->d.minimum_mm[code - 19];
  else return st::bad_item;
  return 0;
}

Status yugstat(const PrinterDevice* device, int32_t* colour_mode) {
  if (!device) return st::bad_item;
  *colour_mode = device->d.colour_mode;
  return 0;
}

Status yugdqnm(const PrinterDevice* device, char name[8]) {
  if (!name) return st::bad_item;
  // Exactly 8 bytes are copied and no terminator is added. Without a device the current
  // description answers.
  std::memcpy(name, device ? device->d.device_name : host_printer_description().device_name, 8);
  return 0;
}

Status yugdqcl(const PrinterDevice* device, int32_t number, uint16_t rgb[3]) {
  if (!device || !rgb || number < 0 || number > 0xFFFFFF) return st::bad_item;
  // The highest byte comes first: 0x1280FF gives 0x1212, 0x8080, 0xFFFF.
  for (int32_t k = 0; k < 3; ++k) {
    const auto byte = static_cast<uint16_t>((number >> (16 - 8 * k)) & 0xFF);
    rgb[k] = static_cast<uint16_t>(byte * 257);  // 0xAB becomes 0xABAB
  }
  return 0;
}

void yuggcls(PrinterDevice* device) {
  if (!device) return;
  host_draw_forget(device);
  delete device;
}
