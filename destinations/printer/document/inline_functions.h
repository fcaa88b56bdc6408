// The printer's inline functions: what a function written in text ("{super
// 2}", "{leaders}", "{thispage}" ...) becomes in a formatted string, as the
// escape sequences the line engine and the cell renderer draw.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

// What the function expands to, for a document whose current font is `size`
// points, on page `page`, drawing the printed contents entry of `entry_page`
// at `entry_level` (`indent` device units a level); `open` and `close` are
// the document's function brackets. An unknown name is handed back as text.
struct InlineContext {
  int32_t size = 0;
  int32_t page = 0;
  std::string page_label;  // the page as shown when not in decimal (the contents pages)
  int32_t entry_page = 0;
  int32_t entry_level = 0;
  int32_t indent = 0;
  char open = '{', close = '}';
};
std::string pso_inline_function(std::string_view name, std::string_view argument, const InlineContext& c);

// PRINTER.DOCUMENT's format_function (2696): the expansion into the string
// given (2698); "lastpage" starts the page count's recording when it is not
// running yet.
YOL_METHOD(psodoc_format_function);
