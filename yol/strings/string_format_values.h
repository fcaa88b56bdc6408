// Helpers the expander and the value writers of the format language share.
#pragma once
#include <cstdint>

#include "host/core/letter_case.h"
#include "yol/strings/string_format.h"

namespace strfmt {

// The hexadecimal form of the low `bytes` bytes (4 for an int32, 8 for an
// int64) of a value, most significant first: two digits a byte. Width as for
// `fmtint`, except that no width gives the digits' own width; a field too
// narrow for the digits is filled with "*".
int32_t fmthex(int64_t value, int32_t bytes, char* out, int32_t width, int32_t room);

// The letters of the host's character table.
bool is_letter(char c);
// A valid name: a letter or "_" first, then letters, digits or "_".
bool is_valid_name(const char* text, int32_t length);

// The session's decimals limit (-1, no limit, without a session) and its print
// flag (option bit 0x400; 0 without a session).
int32_t decimals_limit_of(const StringManagerData* m);
int32_t print_flag_of(const StringManagerData* m);

}  // namespace strfmt
