// The BY variables of an open data set: a procedure that reads a data set in
// by-groups names them (their variable numbers, and the addresses where the
// current observation's values live); the output system asks for them when a
// by-group starts (`xbyvinf`) and for the by-line text (`xbyline`).
#pragma once
#include <cstdint>

#include "host/stores/datasets.h"
#include "host/core/status.h"

namespace bystatus {
constexpr Status none = st::make(0x8001F8B6u);  // the handle has no BY variables
}  // namespace bystatus

// Names the BY variables of a data set (replacing earlier ones); count 0
// forgets them. The value addresses stay the caller's.
Status host_by_declare(DsHandle handle, const int32_t* numbers, void* const* values, int32_t count);

// The number of BY variables into *count; with room for them (capacity), their
// variable numbers and value addresses. bystatus::none when none were named.
Status xbyvinf(DsHandle handle, int32_t* count, int32_t* numbers, void** values, int32_t capacity);

// The by-line of the current values, "name=value" joined by blanks, cut to the
// capacity: numbers as the best form of 12 characters, texts without their
// leading and trailing blanks.
Status xbyline(DsHandle handle, char* buffer, int32_t capacity, int32_t* length);
