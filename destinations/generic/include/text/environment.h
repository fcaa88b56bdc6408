// GENIO.ENVIRONMENT: the text destinations' environment. Its `resolve` turns
// the specified style slots into the texts a text destination writes (lengths
// with their units, colours, keywords); its `set_style` keeps, when style
// sheets carry the rest, only what a style sheet does not.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/text/sections.h"

struct GenioEnvData : EnvironmentData {
  int32_t setting;          // 1879: nonzero selects the second mode
  PoolVector<char*> texts;  // the resolved texts this environment made
};

inline GenioEnvData* genio_env(Object* environment) {
  return reinterpret_cast<GenioEnvData*>(reinterpret_cast<char*>(environment) + sizeof(Object));
}

// What resolving works on: the two records, the mode, and where texts are kept.
struct ResolveRequest {
  const AttributeItem* specified;
  AttributeItem* resolved;
  bool second_mode;
  Pool* pool;
  PoolVector<char*>* texts;
  Object* string_manager;
};

// Fills resolved slots 0 to 106 from the specified ones; the first failure.
Status genio_resolve(const ResolveRequest& request);
// Keeps a copy of a text for a resolved slot; null when out of memory.
const char* genio_keep_text(Pool* pool, PoolVector<char*>* texts, std::string_view text);

// The keyword table: units (0 to 10), weights (11 to 18), two sets of styles
// (19 to 24), widths (25 to 30) and the three-state values (31 to 33).
std::string_view genio_keyword(int32_t index);

Status mrkenv(ClassRequest* request);  // GENIO.ENVIRONMENT
