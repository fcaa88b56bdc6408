// Printer devices as the formatting engine's page set-up sees them: a device
// is opened for drawing (or measuring only) and reports its resolution, page
// extents and margins. There are no printers here: the devices are described
// by a table the front end (or a test) sets, and every open gives a device of
// that description; `no_printer` makes opening fail with 0x80B.
#pragma once
#include <cstdint>
#include <string>

#include "host/graphics/device_driver.h"
#include "host/core/status.h"

namespace gdev {
constexpr int32_t measuring = 1;  // open flags
constexpr int32_t display = 8;
constexpr Status no_printer = st::make(0x80Bu);
}  // namespace gdev

// What a device reports.
struct PrinterDescription {
  double ppmm_x = 300 / 25.4;   // pixels per millimetre
  double ppmm_y = 300 / 25.4;
  double width_mm = 215.9;      // page extents
  double height_mm = 279.4;
  double margins_mm[4] = {-1, -1, -1, -1};  // requested (left, top, right, bottom); -1 leaves the default
  double minimum_mm[4] = {0, 0, 0, 0};      // the device's minimum margins
  int32_t colour_mode = 3;
  char device_name[9] = "        ";  // the host printer device (eight characters)
  bool no_printer = false;
  bool fixed_metrics = false;  // measure with the test font (host/graphics/font_device.h)
  int32_t colours[2] = {0x000000, 0xFFFFFF};  // default foreground and background (RGB)
};

struct DrawRecord;

struct PrinterDevice {
  PrinterDescription d;
  int32_t flags = 0;
  DeviceDriver driver{};         // its entries (host/graphics/device_driver.h); a recorder takes a copy
  DrawRecord* record = nullptr;  // what the capture back end drew (host/graphics/draw_device.h)
  void* back_end = nullptr;      // a file back end's state (host/graphics/cairo_device.h)
  Status (*close)(PrinterDevice*) = nullptr;  // ends the back end's output
};

// The description every open uses (for the front end and tests).
void host_printer_describe(const PrinterDescription& d);
PrinterDescription host_printer_description();

// Initialises printing (always succeeds here).
Status yugpini();
// Opens a device with the flags above; gdev::no_printer when there is none.
// While the printer-path option names a target `("PRINTER" "file")` (the
// page set-up sets it while it opens), a drawing device writes that file: PDF
// for the printer "PDF", PostScript for "POSTSCRIPT", PCL for "PCL" and
// "PCL5", for any other printer by the file's ending (".pcl", "pdf", else
// PostScript), at the highest resolution of 1200, 600, 300 and 150 per inch
// whose page fits 16-bit coordinates (PCL at most 300). Without a file the device captures what is drawn.
// gdev::bad_target when the file cannot be made where it is asked.
Status yuggpre(int32_t flags, PrinterDevice** out);
// The device information block: a copy of the description.
Status yuggpdb(const PrinterDevice* device, PrinterDescription* info);
// Pixels per millimetre and the page extents in pixels.
Status yuginfo(const PrinterDevice* device, double* ppmm_x, double* ppmm_y, double* width, double* height);
// A margin in millimetres: codes 8 to 11 the requested ones (negative: the
// device leaves it to default), 19 to 22 the device's minimum ones.
Status yugdqpo(const PrinterDevice* device, int32_t code, double* mm);
// The colour mode of the device (2 or 3).
Status yugstat(const PrinterDevice* device, int32_t* colour_mode);
// The host printer device's name (eight characters, blank padded): of an open
// device, or with null the one the next open gives.
Status yugdqnm(const PrinterDevice* device, char name[8]);
// The colour of a device colour number as three 16-bit components (red,
// green, blue). The devices here are true-colour: a number is 0xRRGGBB, each
// byte widened to 16 bits; any other number is no colour (st::bad_item).
Status yugdqcl(const PrinterDevice* device, int32_t number, uint16_t rgb[3]);
// Loads and releases device colour records (kDeviceColourRecord bytes each).
Status yugdlcl(PrinterDevice* device, uint8_t* records, int32_t count);
Status yugdrcl(PrinterDevice* device, uint8_t* records, int32_t count);
// Closes a device and frees what it recorded.
void yuggcls(PrinterDevice* device);
// Closes a device; a file device ends its output and answers whether the file
// was written whole (gdev::write_failed leaves no file at the target).
Status host_device_close(PrinterDevice* device);
