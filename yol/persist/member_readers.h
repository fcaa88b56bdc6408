// The readers of stored members meet bytes that nobody has checked. This entry
// point runs one of them over such bytes, with everything it needs made and
// dropped around it, so that a fuzz target and an ordinary test can feed the
// same inputs to the same code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"
#include "host/core/tasks.h"

// The first byte of an input names its reader.
namespace member_reader {
constexpr uint8_t strings = 0;     // the "_strings_" member alone
constexpr uint8_t bag_items = 1;   // property-bag items up to the member's end
constexpr uint8_t scalar_set = 2;  // a scalar set: its count, then its pairs
constexpr uint8_t object = 3;      // an object header and the object's body
constexpr uint8_t metadata = 4;    // a table data object's "_metadata_", restored into a new YOL.DATA
}  // namespace member_reader

// An input: the reader's byte, a big-endian uint32 length L, L bytes of a
// "_strings_" member (the string table the other readers take their strings
// from), then the member the reader reads. The reader runs with a pool and a
// string store of its own, made in the context's session; every object it
// creates is deleted and the pool dropped before the call returns. Answers
// the reader's status (0x80122018 for an input too short to name its parts
// or an unknown reader).
Status read_member_input(TaskContext* context, const uint8_t* data, size_t size);
