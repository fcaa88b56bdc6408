// The line engine: cuts a formatted string (gen_string.h) into pieces,
// measures stretches of pieces in device units, scores the places where a line
// may end, chooses line ends within a width, computes the leading between two
// stacked lines and draws a laid-out line (fonts, colours, raw device text,
// images and leaders) on the drawing device of the page globals.
//
// Lengths are int32 device units; doubles are truncated toward zero and a
// value that is not a number becomes 2147483647. References ("S:", "I:")
// inside the text are handles (gen_refs.h): one that finds nothing is skipped.
#pragma once
#include <cstdint>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/page_globals.h"

// Piece flags (what get_piece reports).
namespace piece {
constexpr int32_t a = 0x1;
constexpr int32_t indent_here = 0x2;  // "m", "z": the position after it is the hanging indent
constexpr int32_t h = 0x4;
constexpr int32_t symbol = 0x10;      // special characters, "P" 1
constexpr int32_t second = 0x20;      // "P" 2
constexpr int32_t third = 0x40;       // "P" 3
constexpr int32_t variants = 0xF0;
constexpr int32_t environment = 0x100;  // "S:"
constexpr int32_t raw = 0x200;          // "R"
constexpr int32_t line_break = 0x400;   // "n"
constexpr int32_t report_0x10 = 0x800;  // "P" 4
constexpr int32_t set_bit2 = 0x1000;    // "P" 5
constexpr int32_t clear_bit2 = 0x2000;  // "P" 6
constexpr int32_t leaders = 0x4000;     // "P" 7
constexpr int32_t leader_end = 0x10000; // "P" 8
constexpr int32_t single = 0x100000;    // on entry: every command ends the piece
}  // namespace piece

// Caller flags of measure_line, ok_break and next_line.
namespace lineflag {
constexpr int32_t no_skip = 0x1;       // bit 1: no leading blanks skipped, no break scoring
constexpr int32_t bit2 = 0x2;          // bit 2: blank breaks score 5 flat
constexpr int32_t negate_weak = 0x4;   // bit 4: a weak chosen break gives a negative length
constexpr int32_t line_broken = 0x8;   // bit 8: the break was an "n" command
constexpr int32_t report_0x10 = 0x10;
constexpr int32_t image = 0x100;
constexpr int32_t text = 0x200;
}  // namespace lineflag

constexpr int32_t kMaxUnits = 2147483647;
constexpr int32_t kStandardUnitsPerInch = 150;  // images: natural sizes are pixels at 150 per inch

// Truncates toward zero; not a number and beyond int32 clamp (NaN 2147483647).
int32_t to_units(double value);

// ---- Pieces ----
// The position after the piece starting at `start` (null when start is at or
// past end). *flags: only piece::single is read; it then holds the piece's
// flags. *text and *length: the piece's text (length 0 for commands only);
// *image: the image record of an "I:" reference, or null.
const char* get_piece(PageGlobals* g, const char* start, const char* end, int32_t* length, int32_t* hard_spaces,
                      int32_t* flags, const char** text, ImageRecord** image);

// ---- Fonts and colours of an environment record ----
// The font object's record (attribute 626) of the font in slot 107, or null.
FontData* record_font(AttributeItem* record);
// The colour of slot 56 as RGB, or -1 when the record has none.
int32_t record_colour(AttributeItem* record);
// The colour of any colour slot (background 55, border 57, link 53) as RGB, or -1.
int32_t record_slot_colour(AttributeItem* record, int32_t slot);
// The record's font (else *font as passed, else the page globals' default,
// written back), colour and horizontal justification letter; out values stay
// as they were where the record has nothing.
void set_style_(PageGlobals* g, AttributeItem* record, FontData** font, int32_t* colour, char* justification);
// The same after taking the record of the last environment reference read,
// when there is one (flag 1 clears it from the page globals).
void update_style(PageGlobals* g, AttributeItem** record, FontData** font, int32_t* colour, char* justification,
                  int32_t flags);
// Sets the colour on the drawing device unless it is current; the device's status.
Status set_color(PageGlobals* g, int32_t colour);
// One character's advance in device units (status 0 or the device's failure).
int32_t char_size(PageGlobals* g, FontData* font, int32_t character, Status* status, int32_t mode);
// The device font of a variant (piece flags), derived once and kept in the font record.
DeviceFont* get_spcl_font(PageGlobals* g, FontData* font, int32_t flags);

// ---- Measuring ----
Status measure_line(PageGlobals* g, const char* text, int32_t length, AttributeItem* record, LineExtent* out,
                    int32_t* caller_flags);
// Whether a text holds no command and no special character: one plain piece.
inline bool plain_text(const char* text, int32_t length) {
  for (int32_t k = 0; k < length; ++k)
    if (static_cast<unsigned char>(text[k]) <= static_cast<unsigned char>(esc::special_4)) return false;
  return true;
}
// measure_line for a text known to hold no command and no special character
// (one plain piece): the same result, without cutting the text into pieces.
Status measure_plain(PageGlobals* g, const char* text, int32_t length, AttributeItem* record, LineExtent* out,
                     int32_t* caller_flags);
// What measuring a plain text in a record's font depends on besides the text,
// in values that can be compared: the font's width table (by its serial, which
// no other table shares), the font's ascent and descent (a line is at least
// that high), the hanging indent and the scales. `digits_alike`: any digit of
// a text can stand for any other without changing what it measures (the
// digits advance alike and their ink stays within the font's height).
struct PlainMeasureContext {
  uint64_t table;
  int32_t ascent, descent, indent;
  double scale_x, scale_y;
  bool digits_alike;
};
// False when the device measures text its own way (no width table) or the
// record has no font: such measures are not compared.
bool plain_measure_context(PageGlobals* g, AttributeItem* record, PlainMeasureContext* out);
// The size of an image in device units (the image size rule).
void image_size(PageGlobals* g, const ImageRecord* image, int32_t* width, int32_t* height);

// ---- Breaking ----
int32_t ok_break(PageGlobals* g, const char* text, int32_t position, int32_t length, int32_t* skip,
                 int32_t* caller_flags);
int32_t next_line(PageGlobals* g, const char* text, int32_t length, int32_t limit, AttributeItem* record,
                  int32_t* position, int32_t* leading_skip, LineBox* box, int32_t* caller_flags);
int32_t get_leading(const FontData* font, const LineBox* above, const LineBox* below);

// ---- Drawing ----
Status put_line(PageGlobals* g, const char* text, int32_t length, int32_t x, int32_t y, AttributeItem* record);
// colour: RGB, or -1 for the default.
Status put_rect(PageGlobals* g, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour);

// The current minipage (never null).
inline MinipageRecord* current_minipage(PageGlobals* g) {
  const int32_t level = g->minipage_depth >= 0 && g->minipage_depth < kMinipageLevels ? g->minipage_depth : 0;
  return &g->minipages[level];
}
// Widens the current minipage's drawn extent to cover a rectangle.
void widen_extent(PageGlobals* g, int32_t left, int32_t top, int32_t right, int32_t bottom);
