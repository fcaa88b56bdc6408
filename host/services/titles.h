// TITLE and FOOTNOTE lines 1 to 10 of the run. Setting line n clears the lines
// after it; setting a line with no text clears it too, so line 1 with no text
// clears them all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

enum class TitleKind { title, footnote };

namespace titles {
constexpr int32_t kLines = 10;
constexpr size_t kMaxLength = 512;
constexpr Status bad_line = st::make(0x801E0001u);
constexpr Status too_long = st::make(0x801E0002u);
}  // namespace titles

// Sets line n (1 to 10) and clears n+1 to 10; empty text clears line n as well.
Status host_title_set(TitleKind kind, int32_t line, std::string_view text);
// The text of line n ("" when it is not set or n is out of range).
const std::string& host_title(TitleKind kind, int32_t line);
// The number of the last line that is set (0 when none is).
int32_t host_title_count(TitleKind kind);
// Clears every TITLE and FOOTNOTE line (between runs and tests).
void host_titles_reset();

// ---- The title services by the names the system calls ----
// The numbers of the last TITLE and FOOTNOTE lines set.
Status xtitinf(int32_t* titles, int32_t* footnotes);
// The text of a line: copies up to capacity bytes (not terminated) and sets the
// full length; with no buffer only the length is given.
Status xtittgt(int32_t line, char* buffer, int32_t capacity, int32_t* length);
Status xtitfgt(int32_t line, char* buffer, int32_t capacity, int32_t* length);
// Sets a line as `host_title_set` does.
Status xtittst(int32_t line, const char* text, int32_t length);
Status xtitfst(int32_t line, const char* text, int32_t length);

// The graphics library's own copy of the TITLE ('T') or FOOTNOTE ('F') lines,
// which graphs draw: rebuilt from the title store by ggtfupd after the lines
// changed. Another kind answers titles::bad_line.
Status ggtfupd(char kind);
const std::string& host_graphics_title(TitleKind kind, int32_t line);
