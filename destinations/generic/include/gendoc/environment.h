// GENDOC.ENVIRONMENT: the resolved style attributes of one document element,
// held in two records of 115 slots (env_record.h): the specified record (864,
// what was given) and the resolved record (852, what readers use). The
// environment manager makes environments; documents, tables and cells read the
// records; destination subclasses implement `resolve` (878).
//
// Reference counting: a new environment has one reference; `bind` (489) adds
// one and `release` (855) drops one, deleting it at zero unless 3327 is set.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "host/classes/classes.h"
#include "yol/include/yol_object.h"

struct PageGlobals;

struct EnvironmentData : YolData {
  PageGlobals* globals;                 // 1062
  AttributeItem specified[kEnvSlots];   // 864
  AttributeItem resolved[kEnvSlots];    // 852
  int32_t references;
  ObjectRef string_manager;             // the manager that gave the string set
  int32_t depth;                        // item 1778; attribute 278
  Object* manager;                      // item 867
  int32_t kind;                         // item 132; attribute 132
  int32_t raw;                          // item 2342: no justification defaults
  int32_t stale;                        // 2380: not reused from the cache
  int32_t table_start;                  // a table was being started when it was made
  InlineText<kNameRoom> name;    // 138
  uint64_t ref_handle;                  // how formatted strings name the resolved record (gen_refs.h)
  // Counts the writes of `name`: a reader that kept the count since it named
  // the environment knows the name is still its own.
  uint64_t name_writes;
};

// The environment data inside an environment object of any level.
inline EnvironmentData* genenv_data(Object* environment) {
  return reinterpret_cast<EnvironmentData*>(reinterpret_cast<char*>(environment) + sizeof(Object));
}

// The frame-and-rules word of an environment (resolved slot 108): `table_start`
// says a table is being started, `resolution` the mean device units per inch.
int32_t genenv_rules_word(EnvironmentData* e, bool table_start, int32_t resolution);

// The set-up of GENDOC.ENVIRONMENT (package "gendoc", class "environment").
Status genenv(ClassRequest* request);
