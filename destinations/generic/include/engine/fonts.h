// Resolving a style's font attributes (family list, size, weight, style,
// width) to a font of the page globals' device, with its metrics.
#pragma once
#include <cstdint>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/page_globals.h"

// Style codes to device codes (indexed by the style's code; 0 when unset).
extern const int32_t kFontWeights[8];
extern const int32_t kFontStyles[3];
extern const int32_t kFontWidths[6];

// The page globals' default font: made from the device's standard font on
// first use (with the device's two default colours); null when the device
// has none. The page globals own it; term_global frees it.
FontData* default_font_of(PageGlobals* g, Status* status);
// Resolves a font: without a record the default font's request and device
// font (not owned); with one, the record's font attributes. 0, or
// 0x8012213F when the device fails (logged).
Status resolve_font(PageGlobals* g, AttributeItem* record, FontData* font);
// Frees what a resolved font owns.
void free_font(PageGlobals* g, FontData* font);
// The size of a font request in tenths of a point for the record's size slot.
int32_t font_tenths(PageGlobals* g, const AttributeItem& size, int32_t fallback);
