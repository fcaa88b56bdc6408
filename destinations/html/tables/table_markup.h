// What the HTML table and cell writers share: style attributes written as
// HTML attributes, each as a name piece and a value piece, in a fixed order.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "destinations/html/document/html_writer.h"
#include "host/classes/classes.h"

namespace htmlattr {

// A style attribute and the name piece it is written under (which starts
// with a blank and ends with the equals sign). A quoted value stands in
// double quotes and is escaped; an unquoted one is written as it is.
struct Spec {
  int16_t id;
  std::string_view name;
  bool quoted;
};

// Queues each attribute the document's current style sets, in the given order.
void put(HtmlWriter& w, Object* document, std::span<const Spec> specs);
// Queues one attribute when the style sets it.
void put(HtmlWriter& w, Object* document, const Spec& spec);

}  // namespace htmlattr
