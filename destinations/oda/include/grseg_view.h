// The instance data of the root view YOL.GRSEG_VIEW, which the destinations'
// graphics-segment views extend: their `format_row` finds the stored
// segment's library, catalog and entry, its border switch and the entry's
// first record here.
#pragma once
#include <cstdint>
#include <string>

#include "destinations/oda/include/view.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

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

// Replays the view's segment into a document: titles and footnotes the
// adapter leaves to the graph (its attributes 554 and 1792 set) are drawn by
// the replay, `mark` goes as item 1793. Nothing is sent when the adapter
// cannot say; the replay's own status is answered.
inline Status grseg_view_replay(Object* adapter, Object* document, const GrsegViewData& g, int32_t mark) {
  AttributeItem titles = item_of(attr::gtitle, ty::i32), footnotes = item_of(attr::gfootnote, ty::i32);
  if (failed(send(adapter, sel::get_attrs, titles)) || failed(send(adapter, sel::get_attrs, footnotes))) return 0;
  return send(document, sel::grseg, item_text(attr::library, g.libname), item_text(attr::grseg_catalog, g.memname),
              item_text(attr::grseg_entry, g.entry), item_flag(attr::grseg_no_titles, item_int(titles) == 0 ? 1 : 0),
              item_flag(attr::grseg_no_footnotes, item_int(footnotes) == 0 ? 1 : 0), item_flag(attr::grseg_border, mark));
}

// A destination view's `format_row`: the segment goes to the adapter's
// document as `grseg`, leaving out the titles and footnotes the adapter
// writes itself. A graph that cannot be drawn is reported as a warning naming
// its entry and `output` (what is written: "the RTF file"), and the rest of the
// output goes on: the answer is 0 either way. Inline: each destination module
// has it without linking the root views' module.
inline Status grseg_view_to_document(Object* view, const ClassRecord* context, const char* output) {
  const GrsegViewData& g = *data_of<GrsegViewData>(view, context);
  Object* adapter = g.view.adapter;
  AttributeItem document = item_obj_out(attr::document_object);
  if (!adapter || failed(send(adapter, sel::get_attrs, document)) || document.type != ty::object || !document.v.obj)
    return 0;
  if (failed(grseg_view_replay(adapter, document.v.obj, g, g.border))) {
    const std::string entry = std::string(g.libname) + "." + g.memname + "." + g.entry;
    xpslog("%2zThe graph %s could not be written into %s; the output goes on without it.", entry.c_str(), output);
  }
  return 0;
}
