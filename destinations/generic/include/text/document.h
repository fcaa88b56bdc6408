// GENIO.DOCUMENT: the text-output document, base of every document that
// writes text (HTML, markup, RTF, measured). Its fields follow the generic
// document's in the same instance block; subclasses reach them through
// genio_doc(), and their own fields follow `GenioDocData`.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/text/text_items.h"
#include "host/classes/classes.h"

// Write flags of a pending text.
namespace wflag {
constexpr int32_t line_end = 0x01;
constexpr int32_t convert = 0x02;
constexpr int32_t close_quote = 0x04;
constexpr int32_t line_start = 0x08;
constexpr int32_t blanks = 0x10;
constexpr int32_t quoted = 0x20;
}  // namespace wflag

constexpr int32_t kPendingMax = 200;
constexpr int32_t kOutputStart = 4096;
constexpr int32_t kCleanStep = 2048;
constexpr int32_t kSplitMax = 16;
constexpr int32_t kSpecialMax = 64;
constexpr int32_t kReplacementMax = 20;

// One text of a buffered write, with its write flags.
struct PendingText {
  const char* text;
  int64_t length;
  int32_t flags;
};

// One entry of the write interface: the text (null ends the list when flags
// is -1), its length (negative: up to a zero byte), its flags, and the
// condition or item index of the entry form.
struct PutEntry {
  const char* text;
  int64_t length;
  int32_t flags;
  int64_t extra;
};
// The write interface's routine. `form` selects the entry form: the state
// itself (extra is a condition), null (every entry is written), or an array of
// attribute items (extra is an item index).
using PutitFn = Status (*)(void* state, const void* form, const PutEntry* entries);

struct WriteInterface {
  PutitFn putit;
  void* state;
  Object* document;
};

// A growable byte buffer from the document's pool.
struct TextBuffer {
  char* bytes;
  int32_t capacity;
  int32_t fill;
};

// A replacement record of a special character: its text and length. A text
// longer than the record holds (a tagset's replacement may be of any length)
// is kept whole in `longer`, from the pool of the document owning the record.
struct Replacement {
  char text[kReplacementMax];
  int32_t length;
  char* longer;
};
inline std::string_view replacement_text(const Replacement& r) {
  if (r.length <= 0) return {};
  return {r.longer ? r.longer : r.text, static_cast<size_t>(r.length)};
}

// What a subclass's get_special_chars (925) fills, through item 17.
struct SpecialChars {
  int32_t count;
  uint8_t chars[kSpecialMax];
  Replacement replacements[kSpecialMax];
};
// Adds a character with its replacement, copied whole (a long one into the
// pool); st::bad_argument when the record is full, out of memory when the
// copy cannot be made. special_chars_clear frees the long copies and empties
// the record.
Status special_chars_add(Pool* pool, SpecialChars* record, uint8_t c, std::string_view text);
void special_chars_clear(Pool* pool, SpecialChars* record);


struct SectionList;

struct GenioDocData : DocumentData {
  ObjectRef current_stream;  // 907
  SectionList* sections;
  Object* current_section;
  int16_t section_counter;
  WriteInterface iface;
  void* spare;
  PendingText pending[kPendingMax];
  int32_t pending_count;
  uint8_t* map_pointer;
  TextBuffer clean;
  TextBuffer output;
  TextBuffer capture;
  int32_t capture_on;
  textout::OwnedText terminator;
  int32_t flush_argument;
  int32_t last_line_end;
  int32_t written;
  int32_t suppress;
  int32_t wrap_multiplier;
  int32_t env_setting;
  int32_t flush_count;
  WriteInterface* iface_pointer;  // 1777
  int32_t table_counter;
  textout::OwnedText file_name;   // 527
  textout::OwnedText file_label;  // 2023
  SpecialChars special;
  char split[kSplitMax];
  int32_t split_length;
  int32_t prologue_off;
  int32_t epilogue_off;
  int32_t open_heading_option;
  int32_t default_protection;
  int32_t open;                      // 708
  int32_t object_server;             // 2396
  int32_t file_kind;                 // 1973
  textout::OwnedText stream_option;  // 2752
  uint8_t map[256];  // written only with `ruled` made again after it
  textout::OwnedText author;
  textout::OwnedText operator_name;
  int32_t borrowed;
  ObjectRef own_stream;
  void* item_store;
  int32_t break_width;
  int32_t break_length;
  double break_ratio;
  int32_t stream_utf16_option;
  int32_t transcode;  // the session's output encoding (host/core/encodings.h), 0 for none
  // The bytes cleaning may change (nonzero): the mapped ones, those with a
  // rule of their own and the escape byte `ruled_escape`. Made again whenever
  // `map` is (genio_build_ruled); the escape entry follows the session's
  // escape byte (genio_ruled), so that a clean run is one load a byte.
  uint8_t ruled[256];
  uint8_t ruled_escape;
};

// The text-output level of a document.
inline GenioDocData* genio_doc(Object* document) {
  return reinterpret_cast<GenioDocData*>(reinterpret_cast<char*>(document) + sizeof(Object));
}

// Buffered write of the pending texts (the target: capture or output buffer).
Status genio_putit2(Object* document, GenioDocData* d);
// The write interface's routine.
Status genio_putit(void* state, const void* form, const PutEntry* entries);
// The buffer the document's writes go to now (capture or output).
inline TextBuffer* genio_target(GenioDocData* d) { return d->capture_on ? &d->capture : &d->output; }
// A piece with no flag but a conversion that changes nothing and the line
// flags, which fits the buffer as it stands, goes straight in: what the
// buffered write does with it, without its checks (a table writes millions of
// such pieces). `b` is genio_target(d), which a caller putting several pieces
// in a row may find once. Answers whether it went; when not, nothing changed.
// Inline, so that a subclass's writer puts such pieces the way the interface
// would.
inline bool genio_put_plain(GenioDocData* d, TextBuffer* b, const char* text, int64_t length, int32_t flags) {
  constexpr int32_t kPlain = wflag::convert | wflag::line_start | wflag::line_end;
  if ((flags & ~kPlain) != 0 || ((flags & wflag::convert) && d->transcode)) return false;
  if (!text || length <= 0) length = 0;
  const int32_t end = flags & wflag::line_end ? d->terminator.length : 0;
  const int64_t fill = b->fill;
  if (fill + length + end + 1 > b->capacity) return false;
  // The fill is read and written once, so that the copies need not reload
  // it; a one-byte line end (the usual) is stored without a call.
  char* at = b->bytes + fill;
  if (length > 0) {
    std::memcpy(at, text, static_cast<size_t>(length));
    at += length;
  }
  if (end == 1) {
    *at++ = d->terminator.bytes[0];
  } else if (end > 0) {
    std::memcpy(at, d->terminator.bytes, static_cast<size_t>(end));
    at += end;
  }
  b->fill = static_cast<int32_t>(at - b->bytes);
  d->pending_count = 0;
  if (flags & wflag::line_start) d->written = 0;
  if (length > 0) d->written = 1;
  if ((flags & wflag::line_end) && b == &d->output) d->last_line_end = b->fill;
  return true;
}
inline bool genio_put_plain(GenioDocData* d, const char* text, int64_t length, int32_t flags) {
  return genio_put_plain(d, genio_target(d), text, length, flags);
}
// Marks the document failed (the generic document's failed mark).
void genio_mark_failed(Object* document, GenioDocData* d);
// Grows a buffer to hold at least `needed` bytes; false when out of memory.
bool genio_grow(Pool* pool, TextBuffer* b, int64_t needed, int32_t step);
// Appends bytes to the clean buffer, growing it in steps.
Status genio_clean_append(Object* document, GenioDocData* d, const char* bytes, int64_t length);
// What the raw-text escape writes of the text that the raw-text parser gave.
std::string_view genio_raw_payload(std::string_view raw);

Status mrkdoc(ClassRequest* request);  // GENIO.DOCUMENT
