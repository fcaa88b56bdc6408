// The host's encodings: a small numbered table of the character encodings the
// host knows, each with the name glibc's iconv converts by and the charset
// name documents declare, and the session's encoding.
//
// Codes (0 is no encoding; 2 is left unused, because the session block reads
// an encoding kind of 2 as none):
//    1 US-ASCII      3 ISO-8859-1    4 ISO-8859-2    5 ISO-8859-5
//    6 ISO-8859-7    7 ISO-8859-9    8 ISO-8859-15   9 windows-1250
//   10 windows-1251 11 windows-1252 12 windows-1253 13 windows-1254
//   14 KOI8-R       15 Shift_JIS    16 EUC-JP       17 GB18030
//   18 Big5         19 UTF-16 with a byte-order mark 20 UTF-8
//   21 IBM037       22 IBM1047      23 EUC-KR       24 UTF-16LE
//   25 UTF-16BE
// Names are matched without regard to case, trailing blanks ignored; each
// encoding answers to its charset name and a few usual aliases ("latin1",
// "cp1252", "utf8" ...). The bare name "UTF-16" names the machine's own byte
// order (24 on a little-endian machine, 25 on a big-endian one), because that
// is the order the host writes; code 19 has no name of its own: callers that
// declare a document's charset turn a bare "UTF-16" back into it.
#pragma once
#include <cstdint>

#include "host/core/status.h"

namespace encst {
constexpr Status unknown = st::make(0x80002035u);  // no encoding has this name or code
}  // namespace encst

namespace enccode {
constexpr int32_t none = 0;
constexpr int32_t utf16_bom = 19;
constexpr int32_t utf8 = 20;
constexpr int32_t utf16le = 24;
constexpr int32_t utf16be = 25;
}  // namespace enccode

// Forms of an encoding's name (wztxcnm).
namespace encform {
constexpr int32_t iconv = 1;    // the name iconv_open takes
constexpr int32_t charset = 6;  // the charset name a document declares (HTML, XML)
}  // namespace encform

// The longest name of any form.
constexpr int32_t kEncodingNameMax = 31;

// The code of an encoding name; encst::unknown (and code 0) when no encoding
// has that name, the text is null or its length is not 1 to 64.
Status wztxcei(const char* name, int32_t length, int32_t* code);
// The name of an encoding code in a form: copies at most `capacity` bytes and
// sets *length to the whole name's length; st::no_fit when the name did not
// fit, encst::unknown for an unknown code, st::bad_item for an unknown form.
Status wztxcnm(int32_t code, int32_t form, char* buffer, int32_t capacity, int32_t* length);
// The session's encoding code, kept in the anchor's encoding record (0: none).
int32_t wztxdyol();
// The Windows language, character set and code page that stand for an
// encoding code in files that declare them (word-processor files); the
// session's encoding when `code` is 0. encst::unknown for an encoding
// without such a code page (UTF-8 among them): callers take their defaults.
Status wztxgmsc(int32_t code, int32_t* language, int32_t* charset, int32_t* code_page);
// The class an encoding gives the encoding record's mode (encclass in
// host/core/anchor.h): the double-byte classes 1 to 4 for the East Asian sets,
// encclass::utf8 for UTF-8, encclass::single_byte for the others.
uint32_t encoding_class(int32_t code);
// Makes an encoding the session's: the anchor's encoding record takes its code
// and its class, so that routines which look at single bytes pass over the
// inside of a character in a multi-byte session. A
// session's text is handled byte by byte, so the UTF-16 forms cannot be one:
// they, and unknown codes, answer encst::unknown and change nothing. The
// record starts as UTF-8, the encoding every text of the host is in.
Status host_session_encoding_set(int32_t code);
