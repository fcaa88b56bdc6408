// The procedure output (the print file): the lines a procedure prints, apart
// from the log. The command writes them to its standard output; tests capture
// them in a string.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/services/print.h"
#include "host/core/status.h"

// Where printed lines go: a stream (standard output by default) or a string.
void host_print_set_stream(std::FILE* stream);
void host_print_capture(std::string* sink);
// Writes one formatted line (printf directives) through `xpline`, so that a
// capture attached to the task sees it too; to the log instead while the
// print services are pointed at it (xpselec).
Status xpsout(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, always to the procedure output.
Status xpsprn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line whose first byte is its carriage control ('1' starts a new
// page, anything else a plain line); the text follows that byte.
Status xpoflsh(const char* line, int32_t length);
// Writes one line to the print file itself (a form feed first when the
// carriage byte is '1'). The task's printed lines reach it through `xpline`
// when no other sink is set.
void host_print_file_line(std::string_view text, int32_t carriage);
// The task timing block: its first word is a reading of a steady clock in
// milliseconds; the difference of two readings is the time between them.
void wttinfo(int64_t* block);
