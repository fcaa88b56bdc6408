// The `yug*` services: each calls its entry of the device's driver record
// (host/graphics/device_driver.h); and the entries every back end shares.
#include <cstring>

#include "host/graphics/device_driver.h"
#include "host/graphics/device_entries.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/font_device.h"
#include "host/graphics/image_module.h"
#include "host/graphics/printer_device.h"

namespace {
// Calls an entry of the device's record; no device or no entry is an error.
template <typename Entry, typename... Args>
Status call(PrinterDevice* device, Entry DeviceDriver::* entry, Args... args) {
  // The entry is named by a member pointer, so one template serves services of every signature.
  // The arguments are deduced by value, which means arrays such as a style or a polygon travel as
  // plain pointers.
  if (!device) return st::bad_item;
  Entry e = device->driver.*entry;
  if (!e) return gdev::unsupported;
  return e(device, args...);
}

// The same dispatch for the entries whose first parameter is a const device: info, stat and dqcl.
// The constness is part of the entry's type, so call cannot serve them without casting it away.
template <typename Entry, typename... Args>
Status call_const(const PrinterDevice* device, Entry DeviceDriver::* entry, Args... args) {
  if (!device) return st::bad_item;
  Entry e = device->driver.*entry;
  if (!e) return gdev::unsupported;
  return e(device, args...);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// move the edge to the other side.
int16_t to_short(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Colour records: a true-colour device has nothing to load; the status byte
// says the colour is there.
Status mark_loaded(PrinterDevice* device, uint8_t* records, int32_t count) {
  // Null records are accepted only together with a count of zero.
  if (!device || count < 0 || (count > 0 && !records)) return st::bad_item;
  // The status byte is the last of each 16-byte record, so this writes offsets 15, 31, 47 and so
  // on and leaves the colour values as they were.
  for (int32_t k = 0; k < count; ++k) records[k * kDeviceColourRecord + kDeviceColourRecord - 1] = 1;
  return 0;
}

// Answers a list query with success and zero entries, so a caller that loops over the count simply
// does nothing.
Status no_list(PrinterDevice* device, int32_t* count) {
  if (!device || !count) return st::bad_item;
  *count = 0;
  return 0;
}

// The box of a text at the baseline origin: four corners, clockwise from the
// top-left.
Status text_polygon(PrinterDevice* device, const DeviceFont* font, const char* text, int32_t length,
                    int32_t polygon[8]) {
  // Only the polygon is checked here; device, font and text are left to font_dtxs, whose failure
  // is returned before the polygon is written.
  if (!polygon) return st::bad_item;
  int32_t ascent = 0, descent = 0, width = 0;
  Status s = font_dtxs(device, font, text, length, &ascent, &descent, &width);
  if (failed(s)) return s;
  // y grows downward, so the ascent is negated to lie above the baseline. Ascent 10, descent 3 and
  // width 50 give (0,-10), (50,-10), (50,3), (0,3).
  const int32_t p[8] = {0, -ascent, width, -ascent, width, descent, 0, descent};
  std::memcpy(polygon, p, sizeof p);
  return 0;
}
}  // namespace

DeviceDriver host_common_driver() {
  // The braces set every entry to null. Those not assigned below stay null, and call answers
  // gdev::unsupported for them until a back end fills them in.
  DeviceDriver d{};
  // Accepted with nothing to do: the entry only checks that there is a device. The same holds for
  // dfrg and dfft below.
  d.geom = [](PrinterDevice* v) { return v ? 0 : st::bad_item; };
  d.info = printer_info;
  d.stat = printer_stat;
  d.qfat = font_qfat;
  d.bime = [](PrinterDevice* v, DeviceImage*) { return v ? 0 : st::bad_item; };
  d.uime = [](DeviceImage*) { return Status{0}; };
  d.dqch = font_dqch;
  d.dgtf = font_dgtf;
  d.dgft = no_list;
  d.dlrg = no_list;
  d.dfrg = [](PrinterDevice* v) { return v ? 0 : st::bad_item; };
  d.dmcl = mark_loaded;
  d.dqcl = printer_dqcl;
  d.dlcl = mark_loaded;
  d.dfrf = font_dfrf;
  d.dfft = [](PrinterDevice* v) { return v ? 0 : st::bad_item; };
  // Since loading a colour allocates nothing, releasing it has nothing to undo. The records are
  // not looked at and may be null; only a negative count or a missing device is refused.
  d.drcl = [](PrinterDevice* v, uint8_t*, int32_t count) { return v && count >= 0 ? 0 : st::bad_item; };
  d.dqft = font_dqft;
  d.dtxs = font_dtxs;
  d.qtbp = text_polygon;
  return d;
}

// The wrappers from here on leave argument checks to the entries, apart from the device itself. A
// new service needs a slot in DeviceDriver and a wrapper of this form.
Status yuggeom(PrinterDevice* device) { return call(device, &DeviceDriver::geom); }
Status yugorgn(PrinterDevice* device, int32_t x, int32_t y) { return call(device, &DeviceDriver::orgn, x, y); }
Status yugeras(PrinterDevice* device) { return call(device, &DeviceDriver::eras); }
Status yugflsh(PrinterDevice* device) { return call(device, &DeviceDriver::flsh); }
Status yugfesl(PrinterDevice* device) { return call(device, &DeviceDriver::fesl); }
Status yuginfo(const PrinterDevice* device, double* ppmm_x, double* ppmm_y, double* width, double* height) {
  return call_const(device, &DeviceDriver::info, ppmm_x, ppmm_y, width, height);
}
Status yugstat(const PrinterDevice* device, int32_t* colour_mode) {
  return call_const(device, &DeviceDriver::stat, colour_mode);
}
Status yugback(PrinterDevice* device, int32_t colour) { return call(device, &DeviceDriver::back, colour); }
Status yugsclr(PrinterDevice* device, int32_t colour) { return call(device, &DeviceDriver::sclr, colour); }
Status yugmode(PrinterDevice* device, int32_t mode) { return call(device, &DeviceDriver::mode, mode); }
Status yugstyl(PrinterDevice* device, const int32_t style[4]) { return call(device, &DeviceDriver::styl, style); }
Status yugclip(PrinterDevice* device, const int16_t* rectangles, int32_t count) {
  return call(device, &DeviceDriver::clip, rectangles, count);
}
Status yugfont(PrinterDevice* device, const DeviceFont* font) { return call(device, &DeviceDriver::font, font); }
Status yugqfat(PrinterDevice* device, const DeviceFont* font, int32_t code, int32_t* value) {
  return call(device, &DeviceDriver::qfat, font, code, value);
}
Status yugdot(PrinterDevice* device, int32_t x, int32_t y) { return call(device, &DeviceDriver::dot, x, y); }
Status yugmove(PrinterDevice* device, int32_t x, int32_t y) { return call(device, &DeviceDriver::move, x, y); }
Status yugdraw(PrinterDevice* device, int32_t x, int32_t y) { return call(device, &DeviceDriver::draw, x, y); }
Status yugline(PrinterDevice* device, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return call(device, &DeviceDriver::line, x1, y1, x2, y2);
}
// Takes a width and a height, not a second corner; a driver that wants corners has to add them
// itself, as the capture driver does.
Status yugrect(PrinterDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fill) {
  return call(device, &DeviceDriver::rect, x, y, width, height, fill);
}
Status yugarc(PrinterDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int32_t from, int32_t to,
              int32_t ray) {
  return call(device, &DeviceDriver::arc, x, y, width, height, from, to, ray);
}
Status yugpie(PrinterDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int32_t from, int32_t to) {
  return call(device, &DeviceDriver::pie, x, y, width, height, from, to);
}
// The length goes through unchanged because its sign carries meaning: a negative one marks
// pass-through text.
Status yugtext(PrinterDevice* device, int32_t x, int32_t y, const char* text, int32_t length) {
  return call(device, &DeviceDriver::text, x, y, text, length);
}
Status yugpblt(PrinterDevice* device) { return call(device, &DeviceDriver::pblt); }
Status yugbime(PrinterDevice* device, DeviceImage* image) {
  if (!image) return st::bad_item;
  // Set before the driver's entry runs, so that entry already sees the image as bound.
  image->bound = device;
  return call(device, &DeviceDriver::bime, image);
}
Status yugwime(DeviceImage* image, int32_t a, int32_t b, PrinterDevice* device, int32_t c, int32_t d, int32_t e,
               int32_t f, int32_t g) {
  // This entry takes the image first and the device fourth, while call puts the device first. The
  // two checks of call are therefore repeated here by hand, with the same answers.
  if (!device || !image) return st::bad_item;
  if (!device->driver.wime) return gdev::unsupported;
  return device->driver.wime(image, a, b, device, c, d, e, f, g);
}
// Unbinding takes the image alone; the image knows the device it is bound to.
Status yuguime(DeviceImage* image) {
  if (!image) return st::bad_item;
  PrinterDevice* device = image->bound;
  // Cleared before the driver is told, so the device is held in a local for the call. Unbinding an
  // image a second time finds no device and answers 0 without reaching a driver.
  image->bound = nullptr;
  return device && device->driver.uime ? device->driver.uime(image) : 0;
}
Status yugdagg(PrinterDevice* device, const void* aggregate) { return call(device, &DeviceDriver::dagg, aggregate); }
Status yugdqch(PrinterDevice* device, const DeviceFont* font, int32_t character, int32_t* width, int32_t* height) {
  return call(device, &DeviceDriver::dqch, font, character, width, height);
}
Status yugdgtf(PrinterDevice* device, const FontDescription* request, DeviceFont** out) {
  return call(device, &DeviceDriver::dgtf, request, out);
}
Status yugdqcl(const PrinterDevice* device, int32_t number, uint16_t rgb[3]) {
  return call_const(device, &DeviceDriver::dqcl, number, rgb);
}
Status yugdlcl(PrinterDevice* device, uint8_t* records, int32_t count) {
  return call(device, &DeviceDriver::dlcl, records, count);
}
Status yugdrcl(PrinterDevice* device, uint8_t* records, int32_t count) {
  return call(device, &DeviceDriver::drcl, records, count);
}
void yugdfrf(PrinterDevice* device, DeviceFont* font) {
  // A font can be released without a device, or when the driver has no entry for it: the shared
  // font_dfrf then does the work. Being void, this service cannot report unsupported as the others
  // do.
  if (device && device->driver.dfrf) device->driver.dfrf(device, font);
  else font_dfrf(device, font);
}
Status yugdqft(PrinterDevice* device, const DeviceFont* font, FontDescription* out) {
  return call(device, &DeviceDriver::dqft, font, out);
}
Status yugdtxs(PrinterDevice* device, const DeviceFont* font, const char* text, int32_t length, int32_t* ascent,
               int32_t* descent, int32_t* width) {
  return call(device, &DeviceDriver::dtxs, font, text, length, ascent, descent, width);
}
Status yugqtbp(PrinterDevice* device, const DeviceFont* font, const char* text, int32_t length, int32_t polygon[8]) {
  return call(device, &DeviceDriver::qtbp, font, text, length, polygon);
}

Status host_clip_to(PrinterDevice* device, const int32_t* r) {
  // A null rectangle becomes a clip of zero rectangles, which the capture driver records with none
  // set.
  if (!r) return yugclip(device, nullptr, 0);
  // Clip entries take 16-bit coordinates, so the 32-bit ones are clamped. An edge beyond the range
  // stays at the limit on its own side.
  const int16_t rect[4] = {to_short(r[0]), to_short(r[1]), to_short(r[2]), to_short(r[3])};
  return yugclip(device, rect, 1);
}
