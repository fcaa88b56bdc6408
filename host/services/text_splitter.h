// The text splitter: cuts a text into pieces that fit a width, for titles
// and labels printed on fixed-width lines.
//
// Rules (the flags' low byte is a split character, 0 for none):
// - A piece may end before a blank or after the split character; the last
//   such point within the width is taken. With none, the piece is cut at the
//   width.
// - 0x20000: a text that begins with a character other than a letter, a
//   digit or a blank begins with its delimiter; every delimiter ends a piece
//   and is not part of any. An empty part gives an empty piece;
//   a delimiter at the very end adds none.
// - 0x40000: the width is at least the longest unit (see ztxmtl): no unit is
//   ever cut.
// - Blanks at the start of a piece are skipped, blanks at its end are not
//   counted in its length.
#pragma once
#include <cstdint>

namespace ztx {
constexpr int32_t split_char_mask = 0xFF;
constexpr int32_t delimited = 0x20000;  // a leading punctuation character delimits
constexpr int32_t whole_units = 0x40000;
}  // namespace ztx

// The next piece: the caller sets *state to 0 before the first; the splitter
// sets it to -1 with the last. *start and *piece_length give the piece;
// *end the offset after it. A length of -1 takes the text up to its NUL.
void ztxnext(int32_t flags, const char* text, int32_t length, int32_t width, int32_t* state, int32_t* start,
             int32_t* end, int32_t* piece_length);
// The longest unit of the text: the longest run that the splitter never cuts
// with 0x40000 (between blanks, after a split character, between delimiters).
int32_t ztxmtl(int32_t flags, const char* text, int32_t length);
