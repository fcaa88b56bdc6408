// The byte rules of text cleaning that a caller may apply before asking the
// document to clean: whether a text would come back byte for byte lets a
// table cell write its text as it stands. Inline, so that the destination
// modules share the one rule with the text-output document.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/text/document.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

struct CleanRule {
  bool wrap;              // long text is broken at blanks
  bool blank_mode;        // blanks are special characters too
  bool print_directives;  // '%' starts a directive
  uint8_t escape;         // the session's escape byte (0: none)
  bool value_text = false;  // a data value: byte 0x03 is no escape in it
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

// Whether a byte has a rule of its own: the blank, 0x03, '%' and '('. They
// all lie below '@' (digits too): one test of a mask lets the others by.
inline bool genio_own_rule(uint8_t c) {
  constexpr uint64_t kOwnRule = uint64_t{1} << 0x03 | uint64_t{1} << ' ' | uint64_t{1} << '%' | uint64_t{1} << '(';
  return c < 64 && (kOwnRule >> c & 1);
}

// Whether cleaning can only copy the byte as it is.
inline bool genio_plain_byte(const GenioDocData* d, uint8_t c, const CleanRule& rule) {
  if (genio_own_rule(c)) {
    if (c == ' ') return !rule.wrap && !(rule.blank_mode && d->map[c]);
    // 0x03 (but in a value), '(' and a directive's '%'
    if (c == '%' ? rule.print_directives : c != 0x03 || !rule.value_text) return false;
  }
  return !d->map[c] && c != rule.escape;
}

// The session's escape byte, as cleaning reads it.
inline uint8_t genio_session_escape(const GenioDocData* d) {
  const SessionControlBlock* b = d->session ? d->session : yolv::yolggcb(host_current_context());
  return b ? static_cast<uint8_t>(b->escape_char) : 0;
}

// The escape byte in force in a text: in a data value the internal escape
// byte 0x03 is text even when it is also the session's escape character (its
// default), so that a value keeps every byte; an escape character the user
// set to another byte still acts.
inline uint8_t genio_text_escape(uint8_t session_escape, bool value_text) {
  return value_text && session_escape == 0x03 ? 0 : session_escape;
}

// Whether a byte may be changed by cleaning under some rule with the escape
// byte given: what an entry of the document's table `ruled` holds.
inline uint8_t genio_ruled_byte(const GenioDocData* d, uint8_t c, uint8_t escape) {
  return d->map[c] != 0 || genio_own_rule(c) || c == escape;
}

// Makes the table of ruled bytes again from the map (after the map changes).
inline void genio_build_ruled(GenioDocData* d, uint8_t escape) {
  for (int c = 0; c < 256; ++c) d->ruled[c] = genio_ruled_byte(d, static_cast<uint8_t>(c), escape);
  d->ruled_escape = escape;
}

// The table of ruled bytes for the escape byte given: the entry of the one it
// held is made again first.
inline const uint8_t* genio_ruled(GenioDocData* d, uint8_t escape) {
  if (d->ruled_escape != escape) {
    const uint8_t old = d->ruled_escape;
    d->ruled_escape = escape;
    d->ruled[old] = genio_ruled_byte(d, old, escape);
    d->ruled[escape] = 1;
  }
  return d->ruled;
}

// The length of the run of unruled bytes at the start of `text`: one table
// load a byte, four bytes a test.
inline size_t genio_unruled_run(const uint8_t* ruled, std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4)
    if (ruled[bytes[i]] | ruled[bytes[i + 1]] | ruled[bytes[i + 2]] | ruled[bytes[i + 3]]) break;
  while (i < text.size() && !ruled[bytes[i]]) ++i;
  return i;
}

// The length of the run of bytes at the start of `text` that cleaning copies
// as they stand: the rule itself is asked only for a ruled byte.
inline size_t genio_plain_run(GenioDocData* d, std::string_view text, const CleanRule& rule) {
  const uint8_t* ruled = genio_ruled(d, rule.escape);
  size_t i = genio_unruled_run(ruled, text);
  for (; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (ruled[c] && !genio_plain_byte(d, c, rule)) break;
  }
  return i;
}

// genio_clean_copies for a text holding a ruled byte: the rule is asked,
// wrapping first. Apart, so that the usual check stays small in its caller.
[[gnu::noinline]] inline bool genio_clean_copies_ruled(GenioDocData* d, std::string_view text, int32_t width,
                                                       bool blank_mode, uint8_t escape) {
  CleanRule rule{false, blank_mode, false, escape};
  int64_t threshold = 0;
  genio_wrap_rule(d, static_cast<int64_t>(text.size()), width, &rule.wrap, &threshold);
  return genio_plain_run(d, text, rule) == text.size();
}

// Whether clean_string (without print directives) would copy each byte of
// the text as it stands at that width and blank mode (a text of blanks only
// is cleaned whatever its bytes: see genio_clean_keeps). Always inline: a
// table asks it of every cell.
[[gnu::always_inline]] inline bool genio_clean_copies(GenioDocData* d, std::string_view text, int32_t width,
                                                      bool blank_mode) {
  const uint8_t escape = genio_session_escape(d);
  // Wrapping decides only what a blank does: a text without a ruled byte
  // (the usual data value) needs no look at it.
  if (genio_unruled_run(genio_ruled(d, escape), text) == text.size()) return true;
  return genio_clean_copies_ruled(d, text, width, blank_mode, escape);
}

// Whether clean_string (without print directives) would give the text back
// byte for byte at that width and blank mode; a text of blanks only is
// always cleaned.
inline bool genio_clean_keeps(GenioDocData* d, std::string_view text, int32_t width, bool blank_mode) {
  return text.find_first_not_of(' ') != std::string_view::npos && genio_clean_copies(d, text, width, blank_mode);
}
