// The style scheme a graph description carries ahead of the graph: the
// style elements the engine is to use for data (the default and the numbered
// data styles the destination's style defines), colour ramps, lines, texts
// and fills; and the engine's form of a colour name. The generic graph view
// binds them as its `processScheme` (2594) and `convertColor` (1409).
#pragma once
#include <cstdint>
#include <string>

#include "host/classes/classes.h"
#include "host/core/status.h"
#include "yol/include/string_manager.h"

struct SchemeContext {
  Object* document = nullptr;    // the graph document
  Object* style = nullptr;       // the destination's style
  Object* strings = nullptr;     // the view's string manager
  Object* attributes = nullptr;  // the view's attribute collection
};

// Sends the scheme's events; the first failure is logged once and answered.
Status stg_process_scheme(const SchemeContext& c);

// The engine's text for a colour name ("CXRRGGBB"); a name the colour table
// does not know is given back as it is, for the engine to judge.
Status stg_convert_color(Object* strings, StringHandle name, std::string* out);
