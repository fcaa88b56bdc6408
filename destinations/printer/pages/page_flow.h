// The printer's page regions drawn: the end of a physical page, rendering a
// region (its objects told their page, drawn in two passes), painting a
// region before its first object, dropping a region's objects, and the
// document's flush (355), which renders every level down to the page.
#pragma once
#include <cstdint>
#include <string>

#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

struct PsoDocData;

namespace renderflag {
constexpr int32_t final = 1;  // the region's last rendering: extents and rendered mark
constexpr int32_t begin = 2;  // begin the region even without objects
}  // namespace renderflag

// render_page answers this when an object has more to draw on a later page.
constexpr Status kResumePending = 17;

// Ends the current physical page on the device and counts it.
Status pso_next_physical_page(Object* doc);
Status pso_render_page(Object* doc, int32_t flags);
void pso_erase_page(Object* doc);
Status pso_empty_page(Object* doc);
// The height kept free at the page bottom for the footnote caption; 0 while
// an object (a table) is being produced.
int32_t pso_footnote_reserve(Object* doc);
// The output the page messages name: the document's file, else the page
// globals' path, else "(printer)".
std::string pso_output_name(const PsoDocData* d);
// Warns once a document that an object of the output reaches past its sheet.
void pso_warn_off_sheet(Object* doc);

YOL_METHOD(psodoc_flush);
