// The graphics target-device name a printer document writes into the task's
// graphics control block, so that graphs drawn for it are made for a printer
// of its colour mode. A device the user named as one of the printer devices
// keeps the target the user gave.
#include <cctype>
#include <cstring>

#include "destinations/printer/document/document.h"
#include "host/graphics/graphics_control.h"

namespace {
constexpr size_t kName = 8;
constexpr std::string_view kPrinterDevice = "QUVPRT";

bool blank(const char* name) { return name[0] == ' ' || name[0] == '\0'; }

bool printer_device(const char* name) {
  for (size_t i = 0; i < kPrinterDevice.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != kPrinterDevice[i]) return false;
  return true;
}
}  // namespace

std::string_view pso_target_name(int32_t colour_mode) {
  switch (colour_mode) {
    case psocolour::mono: return "quvPrtM ";
    case psocolour::gray: return "quvPrtG ";
    default: return "quvPrtC ";
  }
}

void pso_claim_target(PsoDocData* d) {
  GraphicsControlBlock* b = gzcomget();
  if (!b) return;
  const std::string_view name = pso_target_name(d->colour_mode);
  b->options |= gcb::layout_table;
  if (d->page_of_active || d->layout_active) return;
  if (d->target_owned) {
    std::memcpy(b->target_device, name.data(), kName);
  } else if (blank(b->target_device) && (blank(b->device) || !printer_device(b->device))) {
    std::memcpy(b->target_device, name.data(), kName);
    d->target_owned = 1;
  }
}

void pso_release_target(PsoDocData* d) {
  GraphicsControlBlock* b = gzcomget();
  if (!b) return;
  const std::string_view name = pso_target_name(d->colour_mode);
  b->options &= static_cast<uint8_t>(~gcb::layout_table);
  if (d->target_owned && std::memcmp(b->target_device, name.data(), kName) == 0)
    std::memset(b->target_device, ' ', kName);
}
