// Numbers as text for other modules: a double through a named host format,
// and the base64 text of a double's eight stored bytes.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// Formats value with the numeric format `name` (found in the current task's
// context) in a field of `width` characters with `decimals`, writing at most
// `output_length` characters. The text is then left-justified over the
// *length bytes of buffer (blanks after it), and *length becomes the text's
// length without blanks. Answers the lookup's failure, or the formatter's
// status (fmtst::no_fit when the field holds "*").
Status fmt_dbl(double value, int32_t width, int32_t decimals, int32_t output_length,
               const char* name, int32_t name_length, char* buffer, int32_t* length);

// The base64 text of value's eight bytes in their stored, big-endian form:
// always 12 characters, the last one "=", not terminated (callers give 16
// bytes). Answers the encoder's result: 0, or -1 for a buffer too small.
int32_t yoleb64(double value, char* buffer, int32_t buffer_size, int32_t* out_length);
