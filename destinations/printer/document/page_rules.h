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

// The lines written before each newly begun minipage of pdfmark output.
constexpr std::string_view kPdfmarkPrologue[] = {
    "/pdfmark where {pop} {userdict /pdfmark /cleartomark load put} ifelse",
    "/languagelevel where {pop languagelevel}{1} ifelse 2 lt {  userdict (<<) cvn ([) load put  userdict (>>) cvn (]) "
    "load put } if",
};
