// The colour library: colour names to colours in a colour space, and the
// conversions between RGB, CMY, CMYK, HLS, HSV and gray.
//
// A name is one of (form codes; 0 is no colour):
//   1  "CX" and six hexadecimal digits rrggbb
//   2  "H" and seven hexadecimal digits hhhllss (HLS; hue modulo 360)
//   3  "GRAY" or "GREY" and two hexadecimal digits (further characters ignored)
//   4  eight hexadecimal digits ccmmyykk (CMYK)
//   5  "V" and seven hexadecimal digits hhhssvv (HSV; hue modulo 360)
//   6  words of the colour-naming system ("dark grayish blue")
//   7  a display-manager name (DMRED ...): the active graphics device's colour,
//      else a basic colour
//   8  a basic name (RED, CHARCOAL ...; compared on at most 7 characters)
//   9  a VORPELD abbreviation (VIR, "VI R" ...)
//  10  "#" and six hexadecimal digits rrggbb
//  11  a user colour: a three-byte binary value of the registry key
//      COLORNAMES\<table>, where <table> is the text value COLORNAMES\ACTIVE
// Names are upper-cased before they are recognised, and hold at most 80
// characters: a longer name is no colour (a warning says so).
//
// HLS hues put blue at 0, red at 120 and green at 240; HSV hues put red at 0,
// green at 120 and blue at 240.
#pragma once
#include "yol/include/colour_bytes.h"
#include <array>
#include <cstdint>

struct TaskContext;

namespace colour_space {
constexpr int32_t rgb = 0;
constexpr int32_t cmy = 1;
constexpr int32_t cmyk = 2;
constexpr int32_t hls = 3;
constexpr int32_t hsv = 4;
constexpr int32_t hsv2 = 5;  // the same as hsv
constexpr int32_t gray = 6;
constexpr int32_t rgb_bytes = 7;
}  // namespace colour_space

namespace colour_form {
constexpr int32_t none = 0;
constexpr int32_t cx = 1;
constexpr int32_t hls = 2;
constexpr int32_t gray = 3;
constexpr int32_t cmyk = 4;
constexpr int32_t hsv = 5;
constexpr int32_t cns = 6;
constexpr int32_t display_manager = 7;
constexpr int32_t basic = 8;
constexpr int32_t vorpeld = 9;
constexpr int32_t hash = 10;
constexpr int32_t user = 11;
}  // namespace colour_form

constexpr int32_t kLongestColourName = 80;

// A colour in a colour space. Components are 0..1 except hues (degrees):
//   RGB red, green, blue; CMY cyan, magenta, yellow; CMYK cyan, magenta,
//   yellow, black; HLS hue, lightness, saturation; HSV hue, saturation, value;
//   gray the level in the first; RGB bytes red, green, blue as three bytes at
//   the start of the first component (colour_bytes, set_colour_bytes).
struct ColourRecord {
  int32_t type;
  double black_generation;  // CMYK only: the share of the common gray that becomes black
  double c[4];
};


// Sets the type and the first three components.
void set_colour(ColourRecord* record, int32_t type, double a, double b, double c);
std::array<uint8_t, 3> colour_bytes(const ColourRecord& record);
void set_colour_bytes(ColourRecord* record, uint8_t red, uint8_t green, uint8_t blue);

// ---- The entry points ----
// The form code of a name; with a record, its components get the colour in the
// space of the record's type (the type itself is left as it is). An unknown
// name fills in RGB 0.5, 0.5, 0.5 converted to that space.
int32_t ggcolor(const char* name, int32_t length, ColourRecord* record, int32_t unused);
// The form code of a name; when it is not 0, the colour's bytes go to out.
int32_t getcolor(const char* name, int32_t length, ColourBytes* out);
// 1 when the name is a user colour of the active registry table (the record
// gets type 7 and the bytes), else 0.
int32_t regcolor(const char* name, int32_t length, ColourRecord* record);
// Exit handler of a task's name cache.
void ggcchln(TaskContext* context, int32_t handle);

// ---- Recognising names (upper-cased texts) ----
int32_t is_BASIC_clr(const char* name, int32_t length, int32_t* index);
void BASIC_id2clr(int32_t index, ColourRecord* record);
int32_t is_DM_clr(const char* name, int32_t length, int32_t* index);
void DM_id2clr(int32_t index, ColourRecord* record);
// The position found is the byte offset of the row's red byte in `colcode`.
int32_t is_VORPELD_clr(const char* name, int32_t length, int32_t* position);
void VORPELD_id2clr(int32_t position, ColourRecord* record);
// Changes the name in place: "-" and "_" become blanks.
int32_t is_CNS_clr(char* name, int32_t length, int32_t* code);
void CNS_id2clr(int32_t code, ColourRecord* record);

// The 1-based index of the first entry of a table of `count` entries, `width`
// bytes each (letters, zero-padded), whose letters begin the text after its
// leading blanks; the cursor moves past the blanks and the entry's letters.
// count + 1 when none does (the cursor still moves past the blanks).
int32_t ggclkup(const char** cursor, int32_t* remaining, const char* table, int32_t width, int32_t count);
// Binary search of a sorted table: the index of the entry whose first `width`
// bytes equal the key (both compared as blank-padded texts; a negative width:
// the entry is terminated by a zero byte within the stride), else
// -(insertion position) - 1.
int32_t zlkupc2(const char* key, int32_t length, const void* table, int32_t count, int32_t width, int32_t stride);
// The value of `count` upper-case hexadecimal digits; -1 for anything else.
int64_t gdcvhex(const char* text, int32_t count);

// ---- Conversions, in place (each sets the record's type) ----
void gray2rgb(ColourRecord* record);
// Writes note 121 of table 249 when a name is given and the colour was not a gray.
void rgb2gray(ColourRecord* record, const char* name, int32_t length);
void hls2rgb(ColourRecord* record);
void rgb2hls(ColourRecord* record);
void hsv2rgb(ColourRecord* record);
void rgb2hsv(ColourRecord* record);
void cmyk2rgb(ColourRecord* record);
void cmyk2cmy(ColourRecord* record);
void rgb2cmyk(ColourRecord* record);
void rgb2cmy(ColourRecord* record);
// One RGB component of an HLS colour.
double rgb(double m1, double m2, double hue);
