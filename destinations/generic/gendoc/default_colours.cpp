// make_default_colours (default_colours.h).
#include "destinations/generic/gendoc/default_colours.h"

#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/graphics/font_device.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/graphics/printer_device.h"

namespace {
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;

// The 16-bit components of a device colour number; a query the device fails
// gives white for the first default and black for the second. Without a
// device the number is taken as 0xRRGGBB.
void device_rgb(const PrinterDevice* device, int32_t number, int32_t position, uint16_t rgb[3]) {
  if (device) {
    if (!failed(yugdqcl(device, number, rgb))) return;
    const uint16_t fallback = position == 0 ? 0xFFFF : 0;
    rgb[0] = rgb[1] = rgb[2] = fallback;
    return;
  }
  for (int32_t c = 0; c < 3; ++c) rgb[c] = static_cast<uint16_t>(((number >> (16 - 8 * c)) & 0xFF) * 257);
}
}  // namespace

void make_default_colours(Object* manager, PageGlobals* g) {
  if (!manager || !g) return;
  const auto* device = static_cast<const PrinterDevice*>(g->drawing_device);
  if (!g->default_colours_read) {
    FontDescription standard;
    if (!device || failed(yugstat(device, &standard, g->default_colours))) {
      g->default_colours[0] = kBlack;
      g->default_colours[1] = kWhite;
    }
    g->default_colours_read = 1;
  }
  for (int32_t k = 0; k < 3; ++k) {
    uint16_t rgb[3] = {0, 0, 0xFFFF};  // the third colour is blue
    if (k < 2) device_rgb(device, g->default_colours[k], k, rgb);
    unsigned char* spec = g->colour_specs[k];
    for (int32_t c = 0; c < 3; ++c) spec[8 + c] = static_cast<unsigned char>(rgb[c] >> 8);
    AttributeItem one = item_ptr(attr::colour_spec, spec);
    AttributeItem out = item_obj_out(0);
    send(manager, sel::get_color, item_list(0, &one, 1), item_i32(0, 0), out);
    g->colour_objects[k] = out.type == ty::object ? out.v.obj : nullptr;
  }
}
