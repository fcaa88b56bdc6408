// Status codes shared by the host and every module. A status is negative on
// failure; codes are compared under the mask 0x803FFFFF.
#pragma once
#include <cstdint>

using Status = int32_t;

namespace st {
constexpr uint32_t kMask = 0x803FFFFFu;

constexpr Status make(uint32_t code) { return static_cast<Status>(code); }

// Class layer.
constexpr Status no_method = make(0x80008001u);        // no class in the chain has the selector
constexpr Status attr_not_set = make(0x80008002u);     // attribute not known / not set
constexpr Status class_not_found = make(0x80008008u);  // module lookup found no such class
constexpr Status bad_item = make(0x80008015u);         // unknown item id
constexpr Status too_few_items = make(0x80008021u);    // an item missing or of a value the method cannot take
constexpr Status assoc_absent = make(0x80008026u);     // associative array: key absent
constexpr Status iter_end = make(0x00008031u);         // iteration: nothing left
constexpr Status out_of_memory = make(0x80000803u);
constexpr Status short_read = make(0x80000000u);

// Text routines.
constexpr Status no_fit = make(0x8000200Du);           // number does not fit its width
constexpr Status bad_table = make(0x8000200Au);        // no such translation table

// Store and format layer.
constexpr Status entry_not_found = make(0x8001C006u);
constexpr Status end_of_file = make(0x0001C00Au);
constexpr Status end_of_directory = make(0x0001F8AFu);

// This system.
constexpr Status no_session_block = make(0x80122001u);
constexpr Status no_task_block = make(0x80122002u);
constexpr Status stream_unreadable = make(0x80122018u);
constexpr Status stream_not_written = make(0x80122019u);
constexpr Status reported = make(0x8012213Fu);         // failed and already reported

// Host.
constexpr Status lock_held = make(0x0000302E);        // wtstid: the caller holds the lock
}  // namespace st

inline bool failed(Status s) { return s < 0; }
inline bool status_is(Status s, Status code) {
  return (static_cast<uint32_t>(s) & st::kMask) == (static_cast<uint32_t>(code) & st::kMask);
}
