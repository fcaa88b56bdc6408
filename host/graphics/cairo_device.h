// The file back ends of the graphics devices, on cairo: PDF on its PDF surface,
// PostScript on its PostScript surface, PCL as each page drawn on an image
// surface at the device's resolution and sent as raster (host/graphics/pcl_raster.h).
//
// Device units are the device's resolution; the origin is the page body's
// top-left (the page less its margins), y downward. Text is drawn glyph by
// glyph at the positions summed from the advances the device measures with
// (host/graphics/font_device.h), unhinted, so a measured width is the drawn width.
//
// Pass-through text (a negative length) has no drawing of its own: the
// PostScript device keeps a page's pieces in a work file and writes them, one
// a line, before that page's `showpage`, under `gsave initmatrix` with one
// unit a point and the origin at the body's bottom-left. The PDF device
// ignores pass-through text and takes PDF marks as records instead
// (host/graphics/pdfmark.h): destinations, links, outline entries and document
// information.
//
// The file is written under a temporary name beside the target and renamed to
// the target when the device closes whole; a failed write or a killed process
// leaves nothing at the target.
#pragma once
#include <string>

#include "host/core/status.h"

struct PrinterDevice;

namespace filekind {
constexpr int32_t postscript = 1;
constexpr int32_t pdf = 2;
constexpr int32_t pcl = 3;  // PCL 5 raster (host/graphics/pcl_raster.h)
}  // namespace filekind

// Makes `device` a file device of the kind writing `target`; the device's
// description gives its resolution, page and margins. gdev::bad_target when
// the temporary file cannot be made beside the target.
Status host_open_file_device(PrinterDevice* device, int32_t kind, const std::string& target);
// Moves the page body to the margins given (left, top, right, bottom, device
// units from the page's edges), from the next drawing on: the document's page
// set-up may settle other margins than the device's own. A device that is not
// a file device keeps its origin.
Status host_file_device_margins(PrinterDevice* device, const int32_t margins[4]);
// Marks what the device wrote as incomplete: its close leaves nothing at the
// target and answers gdev::write_failed. A device that is not a file device
// is left as it is.
void host_file_device_discard(PrinterDevice* device);
