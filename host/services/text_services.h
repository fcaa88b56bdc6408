// Text services for writers of output text: where characters begin in a UTF-8
// text, splitting a text into words at blanks, upper-casing, and converting a
// UTF-8 text into an output encoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/core/status.h"

namespace txst {
// wztxcm2s: the destination cannot hold the converted text.
constexpr Status no_room = st::make(0x80002036u);
// wztxcm2s: the text is not valid UTF-8.
constexpr Status bad_text = st::make(0x80002037u);
// wztxcod: the destination is too small.
constexpr Status too_small = st::make(0x80002011u);
}  // namespace txst

// 1 when the byte at `position` begins a character of the UTF-8 text (a lead
// byte or a single byte), 0 when it continues one or lies outside the text.
int32_t wzsxoff(const char* text, int32_t length, int32_t position);

// The length in bytes (1 to 4) of the well-formed UTF-8 character that begins
// the text, or 0 when it begins with no such character (a stray continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF, or a character
// cut short by the text's end). An empty text gives 0.
size_t utf8_character_length(std::string_view text);

// 1 when the text holds a point where it may be split into words (a blank
// between two non-blank bytes), else 0. The mode is kept for callers; every
// mode splits at blanks.
int32_t ztxany(int32_t mode, const char* text, int32_t length);

// The next word of the text: *position is where the search starts (0 at
// first). On return *start and *word_length give the word (a run of non-blank
// bytes) and *position the byte after it; *position becomes -1 when no word is
// left.
void ztxnext(int32_t mode, const char* text, int32_t length, int32_t flags, int32_t* position, int32_t* start,
             int32_t* word_length);

// Upper-cases the ASCII letters of a text in place.
void wzstrup(char* text, int32_t length);

// Converts a UTF-8 text into the encoding with the given code (host/core/encodings.h)
// into `destination`, whose capacity is *length on entry; *length is the
// converted length on return. 0 on success; txst::no_room when the result does
// not fit (nothing counts as written), txst::bad_text for an invalid text,
// encst::unknown for an unknown code. Code 0 copies the text.
Status wztxcm2s(const char* source, int32_t source_length, char* destination, int32_t* length, int32_t flags,
                int32_t code);
// The most bytes a text of `source_length` bytes can take in the encoding.
int32_t wztxcm2s_bound(int32_t source_length, int32_t code);

// Converts a text between two encodings (codes of host/core/encodings.h; 0 on
// either side is the session's encoding) into `destination`, whose capacity is
// *length on entry; *length is the converted length on return. When the
// destination is too small: txst::too_small, and *length the capacity that is
// sure to do. txst::bad_text for a text invalid in its encoding.
Status wztxcod(int32_t from, int32_t to, const char* source, int32_t source_length, char* destination,
               int32_t* length);
