// The capture back end (host/graphics/draw_device.h): every drawing entry appends one
// record to the device's list.
#include "host/graphics/draw_device.h"

#include <new>

#include "host/graphics/pdfmark.h"
#include "host/graphics/printer_device.h"

// Keeps what is drawn in memory instead of rendering it. Each drawing entry packs its arguments
// into a DrawOp, and record appends it to the device's list, so the list holds the calls in order.
// Purely numeric calls go through put; text, clip and font fill further fields first. The list is
// made at the first drawing and belongs to the device until host_draw_forget deletes it.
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

DrawOp make(int32_t kind, std::initializer_list<int32_t> values) {
  DrawOp op;
  op.op = kind;
  int32_t k = 0;
  // Values fill the array from slot 0 without a bounds check, so a list must fit DrawOp's array;
  // the longest here, for arc and image, have seven.
  for (int32_t v : values) op.a[k++] = v;
  return op;
}

Status put(PrinterDevice* device, int32_t kind, std::initializer_list<int32_t> values) {
  return record(device, make(kind, values));
}

Status capture_font(PrinterDevice* device, const DeviceFont* font) {
  DrawOp op = make(drawop::font, {});
  op.font = font;
  return record(device, std::move(op));
}

Status capture_text(PrinterDevice* device, int32_t x, int32_t y, const char* text, int32_t length) {
  // These three values together say that text points to a PdfmarkSpec, not to characters. The test
  // must come first, or the length -1 would be taken as one byte of pass-through text.
  if (x == kMarkPosition && y == kMarkPosition && length == -1) {
    if (!text) return st::bad_item;
    DrawOp op = make(drawop::mark, {});
    op.mark = reinterpret_cast<const PdfmarkSpec*>(text);
    return record(device, std::move(op));
  }
  DrawOp op = make(drawop::text, {x, y});
  op.raw = length < 0;
  // A length of -5 means five bytes with raw set.
  const int32_t n = length < 0 ? -length : length;
  if (n > 0 && !text) return st::bad_item;
  // Copies exactly n bytes, so the text needs no terminating zero.
  op.text.assign(text ? text : "", static_cast<size_t>(n));
  return record(device, std::move(op));
}

Status capture_clip(PrinterDevice* device, const int16_t* r, int32_t count) {
  if (count < 0 || (count > 0 && !r)) return st::bad_item;
  // The first rectangle is also put in the number slots; rects holds them all, four values each.
  DrawOp op = count > 0 ? make(drawop::clip, {r[0], r[1], r[2], r[3]}) : make(drawop::clip, {});
  op.none = count == 0;
  op.rects.assign(r, r + 4 * count);
  return record(device, std::move(op));
}

Status capture_style(PrinterDevice* device, const int32_t s[4]) {
  if (!s) return st::bad_item;
  return put(device, drawop::style, {s[0], s[1], s[2], s[3]});
}
}  // namespace

DeviceDriver host_capture_driver() {
  // Starting from the shared record keeps measuring at work while capturing. Entries set in
  // neither place, such as fesl and pblt, stay unsupported.
  DeviceDriver d = host_common_driver();
  d.orgn = [](PrinterDevice* v, int32_t x, int32_t y) { return put(v, drawop::origin, {x, y}); };
  d.eras = [](PrinterDevice* v) { return put(v, drawop::erase, {}); };
  d.flsh = [](PrinterDevice* v) { return put(v, drawop::flush, {}); };
  d.back = [](PrinterDevice* v, int32_t c) { return put(v, drawop::background, {c}); };
  d.sclr = [](PrinterDevice* v, int32_t c) { return put(v, drawop::colour, {c}); };
  d.mode = [](PrinterDevice* v, int32_t m) { return put(v, drawop::mode, {m}); };
  d.styl = capture_style;
  d.clip = capture_clip;
  d.font = capture_font;
  d.dot = [](PrinterDevice* v, int32_t x, int32_t y) { return put(v, drawop::dot, {x, y}); };
  d.move = [](PrinterDevice* v, int32_t x, int32_t y) { return put(v, drawop::move, {x, y}); };
  d.draw = [](PrinterDevice* v, int32_t x, int32_t y) { return put(v, drawop::draw, {x, y}); };
  d.line = [](PrinterDevice* v, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return put(v, drawop::line, {x1, y1, x2, y2});
  };
  d.rect = [](PrinterDevice* v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill) {
    // Stored as two corners: x 10, y 20, width 30, height 5 become 10, 20, 40, 25. Arc and pie
    // keep width and height.
    return put(v, drawop::rect, {x, y, x + w, y + h, fill});
  };
  d.arc = [](PrinterDevice* v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to, int32_t ray) {
    return put(v, drawop::arc, {x, y, w, h, from, to, ray});
  };
  d.pie = [](PrinterDevice* v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to) {
    return put(v, drawop::pie, {x, y, w, h, from, to});
  };
  d.text = capture_text;
  d.wime = [](DeviceImage*, int32_t a, int32_t b, PrinterDevice* v, int32_t c, int32_t dd, int32_t e, int32_t f,
              int32_t g) { return put(v, drawop::image, {a, b, c, dd, e, f, g}); };
  return d;
}

std::vector<DrawOp> host_draw_ops(const PrinterDevice* device) {
  // Returns a copy, so later drawing or clearing does not change what the caller holds.
  return device && device->record ? device->record->ops : std::vector<DrawOp>{};
}

void host_draw_clear(PrinterDevice* device) {
  if (device && device->record) device->record->ops.clear();
}

void host_draw_forget(PrinterDevice* device) {
  if (!device) return;
  delete device->record;
  // With the pointer null, later drawing starts a new list and a repeated call does nothing.
  device->record = nullptr;
}
