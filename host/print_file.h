// The procedure output (the print file): the lines a procedure prints, apart
// from the log. The command writes them to its standard output; tests capture
// them in a string.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/status.h"

// Where printed lines go: a stream (standard output by default) or a string.
void host_print_set_stream(std::FILE* stream);
void host_print_capture(std::string* sink);
// Writes one formatted line (printf directives).
Status xpsout(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line whose first byte is its carriage control ('1' starts a new
// page, anything else a plain line); the text follows that byte.
Status xpoflsh(const char* line, int32_t length);
// Starts a new page: the next line is written after a form feed.
void xppage();
// The task timing block: its first word is a reading of a steady clock in
// milliseconds; the difference of two readings is the time between them.
void wttinfo(int64_t* block);
