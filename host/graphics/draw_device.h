// Drawing on a graphics device. Every service calls its entry of the device's
// driver record (host/graphics/device_driver.h). Coordinates are device units, the
// origin at the top-left of the page body, y downward.
//
// The capture back end keeps what is drawn, call by call, so that tests read
// it back: fonts selected, text at baselines (pass-through bytes as a negative
// length), colours, rectangles, clipping, origin moves, page ends and images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/device_driver.h"
#include "host/core/status.h"

struct PrinterDevice;
struct DeviceFont;

namespace drawop {
constexpr int32_t font = 1;    // font: the font selected
constexpr int32_t text = 2;    // a[0], a[1]: x, y of the baseline; raw: the text is passed through
constexpr int32_t colour = 3;  // a[0]: the colour (RGB)
constexpr int32_t rect = 4;    // a[0..3]: left, top, right, bottom; a[4]: fill argument
constexpr int32_t clip = 5;    // a[0..3]: the first rectangle, rects: all of them; none: clip cleared
constexpr int32_t origin = 6;  // a[0], a[1]: the origin
constexpr int32_t erase = 7;   // a fresh page
constexpr int32_t flush = 8;   // the page ends
constexpr int32_t background = 9;  // a[0]: the colour
constexpr int32_t mode = 10;       // a[0]
constexpr int32_t style = 11;      // a[0..3]
constexpr int32_t dot = 12;        // a[0], a[1]
constexpr int32_t move = 13;       // a[0], a[1]
constexpr int32_t draw = 14;       // a[0], a[1]
constexpr int32_t line = 15;       // a[0..3]: x1, y1, x2, y2
constexpr int32_t arc = 16;        // a[0..6]: x, y, width, height, from, to, ray
constexpr int32_t pie = 17;        // a[0..5]
constexpr int32_t mark = 18;       // mark: a PDF mark record handed over whole
constexpr int32_t image = 19;      // a[0..6]: A, B, C, D, E, F, G of the image write
}  // namespace drawop

// The x and y of a text call that hands over a PDF mark record (length -1).
constexpr int32_t kMarkPosition = static_cast<int32_t>(0x80000001u);

struct PdfmarkSpec;

struct DrawOp {
  int32_t op = 0;
  int32_t a[7] = {0, 0, 0, 0, 0, 0, 0};
  bool raw = false;
  bool none = false;
  const DeviceFont* font = nullptr;
  const PdfmarkSpec* mark = nullptr;  // as handed over; valid while the caller keeps it
  std::string text;
  std::vector<int16_t> rects;
};

// Page control.
Status yuggeom(PrinterDevice* device);
Status yugeras(PrinterDevice* device);
Status yugflsh(PrinterDevice* device);
Status yugfesl(PrinterDevice* device);
Status yugback(PrinterDevice* device, int32_t colour);
// Drawing state.
Status yugorgn(PrinterDevice* device, int32_t x, int32_t y);
Status yugfont(PrinterDevice* device, const DeviceFont* font);
Status yugsclr(PrinterDevice* device, int32_t colour);
Status yugmode(PrinterDevice* device, int32_t mode);
// Line style: width in device units, dash length, gap length, unused.
Status yugstyl(PrinterDevice* device, const int32_t style[4]);
// Clips to the union of `count` rectangles of four 16-bit values (x1, y1, x2,
// y2); a count of 0 clears the clip.
Status yugclip(PrinterDevice* device, const int16_t* rectangles, int32_t count);
// Primitives.
Status yugdot(PrinterDevice* device, int32_t x, int32_t y);
Status yugmove(PrinterDevice* device, int32_t x, int32_t y);
Status yugdraw(PrinterDevice* device, int32_t x, int32_t y);
Status yugline(PrinterDevice* device, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A rectangle; fill 0 draws its outline, any other value fills it.
Status yugrect(PrinterDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fill);
// Arcs and pie slices of the ellipse in the box, angles in tenths of degrees
// counter-clockwise from three o'clock.
Status yugarc(PrinterDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int32_t from, int32_t to,
              int32_t ray);
Status yugpie(PrinterDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int32_t from, int32_t to);
// Draws text with its baseline at (x, y); a negative length passes -length
// bytes through to the output unchanged; length -1 at (kMarkPosition,
// kMarkPosition) hands over a PdfmarkSpec record (host/graphics/pdfmark.h).
Status yugtext(PrinterDevice* device, int32_t x, int32_t y, const char* text, int32_t length);
Status yugpblt(PrinterDevice* device);
// Images: bound to a device, written with the box (A, B, E, F) clipped at
// (C + A, D + B) of size E by F and the image's top-left at (C, D), scaled to
// the image's width and height; unbound.
Status yugbime(PrinterDevice* device, DeviceImage* image);
Status yugwime(DeviceImage* image, int32_t a, int32_t b, PrinterDevice* device, int32_t c, int32_t d, int32_t e,
               int32_t f, int32_t g);
Status yuguime(DeviceImage* image);
Status yugdagg(PrinterDevice* device, const void* aggregate);

// Clips to one rectangle (left, top, right, bottom) given in 32-bit values,
// cut to the 16-bit range, or clears the clip with null.
Status host_clip_to(PrinterDevice* device, const int32_t* rectangle);

// The capture back end's driver record.
DeviceDriver host_capture_driver();
// What a capturing device drew so far (empty for none), and forgetting it.
std::vector<DrawOp> host_draw_ops(const PrinterDevice* device);
void host_draw_clear(PrinterDevice* device);
// Frees what a device recorded (its close calls this).
void host_draw_forget(PrinterDevice* device);
