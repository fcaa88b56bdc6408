// Moving, joining and editing texts inside fixed fields, and writing numbers into them.
#include <cstdarg>
#include <cstring>

#include "host/core/status.h"
#include "hostcm/strings.h"

namespace {
constexpr uint8_t kBlank = ' ';

// Bytes a destination can take: a negative length -L is a buffer of L bytes that
// also holds the terminator.
int64_t capacity_of(int32_t length) {
  // Widened before negating, because the lowest int32 has no positive counterpart. A length of -9
  // gives capacity 8, and -1 gives 0, room for the terminator alone.
  return length < 0 ? -static_cast<int64_t>(length) - 1 : length;
}

// Ends a field after `used` bytes: a terminator when its length is negative,
// otherwise blanks up to the end of the field.
void close_field(uint8_t* field, int32_t length, int64_t used) {
  // Callers must keep `used` within capacity_of(length); for length -9 the terminator then lands
  // at index 8 at the latest.
  if (length < 0)
    field[used] = 0;
  else
    std::memset(field + used, kBlank, static_cast<size_t>(length - used));
}

// The length of a text in place, where a negative length means it is terminated.
int32_t length_in_place(const void* text, int32_t length) {
  // A null text has length 0 whatever length was passed, which lets the editing routines leave
  // early on it.
  if (!text) return 0;
  return length < 0 ? wzstlen(static_cast<const char*>(text)) : length;
}

bool is_quote(char c) { return c == '\'' || c == '"'; }

char upper_mode(char mode) {
  return mode >= 'a' && mode <= 'z' ? static_cast<char>(mode - 32) : mode;
}
}  // namespace

void vzmp(const void* source, int32_t source_length, void* destination,
          int32_t destination_length) {
  // Unlike wzstmov, a negative destination length is not a terminated buffer here: nothing is
  // written at all.
  if (!destination || destination_length <= 0) return;
  const int32_t n = source && source_length > 0 ? yol_min(source_length, destination_length) : 0;
  if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
  close_field(static_cast<uint8_t*>(destination), destination_length, n);
}

int32_t wzstmov(const void* source, int32_t source_length, void* destination,
                int32_t destination_length) {
  if (!destination) return 0;
  const int64_t capacity = capacity_of(destination_length);
  // A text that is too long is cut without an error: 10 bytes into length -9 store 8 bytes and a
  // terminator, and the answer is 8. The move allows source and destination to overlap.
  const int64_t n = source && source_length > 0 ? lmin(source_length, capacity) : 0;
  if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
  close_field(static_cast<uint8_t*>(destination), destination_length, n);
  return static_cast<int32_t>(n);
}

int32_t wzstcat(void* destination, int32_t destination_length, int32_t separator, int32_t count,
                ...) {
  if (!destination) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  const int64_t capacity = capacity_of(destination_length);
  int64_t used = 0;
  va_list args;
  va_start(args, count);
  // Once the field is full the remaining arguments are left unread, and the result is simply cut.
  for (int32_t k = 0; k < count && used < capacity; ++k) {
    const void* text = va_arg(args, const void*);
    const int64_t length = va_arg(args, int64_t);
    // The separator goes before every text but the first, empty ones included: "A", "" and "B"
    // with a comma give "A,,B". In a field of 2 bytes, "A" and "B" end as "A,".
    if (k > 0 && separator >= 0) {
      out[used++] = static_cast<uint8_t>(separator);
      if (used == capacity) break;
    }
    const int64_t n = text && length > 0 ? lmin(length, capacity - used) : 0;
    if (n > 0) std::memmove(out + used, text, static_cast<size_t>(n));
    used += n;
  }
  va_end(args);
  close_field(out, destination_length, used);
  return static_cast<int32_t>(used);
}

int32_t wzstdel(void* data, int32_t length, const void* set, int32_t set_length) {
  const int32_t n = length_in_place(data, length);
  // Nothing needs closing here: a terminated empty text already has its terminator, and a field of
  // length 0 has no bytes to fill.
  if (n == 0) return 0;
  const int32_t set_count = length_in_place(set, set_length);
  if (set_count == 0) return n;
  bool member[256] = {};
  const auto* s = static_cast<const uint8_t*>(set);
  for (int32_t i = 0; i < set_count; ++i) member[s[i]] = true;
  auto* p = static_cast<uint8_t*>(data);
  // `kept` never passes i, so compacting in place overwrites only bytes already examined. Deleting
  // "-" from "a-b-c" of length 5 leaves "abc" and two blanks, and answers 3.
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!member[p[i]]) p[kept++] = p[i];
  close_field(p, length, kept);
  return kept;
}

int32_t wzstsqz(void* text, int32_t length, uint8_t byte) {
  const int32_t n = length_in_place(text, length);
  if (n == 0) return 0;
  auto* p = static_cast<uint8_t*>(text);
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Compares with the last byte kept, so a run of any length shrinks to one byte while other
    // repeated bytes stay: squeezing blanks turns "aa   b" into "aa b".
    if (p[i] == byte && kept > 0 && p[kept - 1] == byte) continue;
    p[kept++] = p[i];
  }
  close_field(p, length, kept);
  return kept;
}

int32_t wzstrpq(char* text, int32_t length) {
  if (!text || length <= 0) return 0;
  const char quote = text[0];
  // Only a text that opens and closes with the same quote is unquoted; any other
  // text stays as it is. Terminating it would write past its length.
  if (length < 2 || !is_quote(quote) || text[length - 1] != quote) return length;
  // Dropping the opening quote keeps writes at least one position behind reads, so text[i] is
  // still intact when the pair test looks at it.
  int32_t kept = 0;
  for (int32_t i = 1; i < length - 1; ++i) {
    text[kept++] = text[i];
    // The bound keeps the closing quote from counting as half of a pair. The 7 bytes 'it''s'
    // become it's with length 4, and the terminator falls inside the old text.
    if (text[i] == quote && i + 1 < length - 1 && text[i + 1] == quote) ++i;
  }
  text[kept] = 0;
  return kept;
}

char* wzstjls(char* text, int32_t length, char mode, int32_t* out_length,
              int32_t* out_position) {
  int32_t n = 0, start = 0;
  // A text that is null, empty or all blank stays at -1, is not touched, and reports length 0 and
  // position 0.
  const int32_t first = text && length > 0 ? wzstnot(text, length, kBlank) : -1;
  if (first >= 0) {
    n = wzstrip(text, length) - first;
    switch (upper_mode(mode)) {
      case 'L': start = 0; break;
      case 'R': start = length - n; break;
      case 'C':
        // An odd blank goes to the right: length 10 with 3 content bytes gives 10 - 14 / 2 = 3, so
        // 3 blanks before and 4 after. The sum is 64-bit so that large lengths cannot overflow.
        start = static_cast<int32_t>(length - (static_cast<int64_t>(length) + n + 1) / 2);
        break;
      default: start = first; break;
    }
    if (start != first) {
      // The content moves first, because its old and new places may overlap and blanking first
      // could erase it. The two fills then clear whatever is left of the old place.
      std::memmove(text + start, text + first, static_cast<size_t>(n));
      std::memset(text, kBlank, static_cast<size_t>(start));
      std::memset(text + start + n, kBlank, static_cast<size_t>(length - start - n));
    }
  }
  if (out_length) *out_length = n;
  if (out_position) *out_position = start;
  return text;
}

int32_t wzstjus(char* text, int32_t length, char justification) {
  const char mode = upper_mode(justification);
  int32_t content = 0;
  wzstjls(text, length, mode == 'C' || mode == 'L' || mode == 'R' ? mode : ' ', &content, nullptr);
  return content;
}

int32_t wzclchr(int64_t value, char* buffer, int32_t width) {
  if (!buffer || width < 0) return st::no_fit;
  // The largest magnitude, 2 to the power 63, has 19 digits; the sign is not stored here.
  char digits[20];
  int32_t count = 0;
  // Negating as unsigned gives the lowest int64 its proper magnitude, where signed negation would
  // overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The body runs at least once, so 0 yields the digit "0".
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const int32_t needed = count + (value < 0 ? 1 : 0);
  if (needed > width) {
    std::memset(buffer, '*', static_cast<size_t>(width));
    return st::no_fit;
  }
  // Digits were collected lowest first, so they are written backwards from the end of the field.
  // For -42 in width 5, "2", "4" and "-" go in from the right and two blanks fill the front.
  char* p = buffer + width;
  for (int32_t i = 0; i < count; ++i) *--p = digits[i];
  if (value < 0) *--p = '-';
  std::memset(buffer, kBlank, static_cast<size_t>(p - buffer));
  return 0;
}
