// The RTF text writers: escaping, the inline escape sequences, hyperlink
// fields and inline functions, each written into a string.
#include <gtest/gtest.h>

#include <string>

#include "destinations/rtf/document/rtf_text.h"
#include "host/core/encodings.h"
#include "host/core/narrowing.h"
#include "string_sink.h"

namespace {

using rtf_test::StringSink;

// Being a std::string, it can be joined to literals with +, which keeps the escape character apart
// from the letters and counts that follow it.
const std::string E(1, kRtfEscape);
const RtfCharset kSingle;

// Also checks the return value of esc_rtf on each call: on success it is the number of bytes
// written, not a status of 0.
std::string escaped(std::string_view text, int32_t mode = rtfesc::escape, bool backslashes = false,
                    const RtfCharset& cs = kSingle) {
  StringSink s;
  const int32_t n = esc_rtf(s, cs, text, mode, backslashes);
  EXPECT_EQ(n, size32(s.bytes.size())) << text;
  return s.bytes;
}

// Runs a text through fart in escape mode. With keep set, leading blanks and trailing line breaks
// survive; otherwise they are dropped.
std::string farted(std::string_view text, bool keep = false) {
  StringSink s;
  EXPECT_EQ(fart(s, kSingle, text, keep, rtfesc::escape), 0) << text;
  return s.bytes;
}

TEST(RtfText, EscapesReservedCharacters) {
  struct Case {
    std::string text;
    int32_t mode;
    bool backslashes;
    std::string want;
  } cases[] = {
      {"a{b}c\\d", rtfesc::escape, false, "a\\{b\\}c\\\\d"},
      {"a{b}c\\d", rtfesc::escape, true, "a\\{b\\}c\\\\\\\\d"},
      {" {\\b x} ", rtfesc::group_as_is, false, " {\\b x} "},
      {"\\b x", rtfesc::group_as_is, false, "\\\\b x"},
      {"{x", rtfesc::group_as_is, false, "\\{x"},
      {"{x}", rtfesc::as_is, false, "{x}"},
      {"\x01\x02\x04", rtfesc::escape, false, "\\'a9\\'ae\\'99"},
      {"plain", 7, false, "plain"},
      {"", rtfesc::escape, false, ""},
      {"caf\xe9", rtfesc::escape, false, "caf\\'e9"},  // a single-byte session's own byte
  };
  for (const Case& c : cases) EXPECT_EQ(escaped(c.text, c.mode, c.backslashes), c.want) << c.text;
}

TEST(RtfText, WritesCharactersOutsideTheCodePageAsUnicode) {
  const RtfCharset cs = RtfCharset::for_session(enccode::utf8);
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"Z\xc3\xbcrich", "Z\\'fcrich"},                           // in 1252
      {"a \xe2\x80\x93 b", "a \\'96 b"},                          // en dash, in 1252
      {"\xe6\x9d\xb1\xe4\xba\xac", "\\u26481?\\u20140?"},         // not in 1252
      {"\xef\xbc\xa1", "\\u-223?"},                               // above 0x7FFF: negative
      {"\xf0\x9f\x98\x80", "\\u-10179?\\u-8704?"},                // a surrogate pair
      {"\xff", "\\'ff"},                                          // not UTF-8: the byte
  };
  for (const Case& c : cases) EXPECT_EQ(escaped(c.text, rtfesc::escape, false, cs), c.want) << c.text;
}

TEST(RtfText, SessionEncodingsDeclareACodePage) {
  struct Case {
    int32_t encoding;
    int32_t code_page;
    int32_t language;
    std::string text;
    std::string want;
  } cases[] = {
      {enccode::utf8, 1252, 1033, "\xc3\xa9", "\\'e9"},
      {0, 1252, 1033, "\xc3\xa9", "\\'e9"},           // no session encoding: UTF-8
      {11, 1252, 1033, "\xe9", "\\'e9"},               // windows-1252: the bytes
      {3, 1252, 1033, "\xe9", "\\'e9"},                // ISO-8859-1 mapped to 1252
      {4, 1250, 1045, "\xb1", "\\'b9"},                // ISO-8859-2 a-ogonek is 0xB9 in 1250
      {14, 1251, 1049, "\xc1", "\\'e0"},               // KOI8-R a is 0xE0 in 1251
      {15, 932, 1041, "\x93\x8c", "\\'93\\'8c"},      // Shift_JIS: lead and trail bytes
      {16, 932, 1041, "\xc5\xec", "\\u26481?"},        // EUC-JP: not 932's bytes, so Unicode
  };
  for (const Case& c : cases) {
    const RtfCharset cs = RtfCharset::for_session(c.encoding);
    EXPECT_EQ(cs.code_page(), c.code_page) << c.encoding;
    EXPECT_EQ(cs.language(), c.language) << c.encoding;
    EXPECT_EQ(escaped(c.text, rtfesc::escape, false, cs), c.want) << c.encoding;
  }
}

// The answer is the first character after leading blanks, if that is a backslash or a brace that
// is closed later. An unclosed brace, blanks alone or an empty text give 0.
TEST(RtfText, RecognisesRtf) {
  EXPECT_EQ(is_rtf("  \\par "), '\\');
  EXPECT_EQ(is_rtf(" {x} "), '{');
  EXPECT_EQ(is_rtf("{x"), 0);
  EXPECT_EQ(is_rtf("   "), 0);
  EXPECT_EQ(is_rtf(""), 0);
}

// A number after the escape character is a count. For n it repeats the line break, and -1 still
// gives one. For R it is the length of the raw text, which goes out unescaped: 4R takes the four
// characters {\b}. Blanks before a line break are dropped, as are hard spaces at either end of the
// text or before a break. An unknown letter such as q loses only its escape character, and a lone
// one at the end disappears.
TEST(RtfText, InterpretsEscapeSequences) {
  struct Case {
    std::string text;
    bool keep;
    std::string want;
  } cases[] = {
      {"Title" + E + "n" + E + "n", false, "Title"},
      {"Title" + E + "n" + E + "n", true, "Title{\\line}{\\line}"},
      {"a  " + E + "nb", false, "a{\\line}b"},
      {E + "nb", false, "{\\line}b"},
      {"a" + E + "3nb", false, "a{\\line}{\\line}{\\line}b"},
      {"a" + E + "-1nb", false, "a{\\line}b"},
      {"  a", false, "a"},
      {"  a", true, "  a"},
      {"a" + E + "_b", false, "a\\~b"},
      {E + "_a", false, "a"},
      {"a" + E + "_" + E + "_", false, "a"},
      {"a" + E + "_" + E + "nb", false, "a{\\line}b"},
      {"50" + E + "%", false, "50%"},
      {"a" + E + E + "b", false, "a%b"},
      {"a" + E + "wb c d e", false, "a b\\~c\\~d e"},
      {E + "11RSUPERSUBOFFx", false, "\\nosupersub x"},
      {E + "5RSUPERx", false, "\\super x"},
      {E + "RSYM_THISPAGE", false, "{\\field{\\*\\fldinst { PAGE }}}"},
      {E + "4R{\\b}x", false, "{\\b}x"},
      {E + "99999R{\\b}", false, "{\\b}"},  // the count stops at the text's end
      {E + "Pa" + E + "mb" + E + "hc" + E + "a", false, "abc"},
      {"x" + E + "q", false, "xq"},
      {"x" + E, false, "x"},
      {"{a}" + E + "n", false, "\\{a\\}"},
      // Plain texts: written whole, less their leading blanks unless kept.
      {"", false, ""},
      {"   ", false, ""},
      {"   ", true, "   "},
      {" a b  ", false, "a b  "},
      {" a b  ", true, " a b  "},
      {"-12,345.67", false, "-12,345.67"},
  };
  for (const Case& c : cases) EXPECT_EQ(farted(c.text, c.keep), c.want) << c.text;
}

// The lengths pin the fields to the byte, including the double blanks in the date format; for
// SIGMA the length is all that is checked. The backslash of the field's \@ switch is doubled
// because it is escaped as RTF text.
TEST(RtfText, SymbolFieldsAreExact) {
  EXPECT_EQ(farted(E + "RSYM_DATE"), "{\\field{\\*\\fldinst { DATE \\\\@ \"hh:mm  dddd, MMMM dd, yyyy  \" }}}");
  EXPECT_EQ(farted(E + "RSYM_DATE").size(), 64u);
  EXPECT_EQ(farted(E + "RSYM_SIGMA").size(), 44u);
  EXPECT_EQ(farted(E + "RSYM_DAGGER"), "\\'86 ");
}

TEST(RtfText, StyleSwitchesAndPictures) {
  // A pointer is sixteen characters of text. The sink answers with its first character, so <S1>
  // and <S2> show which pointer was passed on.
  const std::string p1 = "1" + std::string(15, 'a');
  const std::string p2 = "2" + std::string(15, 'a');
  // The second switch repeats the style already in force and writes nothing, so y and z stay
  // together.
  EXPECT_EQ(farted("x" + E + "S:" + p1 + "y" + E + "S:" + p1 + "z" + E + "S:" + p2), "x<S1>yz<S2>");
  EXPECT_EQ(farted("x" + E + "IP:" + p1 + "y"), "x<PP>y");
  EXPECT_EQ(farted("x" + E + "S:short"), "x");  // a pointer cut off by the text's end
}

// What follows # becomes a bookmark, written after the \l switch, unless it contains a slash:
// "x#y/z" stays whole. The base is put before the target unless no_base is set. Each backslash of
// a path ends up as four, once doubled for the field argument and once more for RTF.
TEST(RtfText, HyperlinkFields) {
  struct Case {
    std::string target;
    std::string base;
    bool no_base;
    std::string want;
  } cases[] = {
      {"a.rtf#Tab7", "", false, "{\\field{\\*\\fldinst { HYPERLINK \"a.rtf\" \\\\l \"Tab7\"}}{\\fldrslt {see}}}"},
      {"x#y/z", "", false, "{\\field{\\*\\fldinst { HYPERLINK \"x#y/z\"}}{\\fldrslt {see}}}"},
      {"c:\\d\\e.rtf", "", false, "{\\field{\\*\\fldinst { HYPERLINK \"c:\\\\\\\\d\\\\\\\\e.rtf\"}}{\\fldrslt {see}}}"},
      {"b.rtf", "http://h/", false, "{\\field{\\*\\fldinst { HYPERLINK \"http://h/b.rtf\"}}{\\fldrslt {see}}}"},
      {"b.rtf", "http://h/", true, "{\\field{\\*\\fldinst { HYPERLINK \"b.rtf\"}}{\\fldrslt {see}}}"},
      // A quote or brace in the target or bookmark stays inside its argument.
      {"a\"b#m{\"}", "", false,
       "{\\field{\\*\\fldinst { HYPERLINK \"a\\\\\"b\" \\\\l \"m\\{\\\\\"\\}\"}}{\\fldrslt {see}}}"},
  };
  for (const Case& c : cases) {
    StringSink s;
    s.base = c.base;
    EXPECT_EQ(url_rtf(s, kSingle, "see", c.target, c.no_base, false, rtfesc::escape), 0);
    EXPECT_EQ(s.bytes, c.want) << c.target;
  }
}

TEST(RtfText, WriteFailuresStop) {
  // The sink fails from put number fail_at on, so the four rounds break off at a different step of
  // the field. The link has to need at least four puts, or the last round would succeed.
  for (int32_t fail_at = 0; fail_at < 4; ++fail_at) {
    StringSink s;
    s.fail_at = fail_at;
    EXPECT_LT(url_rtf(s, kSingle, "a{b", "t#m", true, false, rtfesc::escape), 0) << fail_at;
  }
  StringSink s;
  s.fail_at = 0;
  // As esc_rtf returns a byte count, a failure shows as -1, whereas append hands on the sink's own
  // status.
  EXPECT_EQ(esc_rtf(s, kSingle, "a{", rtfesc::escape, false), -1);
  EXPECT_EQ(append(s, "x", 0), st::reported);
  EXPECT_LT(fart(s, kSingle, "a{b", false, rtfesc::escape), 0);
  // A text without escapes or reserved characters must report the failed write too, not just one
  // that needs work.
  EXPECT_LT(fart(s, kSingle, " plain", false, rtfesc::escape), 0);
}

// The result is not RTF yet but escape sequences for fart to interpret. For super and sub the raw
// word is followed by the argument, a blank and the sequence that switches the position off again.
// An unknown name comes back as plain text without its argument.
TEST(RtfText, InlineFunctions) {
  EXPECT_EQ(rtf_inline_function("super", "2"), E + "5RSUPER2 " + E + "11RSUPERSUBOFF");
  EXPECT_EQ(rtf_inline_function("sub", "i"), E + "3RSUBi " + E + "11RSUPERSUBOFF");
  EXPECT_EQ(rtf_inline_function("pageof", ""), E + "RSYM_PAGEOF");
  EXPECT_EQ(rtf_inline_function("dagger", ""), E + "8RSYM_DAGGER");
  EXPECT_EQ(rtf_inline_function("unknown", "x"), "unknown");
  // What the functions become is what fart writes for them.
  EXPECT_EQ(farted("x" + rtf_inline_function("super", "2")), "x\\super 2 \\nosupersub ");
  EXPECT_EQ(farted(rtf_inline_function("unknown", "")), "unknown");
}

}  // namespace
