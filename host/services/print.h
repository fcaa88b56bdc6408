// Print services the system reads and drives: the output line size, the
// lines a task prints, a routine that captures them while attached, the print
// options, and a new page.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/core/status.h"

// The line size of the print file: the LINESIZE option, 64 when it is not set.
int32_t xpoutl();
// Tests: a line size to answer instead of the option (0 ends the override).
void host_print_line_size_override(int32_t size);

namespace printopt {
constexpr int32_t suppress = 35;  // non-zero: the print file gets no lines (captures still do)
}  // namespace printopt

// Sees every printed line while it is attached (carriage: the line's
// carriage-control byte, '1' for the first line of a page). A failure is
// logged by the printer and printing goes on.
using PrintCapture = Status (*)(void* arg, const char* line, int32_t length, int32_t carriage);
// Attaches a capture; the newest one sees the lines. Lines longer than
// `line_size` reach it cut to that size. The handle detaches it.
Status xpyolac(PrintCapture capture, int32_t line_size, void* arg, void** handle);
Status xpyoldc(void* handle);
// Print options (printopt); unknown numbers: bad_item.
Status xpopset(int32_t option, int32_t value);
int32_t xpopget(int32_t option);
// The next printed line starts a new page.
Status xppage();
// Lines left on the page of the procedure output (PAGESIZE, 60 when not set),
// counting the lines printed since the last page began.
int32_t host_print_lines_left();
// The task prints one line.
Status xpline(const char* text, int32_t length, int32_t carriage = ' ');

// Where the print file's lines go: the front end writes them out, tests keep
// them. Null: the print file (host/services/print_file.h).
using PrintSink = void (*)(void* arg, std::string_view line, int32_t carriage);
void host_print_sink(PrintSink sink, void* arg);
