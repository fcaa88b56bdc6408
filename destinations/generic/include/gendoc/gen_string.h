// Formatted strings: the text buffer of every text the formatting engine
// measures, breaks and draws, and of the text destinations' stream buffers.
// The bytes are in the session encoding; formatting is carried by escape
// commands (escape_codes.h). Users write inline escapes into their text (the
// escape character of the output statement, or "(*ESC*)"); `append_gen_string`
// turns them into commands.
//
// A GenString is a plain structure embedded in its owner. All zero is a valid
// empty string. Texts of up to 16 bytes live in the inline area; longer ones in
// a block of the pool the caller passes (the same pool every time for one
// string). The text is not terminated. The owner frees it with `free_gen_string`.
//
// Every environment reference in a string holds one reference (`bind`) to its
// environment; removing the text releases it.
//
// How the text destinations use it (no page globals: pass null and flag 8):
//   GenString s{};
//   append_gen_string(nullptr, pool, &s, text, n, kNoSplit, genflag::verbatim);
//   ... s.text, s.length ...
//   free_gen_string(pool, &s);
// To copy a formatted string made by this engine (its references are kept and
// bound), pass genflag::formatted instead.
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct Pool;
struct PageGlobals;
struct Object;

struct GenString {
  int32_t length;    // bytes in use
  int32_t capacity;  // bytes of the text area; 0 while nothing is held
  char* text;        // the inline area below, or a pool block
  char inline_area[16];
};

constexpr int32_t kGenInline = 16;
constexpr int32_t kGenSlack = 25;  // bytes a growing block gets beyond what is needed

namespace genflag {
constexpr int32_t protect_blanks = 1;  // every blank becomes a hard space
constexpr int32_t percent = 2;         // "%" is an introducer too (z-codes)
constexpr int32_t prepend = 4;         // the new text goes before the old
constexpr int32_t verbatim = 8;        // bytes copied unchanged (no escapes, split or blanks)
constexpr int32_t keep_blanks = 16;    // with a split character, blanks stay blanks
// The text is a formatted string of this engine: copied unchanged, its
// references kept and bound. Verbatim text from elsewhere gets any byte 3 that
// would spell a reference or raw text written as text instead.
constexpr int32_t formatted = 0x100;
}  // namespace genflag

// Split character argument: below -128 none; -1 takes it from the text's first
// character (when that is a single-byte character other than a letter, digit,
// blank, "-" or "_", and removes it); from -128 up it is the character itself.
constexpr int32_t kNoSplit = -129;
constexpr int32_t kSplitFromText = -1;

// Releases the references in the string's text (item 3327 = 0), empties it and
// appends. Returns 0 or the failure of growing the buffer.
Status set_gen_string(PageGlobals* globals, Pool* pool, GenString* s, const char* text, int32_t length,
                      int32_t split, int32_t flags);
// Appends (or with genflag::prepend, prepends) text, translating inline escapes
// unless genflag::verbatim. A null text reserves `length` bytes for the caller
// to fill. Escape translation reads the escape settings, the document and the
// string manager from the page globals; without them pass genflag::verbatim.
// A failure to grow logs message 591 (with globals and a document, which is
// then marked failed) and answers 0x8012213F; nothing is written.
Status append_gen_string(PageGlobals* globals, Pool* pool, GenString* s, const char* text, int32_t length,
                         int32_t split, int32_t flags);
// Releases every reference of the text (stopping at the first failing
// release), gives the block back to the pool, zeroes the string. Returns the
// last release status, 0 when there was none.
Status free_gen_string(Pool* pool, GenString* s);

namespace envscan {
constexpr int32_t bind = 0;
constexpr int32_t release = 1;       // release, deleting an environment at zero references
constexpr int32_t release_keep = 5;  // release, keeping it at zero
}  // namespace envscan
// Binds or releases (mode above) the environment of every reference in the
// text. Stops at and returns the first failure; 0 when the text holds none.
Status envScan(const char* text, int32_t length, Pool* pool, int32_t mode);

// Grows a string to hold `more` bytes beyond its length (inline while it fits,
// else a block of length + more + 25); false when out of memory.
bool gen_reserve(Pool* pool, GenString* s, int32_t more);
// Appends the bytes of a formatted string of this engine and binds the
// references in them (an escape handler's output into its caller's string).
Status gen_append_formatted(Pool* pool, GenString* s, const char* text, int32_t length);
