// RTF.ENVIRONMENT, RTF.ENV_MGR, RTF.FONT and RTF.COLOR: a style in RTF terms.
// RTF names fonts and colours by their place in the tables at the head of the
// file, and those tables are known only once the body is written, so every
// style is turned into RTF when it resolves: lengths in whole twips, colours
// as colour-table indices, the font as a font-table index; a colour or font
// used for the first time is written into the document's colour or font
// member then. The generic resolved record stays as the text-output level
// makes it (the formatting engine measures with it); the RTF terms are a
// record of their own beside it, which the table, row and cell writers read.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/rtf/include/rtf_units.h"
#include "host/classes/classes.h"

// Border sides, in the order the cell writes them.
namespace rtfside {
constexpr int32_t top = 0, bottom = 1, left = 2, right = 3;
}

// The border styles a style names (any case), and their control words.
namespace rtfborder {
constexpr int32_t dotted = 0, dashed = 1, solid = 2, double_ = 3, groove = 4, ridge = 5, inset = 6, outset = 7,
                  hidden = 8, thick = 9;
constexpr int32_t unset = -1;
}  // namespace rtfborder
// The style index of a name: unset for an empty name, solid for an unknown one.
int32_t rtf_border_style(std::string_view name);
// "\brdrdot" ... "\brdrth".
std::string_view rtf_border_word(int32_t style);

// Border and rule widths are at most this many twips.
constexpr int32_t kRtfWidestBorder = 240;

struct RtfEnvRecord {
  int32_t resolved;                 // 1 once resolve filled it
  int32_t border_width, rule_width;  // at most kRtfWidestBorder
  int32_t cell_gap;
  int32_t padding[4];               // top, bottom, left, right (rtfside order); 0 unset
  int32_t indent;                   // first line
  int32_t cell_height;              // 0 unset
  int32_t side_width[4];            // 0 unset: the general width
  int32_t side_colour[4];           // colour-table indices; 0 unset: the general colour
  int32_t border_colour, background, foreground, link_colour;
  int32_t background_set;
  int32_t general_style;            // rtfborder index or unset
  int32_t side_style[4];
  int32_t font_index;               // 0: none
  int32_t font_half_points;         // 0: none
  int32_t escape_mode;              // of the text writers
  char align, valign;               // upper case, 0 unset
  uint8_t bold, italic, underline;
};

// The RTF record of an environment of package RTF, or null for any other
// object (or none).
const RtfEnvRecord* rtf_env_record(Object* environment);

// The font-table text of a font given by its family list (the first name is
// the face) and its weight: the family word, the character set and the face.
std::string rtf_font_text(std::string_view family);

// A colour's index in a document's colour table: one of the sixteen fixed
// colours, or a new entry written into the colours member the first time.
Status rtf_colour_index(Object* document, uint8_t red, uint8_t green, uint8_t blue, int32_t* index);
// A font's index in a document's font table, its entry written into the
// fonts member the first time the text is seen.
Status rtf_font_index(Object* document, std::string_view text, int32_t* index);
