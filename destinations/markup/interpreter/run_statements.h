// Step "run the statements" of `event_out`: the event's list run by the
// tagset interpreter for the document, with the call's sources of values.
#pragma once
#include "destinations/markup/document/event_call.h"
#include "destinations/markup/interpreter/tagset_document.h"
#include "destinations/markup/interpreter/tagset_state.h"

Status run_tagset_statements(TagsetDocument& document, TagsetState& state, const EventRun& run);
