// The output line of the print services: a line being put together column by
// column before it is written to the procedure output (or to the log, when
// the print services are pointed at it), with what a printer of pages needs
// to know about it.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// The widest line the print services put together.
constexpr int32_t kOutputLineMax = 256;

struct OutputLine {
  int32_t line_size;   // columns of a printed line (LINESIZE; the log: kOutputLineMax)
  int32_t lines_left;  // lines left on the page, this line included
  int32_t margin;      // left margin: 1 prints from the first column
  int32_t column;      // where the next text goes, from 0
  // Byte 0 is the carriage-control byte; text column c is at byte c + 1.
  char buffer[kOutputLineMax + 2];
  char line_class;     // 'h' a heading line, 'd' a data line
  bool centre;         // the CENTER option: printers centre what they print
  // The output is one unpaged run of lines (the log): whatever a printer
  // prints needs one line of the page and never starts a page.
  bool single_line;
  bool pending;        // something was written since the line was last ended
};

// The task's output line, its page figures brought up to date.
OutputLine* xpoutl(int32_t which);
// Writes text at the current column and moves the column after it. Nothing
// goes past the line size: a longer text is cut.
Status xpfmtc(const char* text, int32_t length);
// Writes `count` copies of a character the same way.
Status xpfmtcr(char c, int32_t count);
// Ends the current line: when anything was written on it, it goes out after
// `margin - 1` blanks, without trailing blanks; the line is then empty at
// column 0. Ending an empty line writes nothing.
Status xpoflsh(int32_t which);
// Ends the current line and writes `count` empty lines.
Status xpskip(int32_t count);
// xpselec (host/core/log.h) points the print services at the log or back at the
// procedure output; xpsout and the output line follow it.
// True while the print services write to the log.
bool host_print_to_log();
