// What a markup document keeps for its tagset's statements from one event to
// the next: memory variables, streams, blocked events, indentation, the line
// state and the count of host expressions evaluated since the expression
// reader was last reset.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "destinations/generic/include/text/document.h"
#include "destinations/markup/interpreter/handle_texts.h"
#include "destinations/markup/interpreter/memory_variables.h"
#include "destinations/markup/interpreter/prepared_statements.h"
#include "destinations/markup/interpreter/spare_vectors.h"
#include "destinations/markup/interpreter/tagset_streams.h"

struct EventCommand;

// One statement list running: where it stands, the TRIGGER or DOVARS that
// opened it (null for the event's own list), its phase (0 start, 1 finish),
// whether a BREAKIF ended it while a nested level ran, whether an
// environment was opened for it, and its prepared form with where the walk
// stands in it.
struct TagsetLevel {
  EventCommand* current;
  EventCommand* opener;
  int32_t state;
  bool ended;
  bool environment;
  const PreparedList* prepared = nullptr;
  int32_t at = 0;
};

struct TagsetState {
  MemoryVariables memory;
  TagsetStreams streams;
  std::map<std::string, int32_t> block_counts;  // lower-case event name: how often blocked
  int32_t indent = 0;       // blanks
  int32_t indent_step = 0;  // the tagset's INDENT=
  int32_t started = 1;      // 1: the next text begins a line
  int32_t evaluations = 0;  // host expressions since the last reset
  // The document's options as they were last put into $options, by
  // lower-case name: an option is put again only when the document's changes.
  std::map<std::string, MemoryEntry> options_taken;
  // The room of the interpreters' output pieces and levels, kept between calls.
  SpareVectors<PendingText> spare_pieces;
  SpareVectors<TagsetLevel> spare_levels;
  // The texts of the events' string handles, read once.
  HandleTexts handle_texts;
  // The statement lists' prepared forms; none when the diagnostic option
  // asks for every statement to be read as it runs.
  PreparedLists prepared;
  bool prepare = true;
};
