/*
 * Converts 64-bit sizes to int32 and, when one does not fit, sets the output to 0 and leaves the
 * size and its description as pending substitutions for the log.
 */
#include "host/core/narrowing.h"

#include <string>

#include "host/core/ids.h"
#include "host/core/log.h"

Status narrow_size(uint64_t size, std::string_view what, int32_t* out) {
  if (size <= static_cast<uint64_t>(INT32_MAX)) {
    *out = static_cast<int32_t>(size);
    return 0;
  }
  *out = 0;
  wrmksub({std::to_string(size), std::string(what)});
  return st::size_too_large;
}

Status narrow_size(uint64_t size, int16_t id, int32_t* out) {
  if (size <= static_cast<uint64_t>(INT32_MAX)) {
    *out = static_cast<int32_t>(size);
    return 0;
  }
  const char* name = attribute_id_name(id);
  // An id without a name gives its number, as in "the 164 item". This text is built on failure
  // only.
  const std::string what = "the " + (name ? std::string(name) : std::to_string(id)) + " item";
  return narrow_size(size, what, out);
}
