// The byte rules of text cleaning that a caller may apply before asking the
// document to clean: whether a text would come back byte for byte lets a
// table cell write its text as it stands. Inline, so that the destination
// modules share the one rule with the text-output document.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/text/document.h"
#include "host/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

struct CleanRule {
  bool wrap;              // long text is broken at blanks
  bool blank_mode;        // blanks are special characters too
  bool print_directives;  // '%' starts a directive
  uint8_t escape;         // the session's escape byte (0: none)
};

// Wrapping and its threshold, from the column width and the break settings.
inline void genio_wrap_rule(const GenioDocData* d, int64_t length, int32_t width, bool* wrap, int64_t* threshold) {
  if (width <= 0) return;
  const int64_t bw = d->break_width, bl = d->break_length;
  const double br = d->break_ratio;
  if (bl > 0 && bl < length) return;
  if ((bw > 0 && bw >= width) || (br > 0 && br * width <= length) || (bw == 0 && br == 0 && bl > 0)) {
    *wrap = true;
    *threshold = static_cast<int64_t>(d->wrap_multiplier) * (width + 3);
  }
}

// Whether cleaning can only copy the byte as it is.
inline bool genio_plain_byte(const GenioDocData* d, uint8_t c, const CleanRule& rule) {
  // The bytes with a rule of their own all lie below '@' (digits too): one
  // test of a mask lets the others by.
  constexpr uint64_t kOwnRule = uint64_t{1} << 0x03 | uint64_t{1} << ' ' | uint64_t{1} << '%' | uint64_t{1} << '(';
  if (c < 64 && (kOwnRule >> c & 1)) {
    if (c == ' ') return !rule.wrap && !(rule.blank_mode && d->map[c]);
    if (c != '%' || rule.print_directives) return false;  // 0x03, '(' and a directive's '%'
  }
  return !d->map[c] && c != rule.escape;
}

// The session's escape byte, as cleaning reads it.
inline uint8_t genio_session_escape(const GenioDocData* d) {
  const SessionControlBlock* b = d->session ? d->session : yolv::yolggcb(host_current_context());
  return b ? static_cast<uint8_t>(b->escape_char) : 0;
}

// Whether clean_string (without print directives) would give the text back
// byte for byte at that width and blank mode; a text of blanks only is
// always cleaned.
inline bool genio_clean_keeps(const GenioDocData* d, std::string_view text, int32_t width, bool blank_mode) {
  CleanRule rule{false, blank_mode, false, genio_session_escape(d)};
  int64_t threshold = 0;
  genio_wrap_rule(d, static_cast<int64_t>(text.size()), width, &rule.wrap, &threshold);
  for (char c : text)
    if (!genio_plain_byte(d, static_cast<uint8_t>(c), rule)) return false;
  return text.find_first_not_of(' ') != std::string_view::npos;
}
