// The link mark of a cell whose style has a link text: where the link goes
// (a destination in this file, a destination or page of another PDF file, or
// an address) and the mark written for it.
//
// The text keeps its case (addresses, files and destination names are case
// sensitive) and the style's text is never changed. A link that names
// neither a destination nor a PDF file becomes an address (a URI action): a
// plain file name is written as a "file:" address, never as an action that
// would launch what it names.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

struct PageGlobals;

struct LinkTarget {
  enum class Kind { none, destination, other_file, address };
  Kind kind = Kind::none;
  std::string destination;  // a named destination (in this file or in `file`)
  std::string file;         // the other PDF file
  std::string address;      // the URI
};

// Where a link text goes; `base` is put in front of a relative text.
LinkTarget pso_link_target(std::string_view link, std::string_view base);

// The box of the link on the current region, in device units.
struct LinkBox {
  int32_t x, y, width, height;
};

// Writes the link mark for the link text over the box (made absolute with
// the current region's origin); the border and colour when `link_colour`
// (RGB) is not -1. A text that goes nowhere writes nothing.
Status pso_write_link(PageGlobals* g, std::string_view link, std::string_view base, const LinkBox& box,
                      int32_t link_colour);
