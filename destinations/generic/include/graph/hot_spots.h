// The link regions (hot spots) a graph's replay reports, kept while one
// `grseg` call writes its image map: `ggwbout` is the callback the drawing
// device calls per region, and the records stay in the document's pool until
// the map is written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

struct Pool;
struct GraphHotSpot;
struct GraphWebOutput;

// One region: the link text is a copy in the pool; the points follow the
// record in the same allocation (x, y pairs).
struct HotSpot {
  HotSpot* next;
  int32_t text_length;
  int32_t point_count;
  char* text;
  char shape[4];
  int32_t reserved;
  double points[2];  // 2 x point_count values
};

// Keeps the region in the collector's list (newest first). A region with no
// points, more than the most a region may have, or without link text is left
// out with a note; 0x80000000 when memory runs out (nothing half made is kept).
Status ggwbout(GraphHotSpot* region);

// The record's points, 2 x point_count values (they run past the declared two).
inline double* hot_spot_points(HotSpot* spot) {
  return reinterpret_cast<double*>(reinterpret_cast<char*>(spot) + offsetof(HotSpot, points));
}

// The collected list, newest first.
HotSpot* hot_spots_of(const GraphWebOutput& collector);
// Frees every record and empties the list.
void hot_spots_release(GraphWebOutput* collector);
