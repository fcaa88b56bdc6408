// What the frequency and report views send when a document writes its tables
// as cubes: start, finish and empty events of the cube vocabulary on one
// document, each value as a `data` element with its format, raw value and
// missing letter. The first failing event sticks: later calls send nothing
// and answer it, so a writer checks once at its end.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "destinations/generic/include/report/crosstab_cube.h"
#include "host/classes/classes.h"

class CubeEvents {
 public:
  explicit CubeEvents(Object* document) : document_(document) {}

  // The event's start with its items.
  Status start(int32_t event, std::initializer_list<AttributeItem> items = {});
  // The event's finish: only its number and the finish flag.
  Status finish(int32_t event);
  // A start that is a whole element (Level, Member, an empty value).
  Status empty(int32_t event, std::initializer_list<AttributeItem> items = {});
  // One value as a `data` element, formatted by `format`.
  Status value(const CubeFormat& format, double x);
  // One `data` element from its parts: the value's text, its format's name,
  // width and decimals, its missing letter and raw value (either empty).
  Status value_element(std::string_view text, std::string_view format_name, int32_t scale, int32_t precision,
                       std::string_view missing, std::string_view raw);

  Status status() const { return status_; }
  Object* document() const { return document_; }

 private:
  Status send_items(std::initializer_list<AttributeItem> head, std::initializer_list<AttributeItem> items);

  Object* document_;
  Status status_ = 0;
};

// A one-byte item (justifications, alignments).
AttributeItem cube_byte_item(int16_t id, char value);
// A value's text by its format: a missing value as "." and its letter (the
// letter only when it is not "."), anything else in the format's field
// without its leading blanks; empty when the format cannot write it.
std::string cube_format_value(const CubeFormat& format, double x);
// The Base64 text of a value's eight bytes, most significant first (as a
// table cell's raw value).
std::string cube_raw_value(double x);
