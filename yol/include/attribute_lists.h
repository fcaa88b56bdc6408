// The list of names and values that ATTRIBUTES=( ... ) and PARAMETERS=( ... )
// give a destination: the output statement sends it as item 621 or 1893 (type
// 7, a reference to this record); the server and the HTML and markup
// destinations read it.
#pragma once
#include <cstdint>

struct AttributeListEntry {
  const char* name;   // NUL-terminated
  const char* value;  // NUL-terminated; null when the entry has no value
};
static_assert(sizeof(AttributeListEntry) == 16);

struct AttributeList {
  int32_t room;   // entries the memory holds
  int32_t count;  // entries in use
  AttributeListEntry* entries;
};
