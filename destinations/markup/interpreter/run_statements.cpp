/*
 * Copies one event run into the call record of an interpreter that lives for this call only, so
 * whatever must last between runs belongs in the document or state.
 */
#include "destinations/markup/interpreter/run_statements.h"

#include "destinations/markup/interpreter/tagset_interpreter.h"

Status run_tagset_statements(TagsetDocument& document, TagsetState& state, const EventRun& run) {
  TagsetCall call;
  call.event = run.event;
  call.name = run.name;
  call.slots = run.slots;
  call.style_items = run.style_items ? run.style_items : document.style_items();
  call.dynamic = run.dynamic;
  // The cast checks nothing: the run must hold a function of exactly this type, or calling it is
  // undefined.
  call.resolver = reinterpret_cast<DynamicResolver>(run.resolver);
  call.resolver_data = run.resolver_data;
  call.item_count = run.item_count;
  call.items = run.items;
  if (run.extra) call.extra = *run.extra;
  TagsetInterpreter interpreter(document, state, call);
  return interpreter.run(run.finish);
}
