// The escape-command encoding of formatted strings, byte for byte the same in
// every destination that reads or writes one.
//
// Bytes 1, 2 and 4 are special characters. Byte 3 introduces a command: byte 3,
// an optional number (an optional "-", digits, optionally "." and more digits),
// one command character, then the command's own data:
//
//   byte 3 + the escape character   the escape character as text
//   byte 3 + byte 3                  the escape character as text when printable, else "%"
//   byte 3 + "%"                     "%" as text
//   byte 3 + "S:" + 16 digits        environment reference (a handle, see gen_refs.h)
//   byte 3 + "I:" + 16 digits        image reference (a handle)
//   byte 3 + number + "R" + bytes    that many bytes of raw device text
//   byte 3 + [number] + "n"          line break (the number is a line count)
//   byte 3 + "_"                     hard space
//   byte 3 + "m"                     mark: the hanging-indent position of the next lines
//   other letters                    read by the line engine (P, a, h, w, z, x, y, <, >, @)
//
// The 16 digits are upper-case hexadecimal, most significant byte first.
#pragma once
#include <cstdint>

namespace esc {
constexpr char special_1 = 1;
constexpr char special_2 = 2;
constexpr char introducer = 3;
constexpr char special_4 = 4;

constexpr char line_break = 'n';
constexpr char hard_space = '_';
constexpr char mark = 'm';
constexpr char raw_text = 'R';
constexpr char percent = '%';
constexpr char environment = 'S';
constexpr char image = 'I';
constexpr char reference_colon = ':';
constexpr char page_count = '@';    // the total page count, filled in when the pages are replayed
constexpr char group_open = '<';    // a group aligned as a whole once the count is known
constexpr char group_close = '>';

// "(*ESC*)": the introducer users can always type.
constexpr char kEscWord[] = "(*ESC*)";
constexpr int32_t kEscWordLength = 7;

constexpr int32_t kDigits = 16;     // digits of an encoded reference
constexpr int32_t kReference = 19;  // byte 3, the letter, ":" and the digits
}  // namespace esc

// Writes the 16 upper-case hexadecimal digits of a value, most significant byte
// first; returns the position after them.
char* set_encoded(char* out, uint64_t value);
// Reads 16 upper-case hexadecimal digits; false when one is anything else.
bool get_encoded(const char* text, uint64_t* value);
// True when text (with `remaining` bytes) starts a reference command after its
// byte 3: "S:" or "I:" and 16 digits are all there.
bool esc_reference_at(const char* text, int32_t remaining, char letter);
// True when the bytes after a byte 3 (`remaining` of them) form a command that
// only the engine itself may write: a reference ("S:" or "I:") or raw text (a
// number, then "R"). User text that spells one gets it written as text.
bool esc_reserved_command(const char* text, int32_t remaining);
