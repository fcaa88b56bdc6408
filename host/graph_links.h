// The link regions of a replayed graph. While a stored graph segment is drawn
// into an image file, the device reports every region that carries a link
// (its shape, its outline and the link's text) to a collector that the caller
// of the replay passes in (item `link_collector` of `grseg`). The device calls
// the collector's callback once per region; what the callback keeps, and how,
// is the caller's affair.
#pragma once
#include <cstdint>

#include "host/status.h"

struct Pool;
struct GraphLinkCollector;

// A region as the device reports it. Counts come as doubles, as the drawing
// layer keeps them.
struct GraphLinkRegion {
  static constexpr int32_t max_points = 100;
  double point_count;             // at most max_points
  double points[2 * max_points];  // x, y pairs in pixels
  double text_length;
  const char* text;               // the link text: the area's own attributes
  char shape[4];                  // as the device names it, e.g. "RECT", "POLY"
  GraphLinkCollector* collector;
};

// 0 when the region was kept or left out; a failing status stops the replay.
using GraphLinkCallback = Status (*)(const GraphLinkRegion* region);

struct GraphLinkCollector {
  GraphLinkCallback callback;
  Pool* pool;  // where the callback keeps what it collects
  void* head;  // the callback's own list
};
