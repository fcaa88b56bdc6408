// The system titles and footnotes reader: `yolgettf` turns the host's graphics
// title store (lines of 24-byte commands, host/services/title_store.h) into a list of
// text segments placed on output lines by their justification, each with its
// font, flags, colours and height; `yolfretf` frees the list.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"

// A colour: eight bytes, red, green, blue, a zero byte, then "#RRGGBB".
struct TitleColour {
  char lead[8];
  uint8_t red, green, blue, zero;
  char hex[7];  // "#" and six upper-case digits
  char pad[5];
};
static_assert(sizeof(TitleColour) == 24);

namespace titlestate {
constexpr int32_t plain = 0;
constexpr int32_t continues = 1;  // continues the previous segment
constexpr int32_t first = 2;      // first segment of an output line
constexpr int32_t further = 3;    // further segment on the line (before arrangement: explicitly justified)
}  // namespace titlestate

// One segment, from the owner's pool.
struct TitleNode {
  int32_t state;
  int32_t title_line;   // the statement's line, from 1
  int32_t output_line;  // numbered across the whole list
  char justification;   // L, C or R
  int16_t bold;
  int16_t italic;
  int16_t box;
  int16_t underline;
  char font[256];
  int32_t font_length;
  // The link text of V commands, appended whole: a link is not cut at a
  // fixed field (the text lives in the heap, freed with the segment).
  std::string* link;
  char* text;  // the pieces, from the owner's pool
  int32_t text_length;
  int32_t text_capacity;
  TitleColour colour;
  TitleColour background;
  int16_t colour_given;
  int16_t background_given;
  int16_t height_given;
  double height;
  int32_t height_unit;  // 0, 1, 2, 3, 5 or 8
  TitleNode* next;
  TitleNode* previous;  // left for the consumer
};

// The list header, from the owner's pool.
struct TitleList {
  TitleNode* first;
  int32_t widest_line;   // the most segments on one output line
  int32_t output_lines;
  int32_t left, centre, right;
};

namespace titlekind {
constexpr int32_t titles = 0;
constexpr int32_t footnotes = 1;
}  // namespace titlekind

// Reads the titles (kind 0) or footnotes (1) into a new list in *out (null when
// the store has no line of that kind). The owner's pool supplies the memory;
// `use_options` lets the graph options give default fonts, colours and
// heights; a substitution object receives selector 3352 (`bytitle`) for every
// text and link piece. 0, 0x80000803 when memory runs out (the list built so
// far stays in *out), or the substitution's failure.
Status yolgettf(int32_t kind, TitleList** out, Object* owner, char default_justification, int32_t use_options,
                Object* substitution);
// The entries of each output line of a list, in chain order.
std::vector<std::vector<const TitleNode*>> title_lines(const TitleList* list);
// The widths of the columns of a title container of 1, 2 or 4 columns
// ("100%"; "50%", "50%"; "33%", "17%", "17%", "33%").
std::span<const std::string_view> title_column_widths(int32_t columns);
// Frees the list and sets the pointer to null.
void yolfretf(TitleList** list, Object* owner);

// Resolves a colour name (at most 8 characters): the graphics anchor's colour
// map replaces it first; a device without colour gives black, and so does a
// name the colour table does not know.
void ggclrst(std::string_view name, TitleColour* out);
