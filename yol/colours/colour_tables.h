// The colour library's name tables. Internal to the colour library.
#pragma once
#include <array>
#include <cstdint>

namespace colour_tables {

// A basic colour: the name blank-padded to 7 characters, a zero byte, the bytes.
struct BasicColour {
  char name[7];
  char zero;
  uint8_t rgb[3];
};
static_assert(sizeof(BasicColour) == 11);
constexpr int32_t kBasicCount = 41;
extern const std::array<BasicColour, kBasicCount> spcols;

// A display-manager colour: the name blank-padded to 8 characters, a zero word,
// the device's colour number and the index in spcols of the colour used when
// no device answers.
struct DmColour {
  char name[8];
  int32_t zero;
  int32_t device;
  int32_t basic;
};
static_assert(sizeof(DmColour) == 20);
constexpr int32_t kDmCount = 15;
extern const std::array<DmColour, kDmCount> DMclrs;

// VORPELD words: prefixes (codes 1..13) and hues (codes 1..15), zero-padded.
constexpr int32_t kPrefixCount = 13;
constexpr int32_t kHueCount = 15;
inline constexpr char prefix[kPrefixCount][4] = {"VPA", "VLI", "VDA", "VDE", "PA", "BI", "LI",
                                                 "MO",  "ME",  "ST",  "DA",  "DE", "VI"};
inline constexpr char hue[kHueCount][4] = {"BL", "WH", "YG", "GR", "PK", "OL", "BR", "LG",
                                           "R",  "O",  "Y",  "G",  "B",  "P",  "V"};

// A VORPELD row: the two code bytes (prefix × 16 + first hue, second hue × 16 +
// third hue) and the colour's bytes; sorted by the code bytes.
struct ColcodeRow {
  uint8_t code[2];
  uint8_t rgb[3];
};
static_assert(sizeof(ColcodeRow) == 5);
constexpr int32_t kColcodeCount = 266;
extern const std::array<ColcodeRow, kColcodeCount> colcode;
// False for the rows whose colour is not known: such a name is no colour.
extern const std::array<bool, kColcodeCount> colcode_known;

// Colour-naming-system words, each table in the order it is searched.
constexpr int32_t kLiteCount = 9;
inline constexpr char lite_names[kLiteCount][11] = {"BLACK", "VERY DARK", "DARK",     "MEDIUM",   "VERY LIGHT",
                                                    "LIGHT", "WHITE",     "VERYDARK", "VERYLIGHT"};
inline constexpr int32_t lite_codes[kLiteCount] = {1, 2, 3, 4, 5, 6, 7, 2, 5};
inline constexpr double lite_values[8] = {0.5, 0.0, 0.25, 0.37, 0.5, 0.83, 0.67, 1.0};  // by code; 0: none
constexpr int32_t kLiteBlack = 1;
constexpr int32_t kLiteWhite = 7;

constexpr int32_t kSatCount = 5;
inline constexpr char sat_names[kSatCount][9] = {"GRAYISH", "GRAY", "MODERATE", "STRONG", "VIVID"};
inline constexpr double sat_values[6] = {1.0, 0.25, 0.0, 0.5, 0.75, 1.0};  // by code; 0: none
constexpr int32_t kSatGray = 2;

constexpr int32_t kHuishCount = 7;
inline constexpr char huish_names[kHuishCount][10] = {"BLUISH",   "PURPLISH",  "REDDISH", "ORANGISH",
                                                      "BROWNISH", "YELLOWISH", "GREENISH"};
constexpr int32_t kHuishBluish = 1;
constexpr int32_t kHuishGreenish = 7;

constexpr int32_t kHueNameCount = 7;
inline constexpr char hue_names[kHueNameCount][7] = {"BLUE", "PURPLE", "RED", "ORANGE", "BROWN", "YELLOW", "GREEN"};
inline constexpr double hue_values[8] = {0, 0, 60, 120, 160, 160, 180, 240};  // by code; 0: none
constexpr int32_t kHueBlue = 1;
constexpr int32_t kHueGreen = 7;

}  // namespace colour_tables
