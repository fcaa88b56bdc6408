// PRINTER.DOCUMENT's graph segments: a stored graph is drawn on a page of its
// own, scaled into the region it is given (graph_events.cpp).
#pragma once
#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

// The task's named value that says a graph segment is being drawn on the page
// (1 while it is, 0 otherwise); other modules read it.
inline constexpr char kGrsegRenderName[] = "YOL_PSO_GRSEG_RENDER";

YOL_METHOD(psodoc_grseg);

// The scale and the offset (in hundredths of the page body) of one direction
// of a graph drawn into a region at `at`, `size` long, of a body `body` long;
// `before` is the room on the side the graph's axis starts from (the left;
// below the region for the vertical direction). A region that is the whole
// body takes scale 1 and offset 0.
struct GrsegFit {
  double scale, offset;
};
GrsegFit pso_grseg_fit(int32_t at, int32_t size, int32_t body, int32_t before);
