// Whether the end of one `event_out` call takes an entry off the document's
// environment flag stack. A start event pushes one entry (step "environment"
// of the call) and its finish event pops it; a few kinds of call pop in the
// same call. A start event whose call stopped before it pushed pops nothing:
// the entry on top then belongs to an enclosing event, whose environment
// must stay open.
#pragma once
#include <cstdint>

struct EventCallEnd {
  bool finish = false;          // item 458: the finish event
  bool empty_element = false;   // item 2712: start and finish in one call
  bool current_style = false;   // item 2541 or 2479: the document's current style
  bool has_start = false;       // the event has start statements
  bool has_finish = false;      // the event has finish statements
  int32_t stack_handling = -1;  // item 2442: -1 as usual, 0 never pop, positive always pop
  bool output_failed = false;   // writing the output pieces failed in this call
  bool pushed = false;          // this call pushed an entry
};

bool pops_at_end(const EventCallEnd& call);
