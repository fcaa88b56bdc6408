// Access codes of an entry of the template-store path: what the path manager
// may do with the store (the item-store names ask for them when they add the
// user's store, below the path manager itself).
#pragma once
#include <cstdint>

// Access codes of a path entry.
namespace osaccess {
constexpr int32_t read = 1;
constexpr int32_t write = 2;
constexpr int32_t update = 8;
constexpr int32_t any = 547;  // remove: any access
}  // namespace osaccess
