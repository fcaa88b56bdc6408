// The records of the page-count recorder's work file (page_recorder.h): an
// operation byte, its 32-bit fields, and for some a counted byte string.
// Marks are written item by item (key, value kind, value; nested lists in
// place), so that a mark read back is equal to the one written.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/graphics/pdfmark.h"
#include "host/core/status.h"

namespace pgop {
constexpr uint8_t orgn = 1, eras = 2, flsh = 3, back = 4, sclr = 5, mode = 6, styl = 7, clip = 8, font = 9, dot = 10,
                  move = 11, draw = 12, line = 13, rect = 14, arc = 15, pie = 16, text = 17, mark = 18, wime = 19;
constexpr uint8_t end = 0xFF;  // "*EOF*" follows
}  // namespace pgop

// The count of 32-bit fields of an operation (the clip count, the text's x,
// y and kind, the mark's one unused field); -1 for no such operation.
int32_t pgof_fields(uint8_t op);

// The room laid out for the page count while it is unknown: three wide
// glyphs hold a count of four digits in any face (five in most), so that a
// group that keeps its right edge or its centre never moves left over what
// stands beside it.
inline constexpr std::string_view kPgofCountRoom = "@@@";

// The text as it is measured while the count is unknown: group marks
// (ESC '<' with its letter, ESC '>') take no room, the placeholder ESC '@'
// the room of kPgofCountRoom.
std::string pgof_measured_text(std::string_view text);
// The text as drawn with the count known: group marks dropped, placeholders
// replaced by the count.
std::string pgof_drawn_text(std::string_view text, int32_t count);

// A copy of an image file made for the replay, under a name of its own in
// `directory` (the temporary directory when empty); empty when it cannot be
// made.
std::string pgof_keep_image(const std::string& source, const std::string& directory);

// A mark as bytes, and back. The rebuilt mark points into `keep`, which must
// live as long as it is used.
Status pgof_write_mark(const PdfmarkSpec& mark, std::string* out);
struct PgofMarkStore {
  std::deque<std::string> texts;
  std::deque<std::vector<PdfmarkItem>> lists;
};
Status pgof_read_mark(std::string_view bytes, PdfmarkSpec* mark, PgofMarkStore* keep);
