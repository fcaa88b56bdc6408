// make_default_colours (default_colours.h).
#include "destinations/generic/engine/default_colours.h"

#include "destinations/generic/gendoc/page_globals.h"
#include "host/ids.h"
#include "host/methods.h"
#include "host/printer_device.h"

namespace {
constexpr int32_t kBlue = 0x0000FF;
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;
}  // namespace

// Each call refills the three colour specs and asks the manager for their objects again; only the
// device's pair is remembered between calls.
void make_default_colours(Object* manager, PageGlobals* g) {
  if (!manager || !g) return;
  // The pair is read once per page globals. Without a device, black and white are kept as the
  // pair, and a device set later does not change them.
  if (!g->default_colours_read) {
    const auto* device = static_cast<const PrinterDevice*>(g->drawing_device);
    g->default_colours[0] = device ? device->d.colours[0] : kBlack;
    g->default_colours[1] = device ? device->d.colours[1] : kWhite;
    g->default_colours_read = 1;
  }
  const int32_t rgb[3] = {g->default_colours[0], g->default_colours[1], kBlue};
  for (int32_t k = 0; k < 3; ++k) {
    unsigned char* spec = g->colour_specs[k];
    // Red, green and blue go to bytes 8 to 10, the casts keeping the low eight bits: 0x0000FF
    // gives 0, 0, 255.
    spec[8] = static_cast<unsigned char>(rgb[k] >> 16);
    spec[9] = static_cast<unsigned char>(rgb[k] >> 8);
    spec[10] = static_cast<unsigned char>(rgb[k]);
    AttributeItem one = item_ptr(attr::colour_spec, spec);
    AttributeItem out = item_obj_out(0);
    send(manager, sel::get_color, item_list(0, &one, 1), item_i32(0, 0), out);
    // An answer that is not an object leaves null in the slot, so users of it must allow for that.
    g->colour_objects[k] = out.type == ty::object ? out.v.obj : nullptr;
  }
}
