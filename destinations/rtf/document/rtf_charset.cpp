// RtfCharset (see rtf_charset.h).
#include "destinations/rtf/document/rtf_charset.h"

#include <iconv.h>

#include <cstdio>

#include "host/core/encodings.h"

namespace {

// The code page and language a session encoding declares, and whether the
// session's bytes are that code page's.
struct Declared {
  int32_t encoding;
  int32_t code_page;
  int32_t language;
  bool same_bytes;
};
// Several encodings can share a code page, but only a row marked true has its bytes copied
// unconverted: 4 and 9 both declare 1250, and only 9 is copied.
constexpr Declared kDeclared[] = {
    {1, 1252, 1033, true},    {3, 1252, 1033, false},  {4, 1250, 1045, false},  {5, 1251, 1049, false},
    {6, 1253, 1032, false},   {7, 1254, 1055, false},  {8, 1252, 1033, false},  {9, 1250, 1045, true},
    {10, 1251, 1049, true},   {11, 1252, 1033, true},  {12, 1253, 1032, true},  {13, 1254, 1055, true},
    {14, 1251, 1049, false},  {15, 932, 1041, true},   {16, 932, 1041, false},  {17, 936, 2052, false},
    {18, 950, 1028, true},    {20, 1252, 1033, false}, {23, 949, 1042, false},
};

// The length of the UTF-8 character that starts the text and its code
// point; 0 when the bytes are not one.
size_t utf8_char(std::string_view text, uint32_t* code_point) {
  // Reads the first byte unchecked, so the text must not be empty.
  const auto b = static_cast<unsigned char>(text[0]);
  // 0xC0 and 0xC1 could only start overlong forms, and bytes from 0xF5 would pass U+10FFFF. Both
  // give 0, as does a stray continuation byte.
  const size_t n = b >= 0xF5 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (n == 0 || n > text.size()) return 0;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2 82
  // AC starts as 2, becomes 0x82, then 0x20AC.
  uint32_t cp = b & (0x7Fu >> n);
  for (size_t i = 1; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (c & 0x3F);
  }
  // Refuses overlong three- and four-byte forms, surrogates and values past U+10FFFF. Two-byte
  // forms need no check, since their lead starts at 0xC2.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000))
    return 0;
  *code_point = cp;
  return n;
}

void hex_byte(std::string& out, uint32_t byte) {
  char piece[8];
  std::snprintf(piece, sizeof piece, "\\'%02x", byte & 0xFF);
  out += piece;
}

// A Unicode escape: signed 16-bit units, each with its one-character fallback.
void unicode_escape(std::string& out, uint32_t code_point) {
  auto unit = [&out](uint32_t u) {
    char piece[16];
    std::snprintf(piece, sizeof piece, "\\u%d?", static_cast<int16_t>(static_cast<uint16_t>(u)));
    out += piece;
  };
  if (code_point < 0x10000) return unit(code_point);
  code_point -= 0x10000;
  unit(0xD800 + (code_point >> 10));
  unit(0xDC00 + (code_point & 0x3FF));
}

// The text converted between two iconv encodings; empty when it cannot be.
std::string convert(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(text.data());
  char* dst = out.data();
  size_t in_left = text.size(), out_left = out.size();
  // Success needs all input consumed. A character cut off at the end fails the whole conversion,
  // and no partial text is returned.
  const bool ok = iconv(cd, &src, &in_left, &dst, &out_left) != static_cast<size_t>(-1) && in_left == 0;
  iconv_close(cd);
  if (!ok) return {};
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

RtfCharset RtfCharset::for_session(int32_t encoding) {
  RtfCharset c;
  c.kind_ = Kind::utf8;  // no session encoding: the host's texts are UTF-8
  c.session_ = encoding;
  for (const Declared& d : kDeclared) {
    if (d.encoding != encoding) continue;
    c.code_page_ = d.code_page;
    c.language_ = d.language;
    c.kind_ = d.same_bytes ? Kind::bytes : encoding == enccode::utf8 ? Kind::utf8 : Kind::convert;
  }
  // upper_ stays all zero here, so byte_of finds nothing and append_utf8 falls through to the
  // escapes.
  if (c.code_page_ < 1250) return c;  // double-byte code pages: the rest as Unicode escapes
  char name[16];
  std::snprintf(name, sizeof name, "CP%d", c.code_page_);
  // Naming the byte order keeps iconv from putting a byte order mark first, so one character is
  // exactly the four bytes of got.
  iconv_t cd = iconv_open("UTF-32LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return c;
  for (uint32_t b = 0x80; b <= 0xFF; ++b) {
    char in = static_cast<char>(b);
    unsigned char got[4] = {};
    char* src = &in;
    char* dst = reinterpret_cast<char*>(got);
    size_t in_left = 1, out_left = sizeof got;
    // Returns the converter to its initial state, so a byte that failed cannot affect the next. An
    // unassigned byte just leaves its entry 0.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &in_left, &dst, &out_left) != static_cast<size_t>(-1) && out_left == 0)
      c.upper_[b - 0x80] = got[0] | got[1] << 8 | got[2] << 16 | static_cast<uint32_t>(got[3]) << 24;
  }
  iconv_close(cd);
  return c;
}

// The zero entries of unassigned bytes cannot match, because append_utf8 asks only for code points
// from 0x80.
int32_t RtfCharset::byte_of(uint32_t code_point) const {
  for (size_t i = 0; i < upper_.size(); ++i)
    if (upper_[i] == code_point) return static_cast<int32_t>(0x80 + i);
  return -1;
}

// Under code page 1252 the bytes E2 82 AC decode to U+20AC, found at upper_[0], and come out as
// \'80. A character the page lacks becomes a Unicode escape.
void RtfCharset::append_utf8(std::string& out, std::string_view utf8) const {
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    const size_t n = static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : utf8_char(utf8.substr(i), &cp);
    if (n == 1 && static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];  // an ASCII character the conversion carried along
      continue;
    }
    // Only one byte is skipped, so decoding can pick up again at the next valid character.
    if (n == 0) {
      hex_byte(out, static_cast<unsigned char>(utf8[i++]));  // not UTF-8: the byte as it is
      continue;
    }
    const int32_t byte = byte_of(cp);
    if (byte >= 0) hex_byte(out, static_cast<uint32_t>(byte));
    else unicode_escape(out, cp);
    i += n;
  }
}

std::string RtfCharset::upper_chars(std::string_view text, size_t* used) const {
  size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) >= 0x80) ++n;
  // A text starting with an ASCII byte still reports one byte used, so a caller stepping by *used
  // moves on.
  if (n == 0) n = 1;
  *used = n;
  const std::string_view run = text.substr(0, n);
  std::string out;
  if (kind_ == Kind::bytes) {
    for (char c : run) hex_byte(out, static_cast<unsigned char>(c));
    return out;
  }
  if (kind_ == Kind::utf8) {
    append_utf8(out, run);
    return out;
  }
  // Zeroed and one byte longer than the limit passed on, so the name stays terminated at full
  // length.
  char name[kEncodingNameMax + 1] = {};
  int32_t length = 0;
  std::string utf8;
  if (!failed(wztxcnm(session_, encform::iconv, name, kEncodingNameMax, &length))) utf8 = convert("UTF-8", name, run);
  // Empty when either the encoding has no iconv name or the conversion failed; the run itself has
  // at least one byte unless the text was empty.
  if (utf8.empty()) {
    for (char c : run) hex_byte(out, static_cast<unsigned char>(c));  // unconvertible: the bytes as they are
    return out;
  }
  append_utf8(out, utf8);
  return out;
}
