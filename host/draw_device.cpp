// The recording drawing device (host/draw_device.h).
#include "host/draw_device.h"

#include <new>

#include "host/printer_device.h"

// A device holds only a pointer to its record: record() makes it at the first drawing call and
// host_draw_forget frees it.
struct DrawRecord {
  std::vector<DrawOp> ops;
};

namespace {
Status record(PrinterDevice* device, DrawOp op) {
  if (!device) return st::bad_item;
  if (!device->record) {
    device->record = new (std::nothrow) DrawRecord;
    if (!device->record) return st::out_of_memory;
  }
  device->record->ops.push_back(std::move(op));
  return 0;
}

// The list may hold at most five values, the size of DrawOp's a; rect uses all five. Slots not
// given stay 0.
DrawOp make(int32_t kind, std::initializer_list<int32_t> values) {
  DrawOp op;
  op.op = kind;
  int32_t k = 0;
  for (int32_t v : values) op.a[k++] = v;
  return op;
}
}  // namespace

Status yugfont(PrinterDevice* device, const DeviceFont* font) {
  DrawOp op = make(drawop::font, {});
  // The pointer is kept, not the font's contents, so the font must outlive any use of the recorded
  // operation.
  op.font = font;
  return record(device, std::move(op));
}

Status yugtext(PrinterDevice* device, int32_t x, int32_t y, const char* text, int32_t length) {
  DrawOp op = make(drawop::text, {x, y});
  op.raw = length < 0;
  // The sign is only a flag: length -3 records three bytes with raw set, length 3 the same bytes
  // without it.
  const int32_t n = length < 0 ? -length : length;
  // Null text is accepted only with length 0, which records an empty text.
  if (n > 0 && !text) return st::bad_item;
  op.text.assign(text ? text : "", static_cast<size_t>(n));
  return record(device, std::move(op));
}

Status yugsclr(PrinterDevice* device, int32_t colour) { return record(device, make(drawop::colour, {colour})); }

Status yugrect(PrinterDevice* device, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t fill) {
  return record(device, make(drawop::rect, {left, top, right, bottom, fill}));
}

Status yugclip(PrinterDevice* device, const int32_t* r) {
  DrawOp op = r ? make(drawop::clip, {r[0], r[1], r[2], r[3]}) : make(drawop::clip, {});
  op.none = !r;
  return record(device, std::move(op));
}

Status yugorgn(PrinterDevice* device, int32_t x, int32_t y) { return record(device, make(drawop::origin, {x, y})); }

std::vector<DrawOp> host_draw_ops(const PrinterDevice* device) {
  // The caller gets a copy, so later drawing or clearing does not change it.
  return device && device->record ? device->record->ops : std::vector<DrawOp>{};
}

void host_draw_clear(PrinterDevice* device) {
  if (device && device->record) device->record->ops.clear();
}

void host_draw_forget(PrinterDevice* device) {
  if (!device) return;
  delete device->record;
  // With the pointer reset, a second call deletes nothing and a later drawing call starts a new
  // record.
  device->record = nullptr;
}
