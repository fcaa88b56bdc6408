/*
 * Resolves encoding names to codes and codes to names through one static table, and keeps the
 * session's choice in the encoding record that the host anchor points to. Name lookups compare
 * whole names with ASCII case folded, after trailing blanks are cut. Setting the session's
 * encoding writes its code and class into that record, and later queries read the code back from
 * there. A second table, keyed by the same codes, supplies the Windows language, character set and
 * code page.
 */
#include "host/core/encodings.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "host/core/anchor.h"

namespace {
constexpr int32_t kNameLimit = 64;  // longer texts name no encoding

struct Encoding {
  int32_t code;
  const char* iconv;
  const char* charset;
  std::initializer_list<const char*> aliases;  // besides the two names
};

const Encoding kEncodings[] = {
    {1, "ASCII", "US-ASCII", {"ascii", "ansi_x3.4-1968", "us"}},
    {3, "ISO-8859-1", "ISO-8859-1", {"latin1", "iso8859-1", "iso_8859-1", "l1"}},
    {4, "ISO-8859-2", "ISO-8859-2", {"latin2", "iso8859-2", "iso_8859-2", "l2"}},
    {5, "ISO-8859-5", "ISO-8859-5", {"cyrillic", "iso8859-5", "iso_8859-5"}},
    {6, "ISO-8859-7", "ISO-8859-7", {"greek", "iso8859-7", "iso_8859-7"}},
    {7, "ISO-8859-9", "ISO-8859-9", {"latin5", "iso8859-9", "iso_8859-9", "l5"}},
    {8, "ISO-8859-15", "ISO-8859-15", {"latin9", "iso8859-15", "iso_8859-15"}},
    {9, "CP1250", "windows-1250", {"cp1250"}},
    {10, "CP1251", "windows-1251", {"cp1251"}},
    {11, "CP1252", "windows-1252", {"cp1252"}},
    {12, "CP1253", "windows-1253", {"cp1253"}},
    {13, "CP1254", "windows-1254", {"cp1254"}},
    {14, "KOI8-R", "KOI8-R", {"koi8r"}},
    {15, "SHIFT_JIS", "Shift_JIS", {"sjis", "shift-jis"}},
    {16, "EUC-JP", "EUC-JP", {"eucjp"}},
    {17, "GB18030", "GB18030", {}},
    {18, "BIG5", "Big5", {"big-5"}},
    {19, "UTF-16", "UTF-16", {}},
    {20, "UTF-8", "UTF-8", {"utf8"}},
    {21, "IBM037", "IBM037", {"cp037", "ebcdic-cp-us"}},
    {22, "IBM1047", "IBM1047", {"cp1047"}},
    {23, "EUC-KR", "EUC-KR", {"euckr"}},
    {24, "UTF-16LE", "UTF-16LE", {"utf16le"}},
    {25, "UTF-16BE", "UTF-16BE", {"utf16be"}},
};

// Folds only a to z, so the result does not depend on the locale, and bytes above 0x7F must match
// exactly.
bool same_name(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool has_name(const Encoding& e, std::string_view name) {
  // 19 has no name: a bare "UTF-16" is the machine's own byte order.
  if (e.code == enccode::utf16_bom) return false;
  if (same_name(name, e.iconv) || same_name(name, e.charset)) return true;
  for (const char* alias : e.aliases)
    if (same_name(name, alias)) return true;
  return false;
}

const Encoding* by_code(int32_t code) {
  for (const auto& e : kEncodings)
    if (e.code == code) return &e;
  return nullptr;
}

int32_t native_utf16() { return std::endian::native == std::endian::little ? enccode::utf16le : enccode::utf16be; }
}  // namespace

Status wztxcei(const char* name, int32_t length, int32_t* code) {
  // Cleared before any check, so every failing path leaves code 0 behind.
  if (code) *code = enccode::none;
  // The limit applies to the length as passed, before blanks are trimmed: "UTF-8" padded to 65
  // bytes is refused, padded to 64 it is found.
  if (!name || !code || length < 1 || length > kNameLimit) return encst::unknown;
  std::string_view text(name, static_cast<size_t>(length));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Has to be settled ahead of the table, where has_name refuses entry 19 and the other UTF-16
  // entries carry longer names. On a little-endian machine the answer is 24.
  if (same_name(text, "UTF-16")) {
    *code = native_utf16();
    return 0;
  }
  for (const auto& e : kEncodings)
    if (has_name(e, text)) {
      *code = e.code;
      return 0;
    }
  return encst::unknown;
}

Status wztxcnm(int32_t code, int32_t form, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  if (form != encform::iconv && form != encform::charset) return st::bad_item;
  const Encoding* e = by_code(code);
  if (!e) return encst::unknown;
  const char* name = form == encform::iconv ? e->iconv : e->charset;
  auto n = static_cast<int32_t>(std::strlen(name));
  if (length) *length = n;
  // For "UTF-8" and a capacity of 3, "UTF" is copied, *length is 5 and the answer is st::no_fit. A
  // null buffer copies nothing but still reports the length. No terminating zero is written, so
  // callers must go by *length.
  int32_t copied = buffer && capacity > 0 ? (n < capacity ? n : capacity) : 0;
  if (copied > 0) std::memcpy(buffer, name, static_cast<size_t>(copied));
  return copied == n ? 0 : st::no_fit;
}

int32_t wztxdyol() {
  const EncodingRecord* record = host_anchor()->encoding;
  return record ? record->kind : enccode::none;
}

uint32_t encoding_class(int32_t code) {
  switch (code) {
    case 15: return 1;           // Shift_JIS
    case 16: return 2;           // EUC-JP
    case 17: case 18: return 3;  // GB18030, Big5
    case 23: return 4;           // EUC-KR
    case enccode::utf8: return encclass::utf8;
    // Unknown codes and the UTF-16 forms also land here, so a caller must rule them out first, as
    // host_session_encoding_set does.
    default: return encclass::single_byte;
  }
}

Status host_session_encoding_set(int32_t code) {
  if (!by_code(code) || code == enccode::utf16_bom || code == enccode::utf16le || code == enccode::utf16be)
    return encst::unknown;
  // This is the record the anchor hands out, changed in place, so whoever holds the anchor sees
  // the new encoding at once.
  EncodingRecord* record = host_anchor()->encoding;
  record->kind = code;
  record->mode = encoding_class(code);
  return 0;
}

namespace {
struct WindowsPage {
  int32_t encoding, code_page, language, charset;
};
// The single- and double-byte sets a word processor declares by code page.
constexpr WindowsPage kWindowsPages[] = {
    {1, 1252, 1033, 0},    {3, 1252, 1033, 0},    {4, 1250, 1045, 238},  {5, 1251, 1049, 204},
    {6, 1253, 1032, 161},  {7, 1254, 1055, 162},  {8, 1252, 1033, 0},    {9, 1250, 1045, 238},
    {10, 1251, 1049, 204}, {11, 1252, 1033, 0},   {12, 1253, 1032, 161}, {13, 1254, 1055, 162},
    {14, 1251, 1049, 204}, {15, 932, 1041, 128},  {16, 932, 1041, 128},  {17, 936, 2052, 134},
    {18, 950, 1028, 136},  {23, 949, 1042, 129},
};
}  // namespace

Status wztxgmsc(int32_t code, int32_t* language, int32_t* charset, int32_t* code_page) {
  // A session in UTF-8 turns 0 into 20, which has no row below, so the answer is encst::unknown
  // and the outputs stay untouched.
  if (code == 0) code = wztxdyol();
  for (const WindowsPage& p : kWindowsPages) {
    if (p.encoding != code) continue;
    if (language) *language = p.language;
    if (charset) *charset = p.charset;
    if (code_page) *code_page = p.code_page;
    return 0;
  }
  return encst::unknown;
}
