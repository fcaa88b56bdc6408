// Formatted strings: the buffer and its growth, the translation of user text
// (split characters, blanks, inline escapes) and the escape handlers, and the
// references that name environments by handle.
#include <algorithm>
#include <string>
#include <vector>

#include "destinations/generic/gendoc/escape_handlers.h"
#include "destinations/generic/gendoc/gen_walk.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "gendoc_fixture.h"
#include "host/core/anchor.h"
#include "host/core/faults.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/include/style_element.h"
#include "yolm/quvyolm.h"

namespace testing_support {
namespace {

std::string str(const GenString& s) { return s.text ? std::string(s.text, static_cast<size_t>(s.length)) : ""; }
const std::string B3(1, '\3');

int32_t references_in(const std::string& t) {
  int32_t n = 0;
  gen_walk_references(t.data(), size32(t.size()), [&](char, uint64_t) { ++n; });
  return n;
}

class GenStrings : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    host_message_define(580, 590, "M590");
    host_message_define(580, 526, "M526 %1");
    pool_ = wmrpc(0, 1024, 0, nullptr);
    doc_ = document();
    made_.push_back(doc_);
    ASSERT_EQ(send(doc_, sel::doc_start, {item_text(attr::style, "Body")}), 0);
    session_ = gendoc_data(doc_)->session;
    session_->escape_char = '^';
    globals_ = std::make_unique<PageGlobals>();
    globals_->document = doc_;
    globals_->escapes = session_;
  }
  void TearDown() override {
    free_gen_string(pool_, &s_);
    xmpoold(pool_);
    GendocTest::TearDown();
  }
  Object* current() const { return gendoc_data(doc_)->environment; }
  std::string append(std::string_view text, int32_t split = kNoSplit, int32_t flags = 0) {
    EXPECT_EQ(append_gen_string(globals_.get(), pool_, &s_, text.data(), size32(text.size()), split,
                                flags),
              0);
    return str(s_);
  }
  std::string reference_to(Object* environment) {
    char digits[16];
    set_encoded(digits, gen_ref_of_record(genenv_data(environment)->resolved));
    return B3 + "S:" + std::string(digits, 16);
  }

  Pool* pool_ = nullptr;
  Object* doc_ = nullptr;
  SessionControlBlock* session_ = nullptr;
  std::unique_ptr<PageGlobals> globals_;
  GenString s_{};
};

TEST_F(GenStrings, TranslationTable) {
  struct Case {
    const char* name;
    std::string text;
    int32_t split;
    int32_t flags;
    std::string want;
  };
  const Case cases[] = {
      {"plain text is copied", "abc", kNoSplit, 0, "abc"},
      {"blanks and brackets of plain text stay", " f(x) = [1] ", kNoSplit, 0, " f(x) = [1] "},
      {"split character: line break, trailing break removed", "a*b*", '*', 0, "a" + B3 + "nb"},
      {"a leading split character is dropped", "*a", '*', 0, "a"},
      {"split -1 takes the first character", "|a|b", kSplitFromText, 0, "a" + B3 + "nb"},
      {"split -1 never takes a letter", "ab", kSplitFromText, 0, "ab"},
      {"blanks protected with a split character", "a b*c", '*', 0, "a" + B3 + "_b" + B3 + "nc"},
      {"flag 16 keeps blanks", "a b*c", '*', genflag::keep_blanks, "a b" + B3 + "nc"},
      {"flag 1 protects blanks", "a b", kNoSplit, genflag::protect_blanks, "a" + B3 + "_b"},
      {"caret n is a command", "^nx", kNoSplit, 0, B3 + "nx"},
      {"a doubled caret is the caret", "^^x", kNoSplit, 0, B3 + "^x"},
      {"a caret in the last byte stays", "ab^", kNoSplit, 0, "ab^"},
      {"a caret in the last two bytes is byte 3", "a^b", kNoSplit, 0, "a" + B3 + "b"},
      {"(*ESC*) as the last seven characters stays", "x(*ESC*)", kNoSplit, 0, "x(*ESC*)"},
      {"(*ESC*) introduces", "(*ESC*)nab", kNoSplit, 0, B3 + "nab"},
      {"verbatim copies escapes", "^nx", kNoSplit, genflag::verbatim, "^nx"},
      {"an unterminated function stays text", "^{super 2", kNoSplit, 0, "^{super 2"},
      {"an unterminated override stays text", "^S={x", kNoSplit, 0, "^S={x"},
      {"an unterminated raw text stays text", "^R'abc", kNoSplit, 0, "^R'abc"},
  };
  for (const Case& c : cases) {
    set_gen_string(globals_.get(), pool_, &s_, c.text.data(), size32(c.text.size()), c.split, c.flags);
    EXPECT_EQ(str(s_), c.want) << c.name;
  }
}

// In a multi-byte session a split character, a blank or an escape character
// counts only where a character begins, never inside one; a one-byte session
// sees every byte.
TEST_F(GenStrings, MultiByteSessionsLookOnlyWhereACharacterBegins) {
  struct Case {
    const char* name;
    std::string text;
    int32_t split;
    char escape;
    std::string multi_byte, one_byte;
  };
  const std::string c_cedilla = "\xC3\xA7";  // its second byte is the split byte below
  const Case cases[] = {
      {"a split byte inside a character", c_cedilla + "a", 0xA7, '^', c_cedilla + "a", "\xC3" + B3 + "na"},
      {"a lone split byte begins a character", "a\xA7" "b", 0xA7, '^', "a" + B3 + "nb", "a" + B3 + "nb"},
      {"an escape byte inside a character", c_cedilla + "nab", kNoSplit, '\xA7', c_cedilla + "nab",
       "\xC3" + B3 + "nab"},
      {"three and four bytes, then a split", "\xE2\x82\xAC\xF0\x9F\x98\x80*x", '*', '^',
       "\xE2\x82\xAC\xF0\x9F\x98\x80" + B3 + "nx", "\xE2\x82\xAC\xF0\x9F\x98\x80" + B3 + "nx"},
      {"a character cut short by the end", "a*\xE2\x82", '*', '^', "a" + B3 + "n\xE2\x82",
       "a" + B3 + "n\xE2\x82"},
  };
  EncodingRecord* encoding = host_anchor()->encoding;
  const uint32_t mode = encoding->mode;
  const uint8_t escape = session_->escape_char;
  for (const Case& c : cases) {
    session_->escape_char = static_cast<unsigned char>(c.escape);
    for (const uint32_t m : {1u, 0u}) {
      encoding->mode = m;
      set_gen_string(globals_.get(), pool_, &s_, c.text.data(), size32(c.text.size()), c.split, 0);
      EXPECT_EQ(str(s_), m ? c.multi_byte : c.one_byte) << c.name << (m ? " (multi-byte)" : " (one byte)");
    }
  }
  encoding->mode = mode;
  session_->escape_char = escape;
}

TEST_F(GenStrings, OffSwitchWritesTwoBytes3) {
  session_->escape_off = 1;
  EXPECT_EQ(append("^na"), B3 + B3 + "na");
}

TEST_F(GenStrings, InlineAreaThenAPoolBlock) {
  append("abc", kNoSplit, genflag::verbatim);
  EXPECT_EQ(s_.capacity, 16);
  EXPECT_EQ(s_.text, s_.inline_area);
  append("defghijklmnopq", kNoSplit, genflag::verbatim);
  EXPECT_EQ(s_.capacity, 42);
  EXPECT_NE(s_.text, s_.inline_area);
  EXPECT_EQ(str(s_), "abcdefghijklmnopq");
  append("<", kNoSplit, genflag::verbatim | genflag::prepend);
  EXPECT_EQ(str(s_), "<abcdefghijklmnopq");

  GenString reserved{};
  ASSERT_EQ(append_gen_string(nullptr, pool_, &reserved, nullptr, 10, kNoSplit, genflag::verbatim), 0);
  EXPECT_EQ(reserved.length, 10);
  EXPECT_EQ(reserved.capacity, 16);
  free_gen_string(pool_, &reserved);
}

// A string's own bytes appended to it, or put in front, come out whole,
// though making room for them moves them.
TEST_F(GenStrings, ItsOwnBytesGoInWhole) {
  append("abcdefghijklmno");
  EXPECT_EQ(append(std::string_view(s_.text, 15)), "abcdefghijklmnoabcdefghijklmno");
  EXPECT_EQ(append(std::string_view(s_.text + 3, 4), kNoSplit, genflag::prepend), "defgabcdefghijklmnoabcdefghijklmno");
  EXPECT_EQ(append(std::string_view(s_.text, 2), kNoSplit, genflag::formatted), "defgabcdefghijklmnoabcdefghijklmnode");
}

// A string that cannot grow keeps what it held, says so once with message 591
// and marks its document as failed.
TEST_F(GenStrings, AStringThatCannotGrowMarksTheDocument) {
  host_message_define(580, 591, "M591 %1");
  append("abc", kNoSplit, genflag::verbatim);
  faults::fail_nth(faults::Site::pool_allocation, 1);
  const Status s =
      append_gen_string(globals_.get(), pool_, &s_, "defghijklmnopqrstuvwxyz", 23, kNoSplit, genflag::verbatim);
  faults::reset();
  EXPECT_EQ(s, st::reported);
  EXPECT_EQ(str(s_), "abc");
  EXPECT_NE(log_.find("M591 append_string"), std::string::npos) << log_;
  EXPECT_EQ(gendoc_data(doc_)->failed, 1);
}

TEST_F(GenStrings, FunctionEscapeCallsFormatFunction) {
  EXPECT_EQ(append("a^{super 2}b"), "a<super:2>b");
  const Call* call = recorder().last("doc", sel::format_function);
  ASSERT_NE(call, nullptr);
  Items in(size32(call->items.size()), const_cast<AttributeItem*>(call->items.data()));
  EXPECT_EQ(in.text(attr::function_name), "super");
  EXPECT_EQ(in.text(attr::function_argument), "2");
  // Nested braces belong to the arguments.
  set_gen_string(globals_.get(), pool_, &s_, "^{f {x}}", 8, kNoSplit, 0);
  EXPECT_EQ(str(s_), "<f:{x}>");
}

TEST_F(GenStrings, RawTextPerDestination) {
  globals_->trusted = 1;
  globals_->flags = pgopt::pdf;
  EXPECT_EQ(append("a^R/RTF'{\\b}'b"), "ab") << "another destination's raw text gives nothing";
  globals_->flags = pgopt::rtf_measure;
  set_gen_string(globals_.get(), pool_, &s_, "^R/RTF'{\\b}'", 12, kNoSplit, 0);
  EXPECT_EQ(str(s_), B3 + "4R{\\b}");
}

TEST_F(GenStrings, RawTextIsRefusedOnceUnlessTrusted) {
  // Measurement modes are no exception: raw text is written only when trusted.
  for (int32_t flags : {0, pgopt::rtf_measure}) {
    globals_->flags = flags;
    globals_->raw_permission = 1;
    log_.clear();
    EXPECT_EQ(append("^R'x'") , "^R'x'");
    EXPECT_EQ(append("^R'y'"), "^R'x'^R'y'");
    EXPECT_EQ(std::count(log_.begin(), log_.end(), '\n'), 1) << log_;
    EXPECT_NE(log_.find("M590"), std::string::npos);
    set_gen_string(globals_.get(), pool_, &s_, "", 0, kNoSplit, 0);
  }
}

TEST_F(GenStrings, StyleOverrideIsOneReference) {
  const std::string out = append("^S={}x");
  EXPECT_EQ(references_in(out), 1);
  EXPECT_EQ(out.substr(3, 16).size(), 16u);
  EXPECT_EQ(out.back(), 'x');
  EXPECT_EQ(genenv_data(current())->references, 2) << "the string holds one reference";
  free_gen_string(pool_, &s_);
  EXPECT_EQ(genenv_data(current())->references, 1);
}

TEST_F(GenStrings, SetReleasesEveryReference) {
  Object* env = current();
  const std::string two = reference_to(env) + "a" + reference_to(env);
  append(two, kNoSplit, genflag::formatted);
  EXPECT_EQ(genenv_data(env)->references, 3);
  set_gen_string(globals_.get(), pool_, &s_, "new", 3, kNoSplit, 0);
  EXPECT_EQ(genenv_data(env)->references, 1);
  EXPECT_EQ(str(s_), "new");
}

TEST_F(GenStrings, ForgedReferencesAreText) {
  Object* env = current();
  const std::string forged = reference_to(env);
  const std::string digits = forged.substr(3);
  const struct {
    const char* name;
    std::string text;
    int32_t flags;
  } cases[] = {
      {"byte 3 in user text", forged + "x", 0},
      {"the escape character", "^S:" + digits + "x", 0},
      {"an image reference", "^I:" + digits + "x", 0},
      {"verbatim text", forged + "x", genflag::verbatim},
      {"verbatim after an escaped byte 3", B3 + forged, genflag::verbatim},
  };
  for (const auto& c : cases) {
    const int32_t before = genenv_data(env)->references;
    set_gen_string(globals_.get(), pool_, &s_, c.text.data(), size32(c.text.size()), kNoSplit, c.flags);
    EXPECT_EQ(references_in(str(s_)), 0) << c.name;
    EXPECT_EQ(genenv_data(env)->references, before) << c.name;
  }
  // Hand-made raw text becomes the escape character as text, then plain text.
  set_gen_string(globals_.get(), pool_, &s_, "\0033Rabc", 6, kNoSplit, genflag::verbatim);
  EXPECT_EQ(str(s_), B3 + B3 + "3Rabc");
  // A handle that names nothing live is no reference.
  uint64_t handle = 0;
  ASSERT_TRUE(get_encoded(digits.data(), &handle));
  EXPECT_EQ(gen_ref_record(handle ^ 0x100000000ull), nullptr);
  EXPECT_EQ(gen_ref_record(0x0123456789ABCDEFull), nullptr);
}

TEST_F(GenStrings, EncodedValues) {
  char out[16];
  set_encoded(out, 0x12AB);
  EXPECT_EQ(std::string(out, 16), "00000000000012AB");
  uint64_t v = 0;
  EXPECT_TRUE(get_encoded("00000000000012AB", &v));
  EXPECT_EQ(v, 0x12ABu);
  EXPECT_FALSE(get_encoded("00000000000012ab", &v)) << "only upper-case digits";
}

TEST_F(GenStrings, MatchIgnoresCase) {
  EXPECT_EQ(match("pdf", 3, "PDF", 3, 0, 0), 1);
  EXPECT_EQ(match("pdfx", 4, "PDF", 3, 0, 0), 0);
  EXPECT_EQ(match("pdf", 3, "PDF", 3, -1, 0), 0);
  EXPECT_EQ(match("PDFMARK", 7, "pdf", 3, -2, 1), 1);
}

// The message banner: an optional "-", an optional severity digit, then "z";
// the answer is the offset of the "z", and the text becomes a reference to the
// banner environment, the mark and a reference to the content environment.
TEST_F(GenStrings, BannerEscapes) {
  const struct {
    const char* text;  // from the introducer
    int32_t offset;    // 0: not this escape
  } cases[] = {
      {"^z", 1}, {"^2z", 2}, {"^-2z", 3}, {"^-z", 2}, {"^9z", 2},  // an unknown severity is an error banner
      {"^x", 0}, {"^2", 0},  {"^-", 0},   {"^2x", 0},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    GenString out{};
    const int32_t at = get_zcode(text.data(), size32(text.size()), &out, doc_, pool_, 1);
    EXPECT_EQ(at, c.offset) << c.text;
    const std::string made = str(out);
    EXPECT_EQ(references_in(made), c.offset ? 2 : 0) << c.text;
    if (c.offset) {
      EXPECT_NE(made.find(std::string(" ") + B3), std::string::npos) << c.text;
    }
    free_gen_string(pool_, &out);
  }
}

TEST_F(GenStrings, HandlersThatCannotReadTheDocumentLeaveText) {
  // A document of a class without the session attribute: the escape stays text
  // and the rest of the text is still translated.
  Object* table = make("TDOC", "TABLE");
  globals_->document = table;
  EXPECT_EQ(append("^{f 1}^nz"), "^{f 1}" + B3 + "nz");
}


class ParsedOverrides : public GenStrings {
 protected:
  void SetUp() override {
    host_register_module("quvyolm", quvyolm);
    GenStrings::SetUp();
    globals_->string_manager.object = manager_;  // the override's texts go there
  }
  void TearDown() override {
    globals_->string_manager.object = nullptr;
    GenStrings::TearDown();
  }
  // The slot of the environment the reference at the front of the text names.
  AttributeItem slot_named(const std::string& out, int32_t slot) {
    uint64_t handle = 0;
    if (out.size() < 19 || !get_encoded(out.data() + 3, &handle)) return item_of(0, 0);
    AttributeItem* record = gen_ref_record(handle);
    return record ? record[slot] : item_of(0, 0);
  }
};

// The colour text an environment slot holds: a style's colour record's, as the
// environments of this fixture keep them ("" for none).
std::string colour_in(const AttributeItem& slot) {
  if (!slot.v.ptr || (slot.type != ty::pointer && slot.type != ty::v64)) return "";
  return static_cast<const StyleColour*>(slot.v.ptr)->text;
}

TEST_F(ParsedOverrides, AParsedOverrideLaysItsValuesOverTheCurrentEnvironment) {
  const std::string out = append("^S={foreground=red background=blue}x");
  ASSERT_EQ(references_in(out), 1) << out;
  EXPECT_EQ(out.back(), 'x');
  // The environment's values outlive the escape: the parsed style stays with
  // the document (read after the escape, they were freed memory).
  EXPECT_EQ(colour_in(slot_named(out, envslot::color)), "#FF0000");
  EXPECT_EQ(colour_in(slot_named(out, envslot::background_color)), "#0000FF");
  // The same override again, and another one: each keeps its own values.
  const std::string again = append("^S={foreground=red background=blue}y").substr(out.size());
  const std::string other = append("^S={foreground=green}z").substr(out.size() + again.size());
  EXPECT_EQ(colour_in(slot_named(again, envslot::color)), "#FF0000");
  EXPECT_EQ(colour_in(slot_named(other, envslot::color)), "#00FF00");
  EXPECT_EQ(colour_in(slot_named(out, envslot::color)), "#FF0000");
  // The current environment keeps its own values.
  const std::string plain = append("^S={}w").substr(out.size() + again.size() + other.size());
  EXPECT_EQ(colour_in(slot_named(plain, envslot::color)), "");
  EXPECT_EQ(log_.find("M526"), std::string::npos) << log_;
}

// A quoted value may hold the close character: the override ends after the
// quote, not inside it; a doubled quote stands for one. An override whose
// quote never closes is read by its characters alone, as before.
TEST_F(ParsedOverrides, AQuotedValueHoldsTheCloseCharacter) {
  const std::string out = append("^S={pretext='a''}b'}x");
  ASSERT_EQ(references_in(out), 1) << out;
  EXPECT_EQ(out.size(), 20u) << out;
  EXPECT_EQ(out.back(), 'x');
  const AttributeItem before = slot_named(out, gen_fast_path(attr::pretext));
  ASSERT_EQ(before.type, ty::text);
  EXPECT_EQ(before.text_view(), "a'}b");
  const std::string open_quote = append("^S={pretext='a}b").substr(out.size());
  EXPECT_EQ(references_in(open_quote), 1) << open_quote;
  EXPECT_EQ(open_quote.back(), 'b');
}

// Whatever allocation fails, what the override wrote can be read (without the
// style's values when the style could not be kept), and once nothing fails
// the override has its values.
TEST_F(ParsedOverrides, FailingAllocationsLeaveReadableEnvironments) {
  const std::string text = "^S={foreground=red}x";
  for (int64_t n = 1; n < 400; ++n) {
    SCOPED_TRACE(n);
    free_gen_string(pool_, &s_);
    faults::fail_nth(faults::Site::pool_allocation, n);
    append_gen_string(globals_.get(), pool_, &s_, text.data(), size32(text.size()), kNoSplit, 0);
    const bool fired = faults::fired(faults::Site::pool_allocation);
    faults::reset();
    const std::string out = str(s_);
    const std::string colour = references_in(out) == 1 ? colour_in(slot_named(out, envslot::color)) : "";
    if (!fired) {
      EXPECT_EQ(colour, "#FF0000") << out;
      break;
    }
  }
}

TEST_F(ParsedOverrides, AnOverrideTheParserRefusesIsNamedInTheLog) {
  const std::string out = append("^S={weight=bold}x");
  EXPECT_NE(log_.find("M526 weight=bold"), std::string::npos) << log_;
  EXPECT_EQ(references_in(out), 1) << "the current environment stands in";
  EXPECT_EQ(out.back(), 'x');
}
}  // namespace
}  // namespace testing_support
