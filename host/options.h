// System options: set by the OPTIONS statement, read by name or by number.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/status.h"

namespace option {
constexpr int32_t debug = 4163;  // the diagnostic keywords (DEBUG=)
}

// Sets an option by name (case-insensitive); 0, or a failure for an unknown name.
Status host_option_set(std::string_view name, std::string_view value);
// Forgets every value set (between runs and tests).
void host_options_reset();
// A text option by name; 0x8001B009 when it has no value.
Status xoptcgt(std::string_view name, std::string* value);
// A character option by number into a buffer of up to capacity bytes.
Status xyrcgef(int32_t number, char* buffer, int32_t capacity, int32_t* length);
