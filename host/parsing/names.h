// The host's naming rules: what makes a text a valid name for data-set
// variables, columns, output objects and path levels.
//
// Name modes:
//   0  the host default; the same rules as 3
//   1  short upper-case names: as 3, letters upper-cased, at most 8 characters
//   2  upper-case names: as 3, letters upper-cased, at most 32 characters
//   3  ordinary names: the first character a letter or "_", the others letters,
//      digits or "_"; at most 32 characters
//   4  any characters, at most 32, not all blank
//
// Making a name (modes 0 to 3): leading and trailing blanks are dropped; every
// character that is not a letter, a digit or "_" (by the host's character
// table, so bytes of multi-byte characters too) becomes "_"; a name that would
// start with a digit gets "_" in front; the name is then cut to its maximum.
// Mode 4 keeps every character, drops trailing blanks only and cuts to 32. A
// text that leaves nothing (empty or all blank) becomes "_".
//
// A name is valid for a mode exactly when making it a name changes nothing
// (trailing blanks aside): so in modes 1 and 2 a lower-case letter is not valid.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace namemode {
constexpr int32_t host_default = 0;
constexpr int32_t short_upper = 1;
constexpr int32_t upper = 2;
constexpr int32_t ordinary = 3;
constexpr int32_t any = 4;
}  // namespace namemode

// The longest name of a mode (8 for mode 1, else 32); 0 for an unknown mode.
int32_t zname_limit(int32_t mode);

// The name mode the host option VALIDVARNAME asks for: "7" gives 3, "P" gives 2,
// "6" gives 1, "N" gives 4 (first character, either case); anything else, or no
// value, gives 0.
int32_t zname_option_mode();

// Makes the `length` bytes at `text` a valid name of the mode in place, blank-
// padded to `length`. The leading "_" before a digit takes one byte, so callers
// leave one blank of room after the text. Answers the name's length, or -1 (the
// text untouched) for an unknown mode, a null text or a negative length.
int32_t zname(int32_t mode, char* text, int32_t length);

// 1 when the text (trailing blanks ignored) is a valid name of the mode, else 0.
int32_t znamver(int32_t mode, const char* text, int32_t length);

// The valid name of the mode made from a text, as a string of its own; empty
// for an unknown mode.
std::string znamfix(int32_t mode, std::string_view text);

// Splits a dotted name ("library.member", "a.b.c") into its levels, at most
// `max_parts` of them, into `parts` (views into the text). Every level must be
// a valid ordinary name (mode 3); with two or more levels the first (the
// library) is at most 8 characters. Answers 0, or 1 when the text cannot be
// split so (empty, a level empty or not a name, too many levels, a library too
// long); `parts` is then empty.
int32_t znamdiv(std::string_view text, int32_t max_parts, std::vector<std::string_view>* parts);
