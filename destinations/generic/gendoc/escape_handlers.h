// The handlers of inline escapes. `append_gen_string` calls them while it
// translates user text; the text destinations call them directly.
//
// Every handler gets p at the last byte of the introducer (the escape
// character, byte 3, or the ")" of "(*ESC*)"), the bytes from there to the end
// of the text (`remaining`, counting p[0]), and a formatted string `out` that
// receives the replacement (emptied first, its references released). It
// answers the offset from p of the last byte the escape takes, or 0 when p
// does not hold its escape (or the escape stays text: unterminated, refused, or
// the document could not be read); the caller then copies the introducer as
// written and goes on after it. `out` comes from `pool`; the caller frees it.
//
//   get_style  "S={style}"              an environment reference to a new environment
//   get_zcode  "z", "1z".."4z", "-2z"   banner environment references
//   get_func   "{name arguments}"       the document's `format_function` result
//   get_raw    "R/DEST'text'"           raw device text (byte 3, length, "R", text)
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/gen_string.h"

struct Object;
struct Pool;
struct PageGlobals;

// Style override: a new environment whose style is the current environment's
// with the override applied; `new_environment` bases it on the current
// environment's specified record (else it is made raw).
int32_t get_style(const char* p, int32_t remaining, GenString* out, Object* document, Object* string_manager,
                  Pool* pool, PageGlobals* globals, int32_t new_environment);
// Message banner: the banner and content environments of the severity (1
// error, 2 warning, 3 note, 4 fatal); answers the offset of the "z".
int32_t get_zcode(const char* p, int32_t remaining, GenString* out, Object* document, Pool* pool, int32_t at_start);
// Inline function: `format_function` (2696) on the document with items 112
// (name), 2697 (arguments) and 2698 (a GenString* the method fills with the
// pool of the document object). A document without the method gives no text.
int32_t get_func(const char* p, int32_t remaining, GenString* out, Object* document, Pool* pool,
                 PageGlobals* globals);
// Raw text for one destination ("RTF", "PDF", "PS", "PRINTER", or what the
// caller names): another destination's raw text is consumed and gives nothing.
// With page globals it is written only for a trusted document; the first
// refusal logs message 590 and the escape stays text.
int32_t get_raw(const char* p, int32_t remaining, GenString* out, const char* destination, int32_t destination_length,
                Pool* pool, PageGlobals* globals);
// The destination name raw text of a set-up is written for.
const char* gen_raw_destination(const PageGlobals* globals);

// A new TEMPLATE.STYLE parsed from a style text (`parse_over` up to "}"), or
// null (message 526 when the text does not parse).
Object* parse_style(const char* text, int32_t length, Object* document, Object* string_manager);
// Case-insensitive compare. With `prefix`: the text holds the keyword from
// offset `start` (negative counts as 0). Without: start must not be negative
// and the text must be the whole zero-terminated keyword.
int32_t match(const char* text, int32_t length, const char* keyword, int32_t keyword_length, int32_t start,
              int32_t prefix);
