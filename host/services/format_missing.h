// Two small format services the report views use for missing cells: the
// missing value written into a numeric field, and whether a format name is
// one the user defined (rather than one of the host's built-in formats).
#pragma once
#include <cstdint>

#include "host/core/status.h"

// Writes the missing value's character (" _.A..Z", host/formats/format_values.h)
// right-aligned in `width` blanks of `out`, as a numeric format shows it.
// fmtst::bad_request for no output, a width below 1, or a value that is not
// missing; `decimals` is taken for the caller's format and changes nothing.
Status zfmmiss(int32_t width, int32_t decimals, double value, char* out);

// Looks a format name (blank-padded, `length` characters) up among the
// formats the user defined in the session's WORK library. kind 'F' asks for a
// format (the only kind kept). 0 when there is one; fmtst::not_found
// (0x8001D831) when not; fmtst::bad_spec for a name that names no entry.
Status yfubfmt(const char* name, int32_t length, char kind);
