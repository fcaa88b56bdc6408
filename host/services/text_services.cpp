// Text services over UTF-8 texts; conversion through glibc's iconv.
#include "host/services/text_services.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "host/core/encodings.h"

namespace {
bool blank(char c) { return c == ' '; }
// Continuation bytes have the top two bits 10, that is 0x80 to 0xBF.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }
}  // namespace

int32_t wzsxoff(const char* text, int32_t length, int32_t position) {
  if (!text || position < 0 || position >= length) return 0;
  return continuation(text[position]) ? 0 : 1;
}

// The lead byte fixes the number of continuation bytes and narrows the range of the first one,
// which is where overlong forms, surrogates and values past U+10FFFF show. E0 A0 80 gives 3, but
// E0 80 80 (overlong) and ED A0 80 (a surrogate) give 0.
size_t utf8_character_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the first continuation byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // n counts the continuation bytes without the lead byte, so the text must hold at least n + 1
  // bytes.
  if (n >= text.size()) return 0;
  for (size_t k = 1; k <= n; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return n + 1;
}

// Looks for the first blank that follows a non-blank byte, then for any non-blank byte after it.
// "ab c" gives 1; "  ab" and "ab  " give 0, since blanks at the edges separate nothing.
int32_t ztxany(int32_t, const char* text, int32_t length) {
  if (!text) return 0;
  for (int32_t i = 1; i + 1 < length; ++i)
    if (blank(text[i]) && !blank(text[i - 1])) {
      for (int32_t j = i + 1; j < length; ++j)
        if (!blank(text[j])) return 1;
      // Only blanks follow the first break, so no later break can exist.
      return 0;
    }
  return 0;
}

// For "ab cd" successive calls give start 0 length 2, then start 3 length 2, then position -1.
// When no word is left, *start and *word_length keep their old values.
void ztxnext(int32_t, const char* text, int32_t length, int32_t, int32_t* position, int32_t* start,
             int32_t* word_length) {
  int32_t p = *position;
  if (!text || p < 0) {
    *position = -1;
    return;
  }
  while (p < length && blank(text[p])) ++p;
  if (p >= length) {
    *position = -1;
    return;
  }
  *start = p;
  while (p < length && !blank(text[p])) ++p;
  *word_length = p - *start;
  *position = p;
}

void wzstrup(char* text, int32_t length) {
  // Bytes of multi-byte UTF-8 characters are 0x80 or above and fall outside a to z, so they pass
  // unchanged.
  for (int32_t i = 0; text && i < length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

int32_t wztxcm2s_bound(int32_t source_length, int32_t code) {
  // UTF-16 takes at most 4 bytes a character and a BOM; the multi-byte
  // encodings at most 4 bytes for each byte of UTF-8.
  (void)code;
  return source_length * 4 + 4;
}

Status wztxcm2s(const char* source, int32_t source_length, char* destination, int32_t* length, int32_t,
                int32_t code) {
  // The capacity is saved before *length is zeroed, so every failure below leaves a length of 0.
  const int32_t capacity = *length;
  *length = 0;
  if (source_length <= 0) return 0;
  if (code == enccode::none) {
    if (source_length > capacity) return txst::no_room;
    std::memcpy(destination, source, static_cast<size_t>(source_length));
    *length = source_length;
    return 0;
  }
  // One byte more than the limit passed to wztxcnm, to hold the NUL that iconv_open needs.
  char name[kEncodingNameMax + 1];
  int32_t name_length = 0;
  Status s = wztxcnm(code, encform::iconv, name, kEncodingNameMax, &name_length);
  if (failed(s)) return s;
  name[name_length] = 0;
  iconv_t cd = iconv_open(name, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return encst::unknown;
  char* in = const_cast<char*>(source);
  size_t in_left = static_cast<size_t>(source_length);
  char* out = destination;
  size_t out_left = static_cast<size_t>(capacity);
  size_t r = iconv(cd, &in, &in_left, &out, &out_left);
  // errno is read before iconv_close, which may change it.
  const int error = r == static_cast<size_t>(-1) ? errno : 0;
  iconv_close(cd);
  if (error == E2BIG) return txst::no_room;
  // glibc's iconv also fails this way for a valid character that the target encoding cannot
  // represent, so bad_text covers that case too.
  if (error) return txst::bad_text;
  *length = capacity - static_cast<int32_t>(out_left);
  return 0;
}

namespace {
bool iconv_name(int32_t code, char (&name)[kEncodingNameMax + 1]) {
  int32_t n = 0;
  if (failed(wztxcnm(code, encform::iconv, name, kEncodingNameMax, &n))) return false;
  name[n] = 0;
  return true;
}
}  // namespace

// Unlike wztxcm2s, a destination that is too small leaves a usable size in *length, so a caller
// can allocate that much and call again.
Status wztxcod(int32_t from, int32_t to, const char* source, int32_t source_length, char* destination,
               int32_t* length) {
  const int32_t capacity = *length;
  *length = 0;
  if (source_length <= 0) return 0;
  // Code 0 is replaced by what wztxdyol returns. If that is 0 as well, or both sides turn out
  // equal, the bytes are copied without any check of their validity.
  if (from == enccode::none) from = wztxdyol();
  if (to == enccode::none) to = wztxdyol();
  char from_name[kEncodingNameMax + 1], to_name[kEncodingNameMax + 1];
  if (from == enccode::none || to == enccode::none || from == to) {
    if (source_length > capacity) {
      *length = source_length;
      return txst::too_small;
    }
    std::memcpy(destination, source, static_cast<size_t>(source_length));
    *length = source_length;
    return 0;
  }
  if (!iconv_name(from, from_name) || !iconv_name(to, to_name)) return encst::unknown;
  iconv_t cd = iconv_open(to_name, from_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return encst::unknown;
  char* in = const_cast<char*>(source);
  size_t in_left = static_cast<size_t>(source_length);
  char* out = destination;
  // A negative capacity counts as 0; cast directly it would become a huge size_t.
  size_t out_left = static_cast<size_t>(capacity > 0 ? capacity : 0);
  const size_t r = iconv(cd, &in, &in_left, &out, &out_left);
  const int error = r == static_cast<size_t>(-1) ? errno : 0;
  iconv_close(cd);
  if (error == E2BIG) {
    // Four bytes a source byte and a byte-order mark hold any of the host's encodings.
    *length = source_length * 4 + 4;
    return txst::too_small;
  }
  if (error) return txst::bad_text;
  *length = (capacity > 0 ? capacity : 0) - static_cast<int32_t>(out_left);
  return 0;
}
