// PRINTER.COLOR: new, delete and the device colour (627).
#include "destinations/printer/document/colour.h"

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/classes.h"
#include "destinations/printer/document/document.h"
#include "host/graphics/printer_device.h"

namespace {
// Turns a requested colour into a device record held inside the colour object. The record is
// computed at creation and, when there is a drawing device and the mode is not mono, passed to
// yugdlcl; delete then passes it to yugdrcl. The keep flag marks the records that delete must
// leave alone.
constexpr size_t kAskedRed = 8;    // a colour request: red, green, blue bytes
constexpr size_t kAskedKind = 11;  // and its kind letter
constexpr uint8_t kNoColour = 'c';
constexpr uint8_t kTrueColour = 2;

// Stays -1 until psoclr has set the class up, so pso_colour must not be used before that.
int32_t g_offset = -1;  // where the printer level begins in a colour object

PageGlobals* globals_of(int32_t count, AttributeItem* items) {
  const AttributeItem* it = gen_find_item(count, items, attr::page_globals);
  return it ? static_cast<PageGlobals*>(it->v.ptr) : nullptr;
}

Status colour_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const AttributeItem* asked_item = gen_find_item(count, items, attr::colour_spec);
  PageGlobals* g = globals_of(count, items);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  // The parent's new returns the object in items[0], so the request needs at least one item.
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  PsoColourData* d = pso_colour(obj);
  d->globals = g;
  const auto* asked = asked_item ? static_cast<const uint8_t*>(asked_item->v.ptr) : nullptr;
  // Without a usable request there is no record: delete skips the device call and reading the
  // attribute reports it as not set.
  if (!asked || asked[kAskedKind] == kNoColour) {
    d->no_colour = d->keep = 1;
    return s;
  }
  const int32_t mode = g ? g->colour_mode : 0;
  const PsoColourValue v = pso_colour_value(asked[kAskedRed], asked[kAskedRed + 1], asked[kAskedRed + 2], mode);
  d->record = v.record;
  d->gray_pattern = v.gray_pattern;
  d->near_white = v.near_white ? 1 : 0;
  // The record is filled and can be read, but the device never got it, so keep is set.
  if (mode == psocolour::mono || !g || !g->drawing_device) {
    d->keep = 1;
    return s;
  }
  return yugdlcl(static_cast<PrinterDevice*>(g->drawing_device), reinterpret_cast<uint8_t*>(&d->record), 1);
}

Status colour_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    PsoColourData* d = pso_colour(self);
    if (!d->keep && d->globals && d->globals->drawing_device)
      yugdrcl(static_cast<PrinterDevice*>(d->globals->drawing_device), reinterpret_cast<uint8_t*>(&d->record), 1);
  }
  call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return 0;
}

// 627, read only: the device record; a number when asked as one.
Status colour_get(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  PsoColourData* d = pso_colour(self);
  AttributeItem& it = items[0];
  if (d->no_colour) {
    it = item_ptr(it.id, nullptr);
    return st::attr_not_set;
  }
  if (it.type == ty::i32) it = item_i32(it.id, d->record.number);
  else it = item_ptr(it.id, &d->record);
  it.status = 0;
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, colour_new, Bind::class_method},
    {sel::delete_, colour_delete, Bind::instance},
    {attr::device_record, colour_get, Bind::accessor},
};
const AttributeDeclaration kAttributes[] = {
    {attr::device_record, -1, attraccess::read_write, ty::pointer, 0, 0, 0},
};
}  // namespace

PsoColourData* pso_colour(Object* colour) {
  return reinterpret_cast<PsoColourData*>(reinterpret_cast<char*>(colour) + sizeof(Object) + g_offset);
}

PsoColourValue pso_colour_value(uint8_t red, uint8_t green, uint8_t blue, int32_t colour_mode) {
  PsoColourValue v{};
  PsoDeviceColour& r = v.record;
  // Multiplying by 257 spreads a byte over the full 16 bits: 255 becomes 65535, and 128 becomes
  // 32896, whose high byte is 128 again.
  r.red = static_cast<uint16_t>(red * 257);
  r.green = static_cast<uint16_t>(green * 257);
  r.blue = static_cast<uint16_t>(blue * 257);
  r.flag = kTrueColour;
  // Taken from the colour as requested, with each term rounded down by itself: 128, 128, 128 gives
  // 15 + 29 + 5 = 49, so the pattern is 50. White gives 100 and is near white.
  const int32_t lightness = 30 * red / 255 + 59 * green / 255 + 11 * blue / 255;
  if (colour_mode == psocolour::gray) {
    const auto gray = static_cast<uint16_t>((30 * int64_t{r.red} + 59 * int64_t{r.green} + 11 * int64_t{r.blue}) / 100);
    r.red = r.green = r.blue = gray;
  }
  // Packed after the gray step, so it matches the record: pure red gives 0xFF0000, but 0x4C4C4C in
  // gray mode.
  r.number = (r.red >> 8) << 16 | (r.green >> 8) << 8 | (r.blue >> 8);
  v.gray_pattern = lightness <= 11 ? 1 : lightness <= 36 ? 75 : lightness <= 61 ? 50 : lightness <= 86 ? 25 : 0;
  v.near_white = lightness > 98;
  return v;
}

Status psoclr(ClassRequest* request) {
  return printer_level_class(request, "COLOR", "COLOR", sizeof(PsoColourData), kMethods, kAttributes, &g_offset);
}
