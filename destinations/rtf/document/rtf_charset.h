// RtfCharset: how an RTF file writes the characters from 0x80 of the
// session's text. The file declares one Windows code page (\ansicpg) and
// language, chosen from the session's encoding. When the session's encoding
// is that code page, its bytes are written as they are, as \'hh (a
// double-byte character as its lead and trail bytes). Otherwise each
// character is looked up in the code page: found, it is written as \'hh; not
// found, as a Unicode escape \uN? (the header declares \uc1, so a reader
// that knows no Unicode shows the '?').
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class RtfCharset {
 public:
  // Bytes from 0x80 written as they are, under code page 1252.
  RtfCharset() = default;
  // The charset for a session encoding (host/core/encodings.h codes; an unknown
  // or missing one gives code page 1252 and language 1033).
  static RtfCharset for_session(int32_t encoding);
  int32_t code_page() const { return code_page_; }
  int32_t language() const { return language_; }
  // The RTF of the run of characters from 0x80 that starts the text; sets
  // *used to the bytes taken (at least 1).
  std::string upper_chars(std::string_view text, size_t* used) const;

 private:
  enum class Kind { bytes, utf8, convert };
  // The code page's byte for a code point, or -1.
  int32_t byte_of(uint32_t code_point) const;
  void append_utf8(std::string& out, std::string_view utf8) const;

  Kind kind_ = Kind::bytes;
  int32_t code_page_ = 1252;
  int32_t language_ = 1033;
  int32_t session_ = 0;
  // Single-byte code pages: the code point of each byte 0x80..0xFF (0: none).
  std::array<uint32_t, 128> upper_{};
};
