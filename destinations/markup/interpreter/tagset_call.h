// One run of an event's statements: the event, the name it runs under, its
// variables, the current style item array and the call's dynamic-variable
// sources, and the caller's items (which a `trigger` of another file's event
// hands on), and the style items the call gives its environment.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "host/core/attribute.h"
#include "host/core/status.h"

struct Object;
class VariableSlots;

// The resolver of dynamic variables a caller may give instead of a
// dictionary: the value of a name, as a text and its length.
using DynamicResolver = Status (*)(void* data, const char* name, int32_t length, const char** text,
                                   int32_t* text_length);

struct TagsetCall {
  Object* event = nullptr;
  std::string_view name;
  VariableSlots* slots = nullptr;
  const AttributeItem* style_items = nullptr;  // kEnvSlots items, or null
  Object* dynamic = nullptr;                   // a dictionary of the `@` names, or null
  DynamicResolver resolver = nullptr;
  void* resolver_data = nullptr;
  int32_t item_count = 0;
  AttributeItem* items = nullptr;
  std::span<const AttributeItem> extra;  // the call's style items, for a triggered level's environment
};
