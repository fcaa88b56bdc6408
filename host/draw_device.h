// Drawing on a graphics device. The devices here record what is drawn, call by
// call, so that tests (and a later back end) read it back: fonts selected,
// text at baselines (raw device bytes as a negative length), colours,
// rectangles, clipping and origin moves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/status.h"

struct PrinterDevice;
struct DeviceFont;

namespace drawop {
constexpr int32_t font = 1;    // a: none; font: the font selected
constexpr int32_t text = 2;    // a[0], a[1]: x, y of the baseline; raw: the text was raw device bytes
constexpr int32_t colour = 3;  // a[0]: the colour (RGB)
constexpr int32_t rect = 4;    // a[0..3]: left, top, right, bottom; a[4]: fill argument
constexpr int32_t clip = 5;    // a[0..3]: the clip rectangle; none: clip cleared
constexpr int32_t origin = 6;  // a[0], a[1]: the origin
}  // namespace drawop

struct DrawOp {
  int32_t op = 0;
  int32_t a[5] = {0, 0, 0, 0, 0};
  bool raw = false;
  bool none = false;
  const DeviceFont* font = nullptr;
  std::string text;
};

Status yugfont(PrinterDevice* device, const DeviceFont* font);
// Draws text with its baseline at (x, y); a negative length draws -length
// bytes of raw device text.
Status yugtext(PrinterDevice* device, int32_t x, int32_t y, const char* text, int32_t length);
Status yugsclr(PrinterDevice* device, int32_t colour);
Status yugrect(PrinterDevice* device, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t fill);
// Sets the clip rectangle (left, top, right, bottom), or clears it with null.
Status yugclip(PrinterDevice* device, const int32_t* rectangle);
Status yugorgn(PrinterDevice* device, int32_t x, int32_t y);

// What a device drew so far (empty for none), and forgetting it.
std::vector<DrawOp> host_draw_ops(const PrinterDevice* device);
void host_draw_clear(PrinterDevice* device);
// Frees what a device recorded (its close calls this).
void host_draw_forget(PrinterDevice* device);
