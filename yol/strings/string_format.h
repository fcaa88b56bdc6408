// The format language of stored texts and messages: directives "%..." expanded
// with argument records or a variable argument list.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "yol/include/string_manager.h"

namespace strfmt {

// One call of the expander. Collect mode: `va` and `collected` are set; replay
// mode: `args` holds `arg_count` records and `collected` is null; with neither,
// value directives are kept as written.
struct ParseRequest {
  StringManagerData* manager = nullptr;
  const char* format = nullptr;
  int32_t length = 0;
  ArgumentRecord* args = nullptr;
  int32_t arg_count = 0;
  int32_t* collected = nullptr;
  char* out = nullptr;
  int32_t out_size = 0;
  int32_t* out_length = nullptr;
  va_list* va = nullptr;
  Object* const* objects = nullptr;  // data sources of named references
  int32_t object_count = 0;
  StringSet* target = nullptr;
  int32_t first_percent = -1;
  int32_t escape = 0;   // >0 keep "%%" and named references; <0 keep named references, "%%" -> "%"
  int32_t resolve = 1;  // 1 severity words; 0 print directives for the host's printer
  const char* drop = nullptr;  // letters dropped when their directive cannot be expanded
  int32_t drop_length = 0;
};

// Expands; returns the total bytes of the text and binary arguments collected.
int32_t parse(const ParseRequest& request);

// Expands a stored string with its stored arguments; returns the length written.
int32_t expand(StringManagerData* m, StringSet* target, const StringHandleRecord* handle, char* out,
               int32_t out_size, Object* const* objects, int32_t object_count, int32_t resolve, const char* drop,
               int32_t drop_length);

// Types the directives of a format and reads the list in argument-number order.
void orderargs(StringManagerData* m, const char* format, int32_t length, int32_t first_percent, int32_t* count,
               va_list* va);

// A resolved format for one directive: its host handle and whether it is a character format.
struct FormatRef {
  int64_t handle = -1;
  bool character = false;
};

int32_t fmtint(int64_t value, char* out, int32_t width, int32_t decimals, char letter, int32_t room,
               const FormatRef* format, int32_t print_flag);
int32_t fmtdbl(double value, char* out, int32_t width, int32_t decimals, int32_t room, const FormatRef* format,
               int32_t print_flag, int32_t decimals_limit);
int32_t fmtstr(const char* text, int32_t length, char* out, int32_t width, char letter, int32_t room,
               const FormatRef* format);

// Keeps a format name; its index, or -1.
int32_t add_format(StringManagerData* m, int32_t code, const char* name, int32_t length);

// Position of the first byte at a character boundary, or -1.
int32_t kstrpos(const char* text, int32_t length, char byte);

}  // namespace strfmt
