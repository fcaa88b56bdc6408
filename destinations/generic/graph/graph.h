// Graphs in generic documents: the graph placeholder class, the replay of a
// stored graph segment (`grseg`) and the removal of its titles and footnotes.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"
#include "host/graphics/graph_library.h"
#include "yol/include/yol_object.h"

struct PageGlobals;

// GENDOC.GRAPH: a reference-counted placeholder that fills the current
// minipage's box when rendered.
struct GraphData : YolData {
  PageGlobals* globals;   // 1062
  Object* environment;    // 853
  void* record;           // 852, attribute 1823
  int32_t references;
  void* view_record;      // 508, kept for readers
  void* template_value;   // 339, kept for readers
  uint32_t text;          // 2730
  int32_t number;         // 2791
  int32_t overfull;       // 3116
  int32_t edges;          // 857
  int32_t fmt_max_length;      // 824
};
inline GraphData* gengraph_data(Object* graph) {
  return reinterpret_cast<GraphData*>(reinterpret_cast<char*>(graph) + sizeof(Object));
}
Status gengrh(ClassRequest* request);

// The graph's box on the current minipage of the page globals: draws it on
// the drawing device and marks the minipage drawn.
Status graph_render_box(PageGlobals* g);

// Removes the titles (mode bit 0) and the footnotes (bit 1) of the current
// segment of the context's sub-library and stretches what is left over the
// graph; answers the last value the editing service returned.
float delete_titles_footnotes(TaskContext* context, int32_t mode, double scale_x, double scale_y, double shift_x,
                              double shift_y);
// Applies a shift, then a scale, to a segment.
GraphSegment* scale_grseg(GraphSegment* segment, double scale_x, double scale_y, double shift_x, double shift_y);
// Reads entry `name` of library.catalog into the anchor as its current
// segment (the anchor owns it until the replay ends); message 27 of table 280
// when the entry cannot be opened.
Status read_grseg(SubLibraryAnchor* anchor, std::string_view library, std::string_view catalog,
                  std::string_view name);
// Frees the anchor's current segment.
void release_grseg(SubLibraryAnchor* anchor);
// `grseg` (1786) of GENDOC.DOCUMENT.
Status gendoc_grseg(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
