// The instance data of the root view YOL.GRSEG_VIEW, which the destinations'
// graphics-segment views extend: their `format_row` finds the stored
// segment's library, catalog and entry, its border switch and the entry's
// first record here.
#pragma once
#include <cstdint>

#include "destinations/oda/include/view.h"

constexpr int32_t kGrsegNameRoom = 32;
constexpr int32_t kGrsegHeaderSize = 280;

struct GrsegViewData {
  ViewData view;
  char libname[kGrsegNameRoom + 1];   // scalar "libname" of the data object
  char memname[kGrsegNameRoom + 1];   // scalar "memname": the catalog
  char entry[kGrsegNameRoom + 1];     // scalar "entry"
  uint8_t* header;                    // the entry's first record (kGrsegHeaderSize bytes)
  uint8_t no_render;                  // set by a subclass before setup: no header, no format_row
  int32_t border;                     // scalar "BORDER"
  uint8_t header_buffer[kGrsegHeaderSize];
};

// The level's data of a graphics-segment view (or of a class derived from it).
GrsegViewData* grseg_view_data(Object* view);

// A destination view's `format_row`: the segment goes to the adapter's
// document as `grseg`, leaving out the titles and footnotes the adapter
// writes itself. A graph that cannot be drawn is reported as a warning naming
// its entry and `output` (what is written: "the RTF file"), and the rest of the
// output goes on: the answer is 0 either way.
Status grseg_view_to_document(Object* view, const char* output);
