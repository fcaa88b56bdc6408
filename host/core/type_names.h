// The host's names of item value types, as traces and test lines show them.
#pragma once
#include <cstdint>

// "INT32", "DOUBLE", "TEXT" ...; "UNKNOWN" for a type the host does not know.
const char* wobprms(int32_t type);
