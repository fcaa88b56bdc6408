// The font, colour and justification of an environment record while a line is
// measured or drawn, the device colour, single-character metrics and the
// derived variants of a font.
#include <cstddef>
#include <cstring>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "host/graphics/draw_device.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/graphics/printer_device.h"
#include "yol/include/style_element.h"

namespace {
// Finds the font, colour and justification that an environment record asks for and applies them
// through the devices. update_style picks up the record that get_piece left in g->last_record, and
// set_style_ then overwrites only the values that record supplies, so the rest carry over from the
// text before. Font queries and character metrics go to the measuring device, colour changes to
// the drawing device. The device colour and the derived font variants are cached, in the page
// globals and in the font.
PrinterDevice* measuring(PageGlobals* g) { return static_cast<PrinterDevice*>(g->measuring_device); }
PrinterDevice* drawing(PageGlobals* g) { return static_cast<PrinterDevice*>(g->drawing_device); }
}  // namespace

// The slot holds either the font itself or an object that is asked for it. Null means the record
// sets no font, and set_style_ then keeps the one in use.
FontData* record_font(AttributeItem* record) {
  if (!record) return nullptr;
  const AttributeItem& slot = record[envslot::font];
  if (slot.type == ty::pointer) return static_cast<FontData*>(slot.v.ptr);
  if (slot.type != ty::object || !slot.v.obj) return nullptr;
  AttributeItem font = item_ptr(attr::font, nullptr);
  if (failed(send(slot.v.obj, sel::get_attrs, font))) return nullptr;
  return static_cast<FontData*>(font.v.ptr);
}

// Where a colour record keeps its bytes.
constexpr size_t kColourRedByte = offsetof(StyleColour, red);
constexpr size_t kColourMarkerByte = offsetof(StyleColour, kind);
// record_slot_colour reads these bytes by offset, so a change in the layout of StyleColour has to
// stop the build here.
static_assert(kColourRedByte == 8 && offsetof(StyleColour, blue) == 10 && kColourMarkerByte == 11);

int32_t record_colour(AttributeItem* record) { return record_slot_colour(record, envslot::color); }

// Accepts a slot holding an object to ask, a colour record or a plain number. The result -1 means
// no colour of its own, which set_style_ takes as keeping the current one.
int32_t record_slot_colour(AttributeItem* record, int32_t slot_number) {
  if (!record || slot_number < 0 || slot_number >= kEnvSlots) return -1;
  const AttributeItem& slot = record[slot_number];
  if (slot.type == ty::object && slot.v.obj) {
    AttributeItem colour = item_i32(attr::color, -1);
    if (failed(send(slot.v.obj, sel::get_attrs, colour))) return -1;
    return item_int(colour);
  }
  if ((slot.type == ty::pointer || slot.type == ty::v64) && slot.v.ptr) {
    // A colour record: RGB in bytes 8 to 10, the marker in byte 11 (read as
    // bytes: page globals keep their records in plain byte arrays).
    const auto* spec = static_cast<const unsigned char*>(slot.v.ptr);
    if (spec[kColourMarkerByte] == kColourUnknown) return -1;  // a name no device draws: the colour stays
    // Red ends up in the highest of the three bytes: FF, 80, 00 gives 0xFF8000.
    return (spec[kColourRedByte] << 16) | (spec[kColourRedByte + 1] << 8) | spec[kColourRedByte + 2];
  }
  if (slot.type == ty::i32) return slot.v.i32;
  return -1;
}

// Each output may be null when it is not wanted. The others are read as well as written, so the
// caller must set them to the current style first.
void set_style_(PageGlobals* g, AttributeItem* record, FontData** font, int32_t* colour, char* justification) {
  if (font) {
    if (FontData* own = record_font(record)) *font = own;
    else if (!*font) *font = static_cast<FontData*>(g->default_font);
  }
  if (colour) {
    const int32_t c = record_colour(record);
    if (c >= 0) *colour = c;
  }
  if (justification && record) {
    const char letter = gen_slot_letter(record[envslot::horizontal]);
    if (letter) *justification = letter;
  }
}

void update_style(PageGlobals* g, AttributeItem** record, FontData** font, int32_t* colour, char* justification,
                  int32_t flags) {
  if (g->last_record) {
    *record = g->last_record;
    // With bit 1 the pending record is consumed; without it a later call finds the same record
    // again.
    if (flags & 1) g->last_record = nullptr;
  }
  set_style_(g, *record, font, colour, justification);
}

Status set_color(PageGlobals* g, int32_t colour) {
  // Skips the device call when the colour is already set. Code that changes the device's colour by
  // another way must clear device_colour_set, or this test would trust an outdated value.
  if (g->device_colour_set && g->device_colour == colour) return 0;
  Status s = yugsclr(drawing(g), colour);
  if (failed(s)) return s;
  // Stored only after the device accepted the colour, so a failed call is tried again next time.
  g->device_colour = colour;
  g->device_colour_set = 1;
  return 0;
}

// Gives the scaled width of a character, or its height when mode is not zero. A null font or a
// failed query gives 0, which only the status tells from a true zero.
int32_t char_size(PageGlobals* g, FontData* font, int32_t character, Status* status, int32_t mode) {
  int32_t width = 0, height = 0;
  const Status s = font ? yugdqch(measuring(g), font->handle, character, &width, &height) : st::bad_item;
  if (status) *status = s;
  if (failed(s)) return 0;
  return to_units((mode ? height * g->scale_y : width * g->scale_x));
}

// When several bits are set, symbol wins over third and third over second. With none of them the
// base handle is returned, and a null font gives null.
DeviceFont* get_spcl_font(PageGlobals* g, FontData* font, int32_t flags) {
  int32_t k = -1;
  if (flags & piece::symbol) k = 0;
  else if (flags & piece::third) k = 2;
  else if (flags & piece::second) k = 1;
  if (!font || k < 0) return font ? font->handle : nullptr;
  if (k == 2 && !font->variants[2] && (flags & piece::second)) k = 1;  // third absent: the second with both bits
  if (font->variants[k]) return font->variants[k];
  FontDescription d{};
  DeviceFont* derived = nullptr;
  if (!failed(yugdqft(measuring(g), font->handle, &d))) {
    d.words[fontword::after_charset] = d.words[fontword::after_charset + 1] = 0;
    if (k == 0) d.words[fontword::charset] = kSymbolCharset;
    else d.words[fontword::style_word] = k == 2 ? kBoldVariant : kItalicVariant;
    std::memset(d.face, 0, sizeof d.face);
    if (failed(yugdgtf(measuring(g), &d, &derived))) derived = nullptr;
  }
  // On failure the base handle is stored as the variant, so the derivation is not tried again for
  // each piece; engine_release relies on that equality to avoid releasing the handle twice.
  font->variants[k] = derived ? derived : font->handle;
  return font->variants[k];
}
