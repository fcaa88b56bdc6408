// wzcmchr: an integer written right-justified into a blank-padded field.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// The decimal digits of value, a minus sign before a negative one, right-
// justified in a field of `length` bytes with blanks on the left; 0. When the
// digits and sign do not fit, the field is all "*" and the answer 0x8000200D.
// The most negative value is written without overflow.
Status wzcmchr(int64_t value, char* field, int32_t length);
