// MEASURED.DOC: the one output file of a measured destination. It keeps the
// markup document's tagset machinery and adds page geometry in twips, a
// colour table announced to the tagset, measured values as style attributes
// (set_measured), text that reaches the current cell instead of the stream,
// stacked cells, inline functions as escapes, and graphs as hexadecimal text.
//
// Files: document.cpp (the class, new, doc_start, doc_end, event_out),
// document_text.cpp (text, line breaks, links, split and space, functions),
// document_cells.cpp (set_measured, stacked cells, captions),
// document_graph.cpp (grseg).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/measured/document/measured_state.h"
#include "host/classes/methods.h"

YOL_METHOD(measdoc_put_string);
YOL_METHOD(measdoc_break_line);
YOL_METHOD(measdoc_href);
YOL_METHOD(measdoc_get_split);
YOL_METHOD(measdoc_get_space);
YOL_METHOD(measdoc_format_function);
YOL_METHOD(measdoc_set_measured);
YOL_METHOD(measdoc_caption_start);
YOL_METHOD(measdoc_stacked_cell_start);
YOL_METHOD(measdoc_stacked_cell_end);
YOL_METHOD(measdoc_stacked_value_start);
YOL_METHOD(measdoc_stacked_value_end);
YOL_METHOD(measdoc_grseg);

// The page globals of a document, or null.
PageGlobals* meas_globals(Object* document);
// The page in twips: body width and height, margins left, right, top and
// bottom (each the sum of its two parts).
struct MeasPage {
  int32_t width, height, left, right, top, bottom;
};
MeasPage meas_page(const PageGlobals* g);
// set_measured of the page's margins (and the given height and width
// items first) inside an environment of no items, then the event.
Status meas_page_event(Object* document, std::span<AttributeItem> measured, std::string_view event,
                       AttributeItem value);

// The items of a call as a span (none for a bad count).
inline std::span<AttributeItem> meas_items(int32_t count, AttributeItem* items) {
  return std::span(items, static_cast<size_t>(count > 0 && items ? count : 0));
}

// The escape text of an inline function of the cell text writer (its name
// itself for a function it does not know).
std::string meas_function_text(std::string_view name, std::string_view argument);

// The device a graph is drawn for: the name given (at most 8 characters,
// trailing blanks dropped) when it is exactly one the destination keeps
// ("QUVEMF", "PNG", "JPEG"), else "QUVEMF".
std::string meas_graph_device(std::string_view given);
// "bodytbl_pcr" events of bytes as hexadecimal text, 128 characters a piece.
void meas_hex_events(Object* document, std::string_view bytes);
