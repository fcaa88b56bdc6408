// Reading one escape command of a formatted string: byte 3, an optional number
// (an optional "-", digits, optionally "." and the digits of a fraction) and
// the command character.
#pragma once
#include <cstdint>

struct EscapeCommand {
  bool ok;             // false: the number cannot be read or the command runs past the end
  bool has_number;
  int32_t number;
  int64_t fraction;    // the digits after "." as an unsigned integer
  int32_t fraction_digits;
  char command;
  const char* after;   // the byte after the command character
};

// The command whose byte 3 is at `p` (p < end).
EscapeCommand read_escape(const char* p, const char* end);
// True when the host's character classes call the character a letter, digit,
// punctuation or control character (the escape character then stands for itself).
bool escape_printable(char c);
