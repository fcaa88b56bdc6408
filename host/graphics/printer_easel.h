// The printer easel: a page of a printer at a fixed resolution that a program
// draws on with the drawing services (host/graphics/draw_device.h). The page is a PDF
// file, written to the path of the fileref KROPRT when it is assigned, else
// to a file in the session's WORK directory, named in the log; like every
// file device it is written under a private name and replaced whole when the
// easel ends.
//
// Tests switch the easels to capturing: nothing is written, the test font
// measures (host/graphics/font_device.h), and what an easel drew is kept when it ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/draw_device.h"
#include "host/core/status.h"

struct PrinterDevice;
struct DeviceFont;
struct FontDescription;
struct WindowEnvironment;
struct HostWindow;

constexpr int32_t kEaselDotsPerInch = 300;
constexpr int32_t kEaselDepth = 24;  // bits a pixel

namespace easel_flag {
constexpr int32_t preview = 8;  // asked for a preview first (no difference here)
}

// The easel's device description block.
struct EaselDeviceBlock {
  char name[8];
  int32_t rows, columns;  // pixels
  double ppmm_x, ppmm_y;  // pixels per millimetre
  int32_t colours;
};
// Easel information: the page in pixels and the bits of a pixel.
struct EaselInfo {
  int32_t width, height, depth;
};
// Easel state: the current font first.
struct EaselState {
  const DeviceFont* font;
  int32_t colour_mode;
};

// Tests: easels capture instead of writing (on), or write their file (off).
void host_easel_capture(bool on);
// What the last capturing easel drew, kept when it ended.
std::vector<DrawOp> host_easel_last_ops();

// Takes an easel of `width` by `height` pixels (-1: the printer's page), its
// standard font selected. x and y place a window's easel on the screen and
// mean nothing here. winst::refused while the window switch refuses easels.
Status yuggpre(PrinterDevice** out, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags,
               WindowEnvironment* env);
Status yuggpdb(PrinterDevice* easel, EaselDeviceBlock* out);
Status yuginfo(PrinterDevice* easel, EaselInfo* out);
Status yugstat(PrinterDevice* easel, EaselState* out);
// Completes a font request from the easel's standard font: what the request
// leaves at 0 (family, size, weight, style, width) takes the standard's value.
Status yugdfns(PrinterDevice* easel, HostWindow* window, int32_t reserved, FontDescription* request, int32_t level);
// The file an easel writes ("" when it captures).
std::string host_easel_file(const PrinterDevice* easel);
// Ends the easel: its page, then its file; a file that cannot be written is
// one ERROR naming it, and its status.
Status host_easel_end(PrinterDevice* easel);
