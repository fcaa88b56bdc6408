// Rules of the printer's page flow that hold whatever is on the page: the
// width of a column, whether an object that keeps with the next moves to the
// next page, and the two PostScript lines that make pdfmark harmless on a
// printer that does not know it.
#pragma once
#include <cstdint>
#include <string_view>

// The width of each of `columns` columns across `width` units with `gap`
// between neighbours; the next column starts width + gap to the right.
int32_t pso_column_width(int32_t width, int32_t gap, int32_t columns);

// Whether the last object of a page, keeping with the next by `weight`, goes
// to the next page with `space_left` units left and lines `line_height` high:
// above 5 when less than two lines are left, above 50 under three, above
// 2000 (a by-line) under four.
bool pso_keep_moves(int32_t weight, int32_t space_left, int32_t line_height);

// The page number and the date of a page: each with its letters (horizontal
// 'L', 'C' or 'R', any other read as 'R'; vertical 'T' or 'B', any other read
// as 'T') and its line's size. Index 0 the date, 1 the page number.
struct PageMark {
  bool present;
  char h, v;
  int32_t width, ascent, depth;
};
struct PageMarkArea {
  int32_t width, height;  // the body
  int32_t top_margin, bottom_margin;
  int32_t gap;            // between the number and the date on one line
  int32_t top_cursor;     // where the body's first free line begins
};
struct PageMarkSpots {
  int32_t x[2], y[2];     // left edge and reference line, from the body's top left
  int32_t top_taken;      // body height taken at the top (0: the line is in the margin)
  int32_t bottom_taken;   // and at the bottom
};
// Where the two go: a line at the top and one at the bottom, each in its
// margin when the margin has room for twice the line, else on the body's
// first or last line. On a line the number stands outermost: rightmost on
// the right, leftmost on the left; centred ones are centred.
PageMarkSpots pso_page_mark_spots(const PageMark marks[2], const PageMarkArea& area);

// The lines written before each newly begun minipage of pdfmark output.
constexpr std::string_view kPdfmarkPrologue[] = {
    "/pdfmark where {pop} {userdict /pdfmark /cleartomark load put} ifelse",
    "/languagelevel where {pop languagelevel}{1} ifelse 2 lt {  userdict (<<) cvn ([) load put  userdict (>>) cvn (]) "
    "load put } if",
};
