/*
 * Two vetoes are tested before the reasons to pop; a failed output overrides a stack_handling of
 * 0.
 */
#include "destinations/markup/document/event_end.h"

bool pops_at_end(const EventCallEnd& c) {
  if (c.stack_handling == 0 && !c.output_failed) return false;
  if (!c.finish && !c.pushed) return false;
  return c.empty_element || (!c.finish && c.current_style) || (c.finish && !c.current_style && c.has_start) ||
         c.output_failed || c.stack_handling > 0 || !c.has_finish;
}
