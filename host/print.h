// Print services the system reads: the output line size.
#pragma once
#include <cstdint>

// The line size of the print file: the LINESIZE option, 64 when it is not set.
int32_t xpoutl();
// Tests: a line size to answer instead of the option (0 ends the override).
void host_print_line_size_override(int32_t size);
