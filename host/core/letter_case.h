// Upper- and lower-casing, one way for every caller: through the host's
// numbered translation tables (see host/core/anchor.h). Names are upper-cased
// through table 2 and lower-cased through table 1. The host runs single-byte:
// every byte is a character of its own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

// Translates count bytes through numbered table 0..4; source and destination
// may be the same bytes. st::bad_table for another table number; nothing to
// do (no bytes, or a count of 0 or less) answers 0.
Status host_translate(int32_t table, const void* source, void* destination, int32_t count);

char upper_char(char c);
char lower_char(char c);
std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);
