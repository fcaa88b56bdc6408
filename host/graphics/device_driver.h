// The driver record of a graphics device: one entry per device service, in a
// fixed order, plus a slot for whoever owns the record. Every `yug*` service
// (host/graphics/printer_device.h, host/graphics/draw_device.h, host/graphics/font_device.h) calls the
// entry of its device's record, so a driver that records what is drawn can
// take a copy of a device's record, replace entries and pass the rest on.
//
// Three back ends fill the record: the capture device (what is drawn kept in
// memory, host/graphics/draw_device.h), and the PDF and PostScript devices on cairo
// (host/graphics/cairo_device.h). Measuring entries are the same for all of them
// (host/graphics/font_device.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

struct PrinterDevice;
struct DeviceFont;
struct FontDescription;
struct PrinterDescription;
struct DeviceImage;

namespace gdev {
constexpr Status unsupported = st::make(0x8001E401u);   // the device has no such service
constexpr Status write_failed = st::make(0x8001E402u);  // the output file could not be written
constexpr Status bad_target = st::make(0x8001E403u);    // the output file cannot be made where it was asked
constexpr int32_t kDriverEntries = 51;
// Driver kinds (the record's kind field).
constexpr int32_t device_kind = 1;
constexpr int32_t recording_kind = 2;
}  // namespace gdev

using DriverUnused = void (*)();

// The entries, in their fixed order (the comment is the position).
struct DeviceDriver {
  Status (*geom)(PrinterDevice*);                                                 // 0
  Status (*orgn)(PrinterDevice*, int32_t x, int32_t y);                           // 1
  Status (*eras)(PrinterDevice*);                                                 // 2
  Status (*flsh)(PrinterDevice*);                                                 // 3
  Status (*fesl)(PrinterDevice*);                                                 // 4
  Status (*info)(const PrinterDevice*, double* ppmm_x, double* ppmm_y, double* width, double* height);  // 5
  Status (*stat)(const PrinterDevice*, int32_t* colour_mode);                     // 6
  Status (*back)(PrinterDevice*, int32_t colour);                                 // 7
  Status (*sclr)(PrinterDevice*, int32_t colour);                                 // 8
  Status (*mode)(PrinterDevice*, int32_t mode);                                   // 9
  Status (*styl)(PrinterDevice*, const int32_t style[4]);                         // 10
  Status (*clip)(PrinterDevice*, const int16_t* rectangles, int32_t count);       // 11
  Status (*font)(PrinterDevice*, const DeviceFont*);                              // 12
  Status (*qfat)(PrinterDevice*, const DeviceFont*, int32_t code, int32_t* value);  // 13
  Status (*dot)(PrinterDevice*, int32_t x, int32_t y);                            // 14
  Status (*move)(PrinterDevice*, int32_t x, int32_t y);                           // 15
  Status (*draw)(PrinterDevice*, int32_t x, int32_t y);                           // 16
  Status (*line)(PrinterDevice*, int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // 17
  Status (*rect)(PrinterDevice*, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fill);  // 18
  Status (*arc)(PrinterDevice*, int32_t x, int32_t y, int32_t width, int32_t height, int32_t from, int32_t to,
                int32_t ray);                                                     // 19
  Status (*pie)(PrinterDevice*, int32_t x, int32_t y, int32_t width, int32_t height, int32_t from,
                int32_t to);                                                      // 20
  Status (*text)(PrinterDevice*, int32_t x, int32_t y, const char* text, int32_t length);  // 21
  Status (*pblt)(PrinterDevice*);                                                 // 22
  Status (*dagg)(PrinterDevice*, const void* aggregate);                          // 23
  DriverUnused unused24[4];                                                       // 24-27
  Status (*bime)(PrinterDevice*, DeviceImage*);                                   // 28
  DriverUnused unused29[2];                                                       // 29-30
  Status (*wime)(DeviceImage*, int32_t a, int32_t b, PrinterDevice*, int32_t c, int32_t d, int32_t e, int32_t f,
                 int32_t g);                                                      // 31
  DriverUnused unused32;                                                          // 32
  Status (*gpre)(PrinterDevice*);                                                 // 33
  Status (*dqch)(PrinterDevice*, const DeviceFont*, int32_t character, int32_t* width, int32_t* height);  // 34
  Status (*dgtf)(PrinterDevice*, const FontDescription* request, DeviceFont** out);  // 35
  Status (*dgft)(PrinterDevice*, int32_t* count);                                 // 36
  Status (*dlrg)(PrinterDevice*, int32_t* count);                                 // 37
  Status (*dfrg)(PrinterDevice*);                                                 // 38
  Status (*dmcl)(PrinterDevice*, uint8_t* records, int32_t count);                // 39
  Status (*dqcl)(const PrinterDevice*, int32_t number, uint16_t rgb[3]);          // 40
  Status (*dlcl)(PrinterDevice*, uint8_t* records, int32_t count);                // 41
  void (*dfrf)(PrinterDevice*, DeviceFont*);                                      // 42
  Status (*dfft)(PrinterDevice*);                                                 // 43
  Status (*drcl)(PrinterDevice*, uint8_t* records, int32_t count);                // 44
  Status (*dqft)(PrinterDevice*, const DeviceFont*, FontDescription* out);        // 45
  Status (*dtxs)(PrinterDevice*, const DeviceFont*, const char* text, int32_t length, int32_t* ascent,
                 int32_t* descent, int32_t* width);                               // 46
  DriverUnused unused47;                                                          // 47
  Status (*qtbp)(PrinterDevice*, const DeviceFont*, const char* text, int32_t length, int32_t polygon[8]);  // 48
  Status (*uime)(DeviceImage*);                                                   // 49
  DriverUnused unused50;                                                          // 50
  void* owner = nullptr;  // the owner's context (a recording driver's)
  int32_t kind = gdev::device_kind;
};
static_assert(offsetof(DeviceDriver, owner) == gdev::kDriverEntries * sizeof(void*),
              "the driver record has 51 entries before its owner slot");

// A device colour record: eight device bytes, red, green and blue as 16-bit
// values, a flag byte and a status byte.
constexpr int32_t kDeviceColourRecord = 16;

// The entries every back end shares: measuring (fonts), device information,
// colours, and "unsupported" for what no back end here does. A back end
// starts from this record and sets its drawing entries.
DeviceDriver host_common_driver();
