// The source of one user-format definition of a report model, as the pieces
// the client queues for the host's format procedure. Model texts that go into
// the source are checked or quoted first: a quoted text doubles its
// apostrophes, and a name, kind keyword, numeric range or picture data type
// that the format procedure would not read as one refuses the definition.
#pragma once
#include <string>
#include <vector>

#include "report/include/model_access.h"

struct FormatSource {
  std::string name;                 // the definition's name, for messages
  std::vector<std::string> pieces;  // in queueing order, none of them empty
  std::string refusal;              // why the definition cannot be queued; empty when it can
};

// Reads the definition (class proxy 44) and builds its pieces.
FormatSource format_source(const Model& model, ModelRef definition);

// A text between apostrophes, its own apostrophes doubled.
std::string quoted_source_text(const std::string& text);
