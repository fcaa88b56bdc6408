// The driver entries that every back end shares (host/graphics/device_driver.h):
// measuring on fontconfig and FreeType, and the device's own description.
// Host-internal: the modules call the `yug*` services, never these.
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct PrinterDevice;
struct DeviceFont;
struct FontDescription;

Status font_dgtf(PrinterDevice* device, const FontDescription* request, DeviceFont** out);
Status font_dqft(PrinterDevice* device, const DeviceFont* font, FontDescription* out);
void font_dfrf(PrinterDevice* device, DeviceFont* font);
Status font_dtxs(PrinterDevice* device, const DeviceFont* font, const char* text, int32_t length, int32_t* ascent,
                 int32_t* descent, int32_t* width);
Status font_qfat(PrinterDevice* device, const DeviceFont* font, int32_t code, int32_t* value);
Status font_dqch(PrinterDevice* device, const DeviceFont* font, int32_t character, int32_t* width, int32_t* height);

Status printer_info(const PrinterDevice* device, double* ppmm_x, double* ppmm_y, double* width, double* height);
Status printer_stat(const PrinterDevice* device, int32_t* colour_mode);
Status printer_dqcl(const PrinterDevice* device, int32_t number, uint16_t rgb[3]);
