// A title line as a destination adapter reads it: an object of a test class
// whose export_interface answers a justification letter and the line's text
// (a string handle of the caller's string manager).
#pragma once
#include <string_view>

#include "host/core/attribute.h"
#include "host/core/ids.h"
#include "support/class_builder.h"
#include "yol/include/yol_object.h"

namespace testing_support {

struct TitleLineObject {
  YolData base;
  char justify;
  StringHandle text;
};

inline Status title_line_export(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const auto* t = reinterpret_cast<const TitleLineObject*>(reinterpret_cast<const char*>(self) + sizeof(Object));
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::horizontal_justify) items[i].v.b = t->justify;
    else if (items[i].id == attr::text) items[i].v.ptr = t->text;
  }
  return 0;
}

// Registers the class package.TITLE of title lines.
inline void add_title_line_class(const char* package) {
  add_test_class({package, "TITLE", "YOL.YOL", static_cast<int32_t>(sizeof(TitleLineObject)),
                  {{sel::export_interface, title_line_export}},
                  {}});
}

// Sets a title line's letter and text.
inline void set_title_line(Object* line, char justify, StringHandle text) {
  auto* d = reinterpret_cast<TitleLineObject*>(reinterpret_cast<char*>(line) + sizeof(Object));
  d->justify = justify;
  d->text = text;
}

}  // namespace testing_support
