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

// The kept style's markup around a cell's text joined into a few pieces, for
// a cell without a link in a document that writes without converting (where
// every piece is copied as it stands), so that a cell writes three or four
// pieces instead of eight: the start tag whole (or in two pieces around a
// cell's nowrap), the text, and what closes the cell. Made from the font markup the environment keeps
// (none in a style sheet's mode); made again when that is no longer the
// markup that was joined.
struct JoinedMarkup {
  std::string_view font_start;  // the kept font markup joined here
  std::string_view font_end;
  std::string_view open;    // " <TD" and the style's attributes
  std::string_view middle;  // ">" and the font start
  std::string_view tag;     // open and middle as one text (they lie end to end)
  std::string_view before;  // the texts before the content (a line starts with them)
  std::string_view close;   // the texts after the content, the font end and "</TD>"
  bool texts_after;         // whether the style has texts after the content
};

struct CellKeep {
  char mode;            // '0' attributes, '1' a style sheet: the mode `tag` was made in
  int32_t keep_blanks;  // the style's keep-blanks and blank-mode numbers
  int32_t blank_mode;
  std::string_view tag;  // the start tag's style attributes, as the document wrote them
  std::string_view values[kValues];
  bool joinable;               // no link, link target or preformatted text
  const JoinedMarkup* joined;  // null until a cell joins it
};

}  // namespace htmlcell
