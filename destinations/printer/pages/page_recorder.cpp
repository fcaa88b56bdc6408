// The page-count recorder (page_recorder.h): the recording entries.
#include "destinations/printer/pages/page_recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "destinations/printer/pages/page_records.h"
#include "host/core/narrowing.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/font_device.h"
#include "host/stores/libraries.h"
#include "host/graphics/pdfmark.h"
#include "host/graphics/printer_device.h"

namespace {
// Takes the place of the device's drawing entries and stores each call as an operation byte
// followed by its values. start() opens the work file, keeps a copy of the device's driver record
// and only then installs the r_ entries, with the recorder as owner; of() finds it again through
// the record's kind and owner. Plain calls go through put(), which logs, marks the page as drawn
// on and records, while clips, texts and marks add a piece of bytes. Fonts and images are recorded
// as positions in lists that only grow. abandon() gives the driver back and then releases what was
// held.
PageRecorder* rec(const PrinterDevice* device) { return PageRecorder::of(device); }

// Each value becomes an int32_t, so a rectangle takes 1 + 5 * 4 = 21 bytes. The number of values
// must agree with pgof_fields; that is why erase and flush pass a 0.
template <typename... V>
Status put(PrinterDevice* device, uint8_t op, V... values) {
  const int32_t fields[] = {static_cast<int32_t>(values)...};
  PageRecorder* r = rec(device);
  if (!r) return st::bad_item;
  r->log().call(op, fields);
  // These three do not make a page: after three flushes an origin change leaves pages() at 3,
  // while a rectangle makes it 4.
  if (op != pgop::flsh && op != pgop::orgn && op != pgop::eras) r->page_touched();
  return r->record(op, fields, sizeof fields);
}

Status r_orgn(PrinterDevice* d, int32_t x, int32_t y) { return put(d, pgop::orgn, x, y); }
Status r_eras(PrinterDevice* d) { return put(d, pgop::eras, 0); }
Status r_flsh(PrinterDevice* d) {
  const Status s = put(d, pgop::flsh, 0);
  // The page is counted only once its flush is in the work file.
  if (!failed(s)) rec(d)->page_ended();
  return s;
}
Status r_back(PrinterDevice* d, int32_t colour) { return put(d, pgop::back, colour); }
Status r_sclr(PrinterDevice* d, int32_t colour) { return put(d, pgop::sclr, colour); }
Status r_mode(PrinterDevice* d, int32_t mode) { return put(d, pgop::mode, mode); }
Status r_styl(PrinterDevice* d, const int32_t s[4]) {
  if (!s) return st::bad_item;
  return put(d, pgop::styl, s[0], s[1], s[2], s[3]);
}
Status r_clip(PrinterDevice* d, const int16_t* rects, int32_t count) {
  if (count < 0 || (count > 0 && !rects)) return st::bad_item;
  PageRecorder* r = rec(d);
  if (count > 0) r->log().line("clip %d rectangles; first=%d,%d - %d,%d", count, rects[0], rects[1], rects[2], rects[3]);
  else r->log().line("clip 0 rectangles");
  // Four 16-bit coordinates per rectangle: 3 rectangles give 24 bytes, with the count itself as
  // the record's only field.
  const std::string bytes(reinterpret_cast<const char*>(rects), static_cast<size_t>(count) * 4 * sizeof(int16_t));
  return r->record(pgop::clip, &count, sizeof count, &bytes);
}
Status r_font(PrinterDevice* d, const DeviceFont* f) { return put(d, pgop::font, rec(d)->font_number(f)); }
Status r_dot(PrinterDevice* d, int32_t x, int32_t y) { return put(d, pgop::dot, x, y); }
Status r_move(PrinterDevice* d, int32_t x, int32_t y) { return put(d, pgop::move, x, y); }
Status r_draw(PrinterDevice* d, int32_t x, int32_t y) { return put(d, pgop::draw, x, y); }
Status r_line(PrinterDevice* d, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return put(d, pgop::line, x1, y1, x2, y2);
}
Status r_rect(PrinterDevice* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill) {
  return put(d, pgop::rect, x, y, w, h, fill);
}
Status r_arc(PrinterDevice* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to, int32_t ray) {
  return put(d, pgop::arc, x, y, w, h, from, to, ray);
}
Status r_pie(PrinterDevice* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to) {
  return put(d, pgop::pie, x, y, w, h, from, to);
}
Status r_text(PrinterDevice* d, int32_t x, int32_t y, const char* text, int32_t length) {
  PageRecorder* r = rec(d);
  // Marks arrive through the text entry: at this position with length -1 the pointer is a
  // PdfmarkSpec and not characters, so this must be tested before the text is read.
  if (x == kMarkPosition && y == kMarkPosition && length == -1) {
    if (!text) return st::bad_item;
    const auto& mark = *reinterpret_cast<const PdfmarkSpec*>(text);
    r->log().line("Write mark of kind %d", mark.kind);
    return r->record_mark(mark);
  }
  if (length != 0 && !text) return st::bad_item;
  r->log().text(x, y, std::string_view(text ? text : "", static_cast<size_t>(length < 0 ? -length : length)));
  // A text with a negated length is recorded but does not make the page count as drawn on.
  if (length > 0) r->page_touched();
  return r->record_text(x, y, text, length);
}
// Pixels cannot be kept for later: nothing is recorded.
Status r_pblt(PrinterDevice* d) {
  if (PageRecorder* r = rec(d)) r->log().line("pblt - NOT SUPPORTED");
  return gdev::unsupported;
}
Status r_dagg(PrinterDevice* d, const void*) {
  if (PageRecorder* r = rec(d)) r->log().line("Trying to draw aggregate");
  return gdev::unsupported;
}
Status r_bime(PrinterDevice* d, DeviceImage*) {
  if (PageRecorder* r = rec(d)) r->log().line("Bind image");
  return 0;
}
Status r_uime(DeviceImage*) { return 0; }
Status r_wime(DeviceImage* image, int32_t a, int32_t b, PrinterDevice* d, int32_t c, int32_t dd, int32_t e, int32_t f,
              int32_t g) {
  if (!image) return st::bad_item;
  return put(d, pgop::wime, rec(d)->image_number(*image), a, b, c, dd, e, f, g);
}
// The font must outlive the recording. Recorded calls name it by its number, and font_number
// compares addresses, so a new font at a freed address would take the old one's number.
void r_dfrf(PrinterDevice* d, DeviceFont* font) {
  PageRecorder* r = rec(d);
  if (r) r->log().line("Freeing font");
  if (r && font) r->defer_free(font);
}
// The group marks measure nothing; the placeholder as the room laid out for the count.
Status r_dtxs(PrinterDevice* d, const DeviceFont* font, const char* text, int32_t length, int32_t* ascent,
              int32_t* descent, int32_t* width) {
  PageRecorder* r = rec(d);
  if (!r || !r->own().dtxs) return gdev::unsupported;
  const int shown = text && length > 0 ? std::min(length, 500) : 0;
  r->log().line("Get text size of '%.*s'", shown, text ? text : "");
  // The text is rewritten before the device's own function measures it, so the layout never
  // depends on the count, which is not known yet.
  const std::string measured = pgof_measured_text(std::string_view(text ? text : "", text && length > 0 ? length : 0));
  return r->own().dtxs(d, font, measured.data(), size32(measured.size()), ascent, descent, width);
}
}  // namespace

PageRecorder::~PageRecorder() { abandon(); }

PageRecorder* PageRecorder::of(const PrinterDevice* device) {
  // The owner is a PageRecorder only under this kind, so the kind is checked before the cast.
  if (!device || device->driver.kind != gdev::recording_kind) return nullptr;
  return static_cast<PageRecorder*>(device->driver.owner);
}

std::unique_ptr<PageRecorder> PageRecorder::start(PrinterDevice* device, Status* status,
                                                  const std::string* log_directory) {
  *status = st::bad_item;
  // Recording a device twice would keep the first recorder's entries as if they were the device's
  // own.
  if (!device || of(device)) return nullptr;
  std::unique_ptr<PageRecorder> r(new PageRecorder(device));
  *status = r->work_.open();
  if (!failed(*status) && log_directory) *status = r->log_.open(*log_directory);
  // The driver is still untouched here. The destructor's abandon() does not find this recorder on
  // the device and so does not copy the empty own_ over the driver.
  if (failed(*status)) return nullptr;
  r->own_ = device->driver;
  DeviceDriver& d = device->driver;
  d.orgn = r_orgn, d.eras = r_eras, d.flsh = r_flsh, d.back = r_back, d.sclr = r_sclr, d.mode = r_mode;
  d.styl = r_styl, d.clip = r_clip, d.font = r_font, d.dot = r_dot, d.move = r_move, d.draw = r_draw;
  d.line = r_line, d.rect = r_rect, d.arc = r_arc, d.pie = r_pie, d.text = r_text, d.pblt = r_pblt;
  d.dagg = r_dagg, d.bime = r_bime, d.wime = r_wime, d.uime = r_uime, d.dfrf = r_dfrf, d.dtxs = r_dtxs;
  // Owner and kind go together: of() needs both to lead the entries back to this recorder.
  d.owner = r.get();
  d.kind = gdev::recording_kind;
  return r;
}

void PageRecorder::abandon() {
  // The record is given back only while this recorder is the one installed. The lists are emptied
  // below, so the destructor can call this again after an earlier call.
  if (device_ && of(device_) == this) device_->driver = own_;
  for (DeviceFont* f : freed_)
    if (own_.dfrf) own_.dfrf(device_, f);
  freed_.clear();
  work_.close();
  log_.close();
  for (const std::string& copy : copies_) std::remove(copy.c_str());
  copies_.clear();
}

Status PageRecorder::record(uint8_t op, const void* fields, size_t length, const std::string* bytes) {
  Status s = work_.write(&op, 1);
  if (!failed(s)) s = work_.write(fields, length);
  if (!failed(s) && bytes) s = work_.write_piece(*bytes);
  return s;
}

Status PageRecorder::record_text(int32_t x, int32_t y, const char* text, int32_t length) {
  // The sign becomes a field and the bytes carry the size: length -12 is stored as -1 with 12
  // bytes.
  const int32_t fields[] = {x, y, length < 0 ? -1 : 1};
  const std::string bytes(text ? text : "", text ? static_cast<size_t>(length < 0 ? -length : length) : 0);
  return record(pgop::text, fields, sizeof fields, &bytes);
}

Status PageRecorder::record_mark(const PdfmarkSpec& mark) {
  std::string bytes;
  // The mark is turned into bytes first, so one that is refused leaves no half record in the work
  // file.
  if (Status s = pgof_write_mark(mark, &bytes); failed(s)) return s;
  const int32_t none = 0;
  return record(pgop::mark, &none, sizeof none, &bytes);
}

// A font's number is its position in the list; nothing is taken out or moved, so numbers already
// recorded stay valid.
int32_t PageRecorder::font_number(const DeviceFont* font) {
  for (size_t k = 0; k < fonts_.size(); ++k)
    if (fonts_[k] == font) return static_cast<int32_t>(k);
  fonts_.push_back(font);
  return size32(fonts_.size() - 1);
}

int32_t PageRecorder::image_number(const DeviceImage& image) {
  for (size_t k = 0; k < images_.size(); ++k) {
    const DeviceImage& i = images_[k];
    // Compares with the source path, because the stored image may already name the copy. The same
    // file at another width gets a number of its own.
    if (sources_[k] == image.file && i.tone == image.tone && i.width == image.width && i.height == image.height)
      return static_cast<int32_t>(k);
  }
  images_.push_back(image);
  // The stored image must not keep the caller's binding, which may be gone by the replay.
  images_.back().bound = nullptr;
  // Pushed together with the image so that both lists share one numbering.
  sources_.push_back(image.file);
  // A file that cannot be copied is drawn from where it is.
  if (std::string copy = pgof_keep_image(image.file, host_library_path("WORK")); !copy.empty()) {
    images_.back().file = copy;
    copies_.push_back(std::move(copy));
  }
  return size32(images_.size() - 1);
}
