// What an HTML cell's markup takes from its style alone, kept in the cell's
// environment so that the cells of a table, which share a few environments,
// do not read it slot by slot each: resolved slot 112 points at it (in the
// environment's pool). The first cell of an environment whose style shows no
// image makes it; the environment empties the slot when it resolves again.
#pragma once
#include <cstdint>
#include <string_view>

namespace htmlcell {

// The style texts a cell writes around its content.
enum Value { url, target, pre_html, pre_text, post_text, post_html, kValues };

struct CellKeep {
  char mode;            // '0' attributes, '1' a style sheet: the mode `tag` was made in
  int32_t keep_blanks;  // the style's keep-blanks and blank-mode numbers
  int32_t blank_mode;
  std::string_view tag;  // the start tag's style attributes, as the document wrote them
  std::string_view values[kValues];
};

}  // namespace htmlcell
