#include <string>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/text/clean_rules.h"
#include "document_fixture.h"

namespace {
using textout_test::DocumentTest;
using textout_test::hooks;

// The write flags of the write interface, one entry at a time.
TEST_F(DocumentTest, WriteInterfaceFlags) {
  Object* doc = make_document();
  WriteInterface w{};
  AttributeItem out = item_ptr(0, &w);
  ASSERT_EQ(wobmth(doc, nullptr, sel::export_interface, 1, &out), 0);
  struct Case {
    int32_t flags;
    const char* expect;
  } cases[] = {
      {wflag::quoted, "\"abc\""}, {wflag::close_quote, "abc\""}, {wflag::quoted | wflag::close_quote, "abc\""},
      {wflag::blanks, "   "},     {wflag::line_end, "abc\n"},    {wflag::quoted | wflag::line_end, "\"abc\"\n"},
  };
  std::string expect;
  for (const Case& c : cases) {
    const PutEntry entries[] = {{"abc", 3, c.flags, 0}, {nullptr, 0, -1, 0}};
    ASSERT_EQ(w.putit(w.state, nullptr, entries), 0);
    expect += c.expect;
  }
  // The three entry forms: a condition, an item's text, an item's own text;
  // in each a negative length reads up to the zero byte.
  AttributeItem items[] = {item_text(0, "item"), item_text(0, "")};
  const PutEntry plain[] = {{"zero", -1, 0, 0}, {nullptr, 0, -1, 0}};
  const PutEntry conditional[] = {{"yes", 3, 0, 1}, {"no", 2, 0, 0}, {"to-zero", -1, 0, 1}, {nullptr, 0, -1, 0}};
  const PutEntry indexed[] = {{"own", 3, 0, -1},  {"if", 2, 0, 0},    {nullptr, 0, 0, 0},
                              {"never", 5, 0, 1}, {"skip", 4, 0, -2}, {"whole", -1, 0, -1}, {nullptr, 0, -1, 0}};
  EXPECT_EQ(w.putit(w.state, nullptr, plain), 0);
  EXPECT_EQ(w.putit(w.state, w.state, conditional), 0);
  EXPECT_EQ(w.putit(w.state, items, indexed), 0);
  expect += "zeroyesto-zeroownifitemwhole";
  EXPECT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0);
  EXPECT_EQ(written(), expect);
  finish(doc);
}

TEST_F(DocumentTest, PartialLineStaysBufferedUntilEverythingIsFlushed) {
  Object* doc = make_document();
  ASSERT_EQ(put(doc, "one", {item_i32(attr::end_line, 1)}), 0);
  ASSERT_EQ(put(doc, "two"), 0);
  EXPECT_EQ(flush(doc, 0), 0);
  EXPECT_EQ(written(), "one\n");
  EXPECT_EQ(flush(doc, 1), 0);
  EXPECT_EQ(written(), "one\ntwo");
  // An empty text is not cleaned; only its line end acts.
  ASSERT_EQ(put(doc, "", {item_i32(attr::end_line, 1)}), 0);
  EXPECT_EQ(flush(doc, 0), 0);
  EXPECT_EQ(written(), "one\ntwo\n");
  finish(doc);
}

// flush_buf reads its row: `everything` behind a continuation counts, a
// stream switch's mark writes up to the last line end, and an `everything`
// that is no number fails the flush with the status naming the item, writing
// nothing.
TEST_F(DocumentTest, FlushReadsEverythingThroughItsRow) {
  Object* doc = make_document();
  ASSERT_EQ(put(doc, "one", {item_i32(attr::end_line, 1)}), 0);
  ASSERT_EQ(put(doc, "two"), 0);
  AttributeItem mark = item_i32(attr::flush_all_mark, 1);
  EXPECT_EQ(wobmth(doc, nullptr, sel::flush_buf, 1, &mark), 0);
  EXPECT_EQ(written(), "one\n");
  AttributeItem wrong = item_text(attr::everything, "1");
  EXPECT_TRUE(status_is(wobmth(doc, nullptr, sel::flush_buf, 1, &wrong), ev::item_type));
  EXPECT_EQ(written(), "one\n");
  AttributeItem all[] = {item_i32(attr::everything, 1)};
  AttributeItem chained[] = {item_list(kContinueList, all, 1)};
  EXPECT_EQ(wobmth(doc, nullptr, sel::flush_buf, 1, chained), 0);
  EXPECT_EQ(written(), "one\ntwo");
  finish(doc);
}

TEST_F(DocumentTest, TextLongerThanTheBufferGrowsIt) {
  Object* doc = make_document();
  std::string line(10000, 'x');
  ASSERT_EQ(put(doc, "head", {item_i32(attr::end_line, 1)}), 0);
  ASSERT_EQ(put(doc, line, {item_i32(attr::keep_blanks, 1)}), 0);
  EXPECT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0);
  EXPECT_EQ(written(), "head\n" + line);
  EXPECT_GE(genio_doc(doc)->flush_count, 1);
  finish(doc);
}

// clean_string: special characters, escapes and print directives, and what
// happens when an escape or a directive is cut off by the end of the text.
TEST_F(DocumentTest, CleaningTable) {
  Object* doc = make_document();
  const AttributeItem directives = item_i32(attr::print_directives, 1);
  const AttributeItem blanks = item_i32(attr::blank_mode, 1);
  const AttributeItem value = item_i32(attr::data_value_text, 1);
  struct Case {
    std::string text;
    std::vector<AttributeItem> items;
    std::string expect;
  } cases[] = {
      {"a<b>&c", {}, "a&lt;b&gt;&amp;c"},
      {"a b", {}, "a b"},
      {"a b", {blanks}, "a&nbsp;b"},
      {"abc\x03", {}, "abc\x03"},
      {"abc(*ESC*)", {}, "abc(*ESC*)"},
      {"abc(*ESC*)n", {}, "abc<br>"},
      {"x\x03n", {}, "x<br>"},
      {"x\x03"
       "3n",
       {},
       "x<br3>"},
      {"x\x03"
       "03n",
       {},
       "x<br>"},
      {"x\x03-3n", {}, "x<br>"},
      {"x\x03_y", {}, "x&nbsp;y"},
      {"x\x03"
       "123456y",
       {},
       "x6y"},  // over five digits: the sixth is the letter
      {"x\x03"
       "12",
       {},
       "x\x03"
       "12"},  // no letter: the escape is an ordinary byte
      {"x\x03qy", {}, "xqy"},
      {"x\x03wy\x03zz\x03"
       "a",
       {},
       "xyz"},
      {"x\x03-2-3ny", {}, "xy"},
      {"x\x03{sup 2}y", {}, "x[sup]y"},
      {"x\x03{sup 2", {}, "x\x03{sup 2"},  // no closing character
      {"x\x03S{color=red}y", {}, "x\x03S{color=red}y"},  // an override is "S={...}": stays text
      {"x\x03R'<b>&'y", {}, "x<b>&y"},             // raw text is written unchanged
      {"x\x03R/HTML\"<i>\"y", {}, "x<i>y"},         // named for this document
      {"x\x03R/RTF'\\b 'y", {}, "xy"},             // named for another: dropped
      {"x\x03R'<b>", {}, "x\x03R'&lt;b&gt;"},       // unterminated: stays text
      {"\x03p<\x03P<", {}, "<&lt;"},
      {"%1z: x", {directives}, "ERROR: x"},
      {"%z %2z %3z %4z", {directives}, "ERROR WARNING NOTE FATAL"},
      {"100%% sure", {directives}, "100% sure"},
      {"%nstart", {directives}, "start"},
      {"a%nb", {directives}, "a b"},
      {"50%", {directives}, "50%"},
      {"%q %5z", {directives}, "%q %5z"},
      {"%1z", {}, "%1z"},
      // A data value's bytes are text: byte 3 and '%' stand for themselves,
      // directives or not; its special characters are still replaced and the
      // text form of the escape still acts.
      {"a%z\x03nb%%", {directives, value}, "a%z\x03nb%%"},
      {"<\x03{sup 2}\x03", {value}, "&lt;\x03{sup 2}\x03"},
      {"x(*ESC*)ny", {value}, "x<br>y"},
  };
  for (Case& c : cases) EXPECT_EQ(cleaned(doc, c.text, c.items), c.expect) << c.text;
  finish(doc);
}

TEST_F(DocumentTest, ProtectionDecidesWhetherTextIsCleaned) {
  Object* doc = make_document();
  struct Case {
    int32_t protection;  // resolved: 1 ask, 2 leave, 3 replace; 0 unset
    int32_t no_clean;
    const char* expect;
  } cases[] = {
      {0, 0, "&lt;b&gt;"}, {0, 1, "<b>"}, {1, 1, "<b>"}, {2, 0, "<b>"}, {3, 1, "&lt;b&gt;"},
  };
  for (const Case& c : cases) {
    AttributeItem style[] = {item_i32(attr::element_kind, sel::paragraph_start), item_i32(attr::protection, c.protection)};
    ASSERT_EQ(wobmth(doc, nullptr, sel::env_start, c.protection ? 2 : 1, style), 0);
    hooks().no_clean = c.no_clean;
    EXPECT_EQ(cleaned(doc, "<b>"), c.expect) << c.protection << " " << c.no_clean;
    wobmth(doc, nullptr, sel::env_end, 0, nullptr);
  }
  finish(doc);
}

// Wrapping at blanks: the threshold is the multiplier times (width + 3); a
// blank in the last three bytes never breaks; protection 2 never wraps.
TEST_F(DocumentTest, WrappingAtBlanks) {
  hooks().split = "|";
  Object* doc = make_document();
  GenioDocData* d = genio_doc(doc);
  d->break_width = 10;
  d->wrap_multiplier = 1;
  const AttributeItem width = item_i32(attr::width, 2);  // threshold 5
  EXPECT_EQ(cleaned(doc, "abcdef gh ij", {width}), "abcdef|gh ij");
  EXPECT_EQ(cleaned(doc, "abcdefg h", {width}), "abcdefg h");  // blank in the last three bytes
  EXPECT_EQ(cleaned(doc, "abcdef gh ij"), "abcdef gh ij");     // no width, no wrapping
  // "%w" stops wrapping at blanks; a second pass breaks at the "%w" (its
  // blanks count as special there).
  const AttributeItem directives = item_i32(attr::print_directives, 1);
  EXPECT_EQ(cleaned(doc, "abcdefgh%w ij", {width, directives}), "abcdefgh|&nbsp;ij");
  EXPECT_EQ(cleaned(doc, "ab%w cd", {width, directives}), "ab &nbsp;cd");
  AttributeItem style[] = {item_i32(attr::element_kind, sel::paragraph_start), item_i32(attr::protection, 2)};
  ASSERT_EQ(wobmth(doc, nullptr, sel::env_start, 2, style), 0);
  EXPECT_EQ(cleaned(doc, "abcdef <gh> ij", {width}), "abcdef <gh> ij");
  finish(doc);
}

// A caller may skip cleaning only where cleaning would give the text back:
// whenever the check says so, clean_string agrees byte for byte.
TEST_F(DocumentTest, CleanKeepsOnlyWhatCleaningGivesBack) {
  Object* doc = make_document();
  GenioDocData* d = genio_doc(doc);
  d->break_width = 10;
  d->wrap_multiplier = 1;
  struct Case {
    std::string text;
    int32_t width;
    bool blank_mode;
    bool keeps;
  } cases[] = {
      {"abc", 0, false, true},
      {"a b 50%", 0, false, true},        // no directives here: '%' is a byte
      {"a b", 0, true, false},            // blanks become entities
      {"a<b", 0, false, false},
      {"a&b\"", 0, false, false},
      {"x\x03n", 0, false, false},        // an escape
      {"abc(*ESC*)n", 0, false, false},
      {"(x)", 0, false, false},           // may start the escape's text form: cleaned
      {"   ", 0, false, false},           // blanks only are always cleaned
      {"abcdef gh ij", 2, false, false},  // long enough to break at a blank
      {"abcdefgh", 2, false, true},       // long, but no blank to break at
  };
  for (const Case& c : cases) {
    EXPECT_EQ(genio_clean_keeps(d, c.text, c.width, c.blank_mode), c.keeps) << c.text;
    const std::vector<AttributeItem> items = {item_i32(attr::width, c.width), item_i32(attr::blank_mode, c.blank_mode)};
    if (c.keeps) {
      EXPECT_EQ(cleaned(doc, c.text, items), c.text) << c.text;
    }
  }
  finish(doc);
}

// The check reads the session's escape byte as it stands for each text: a
// byte that stops being the escape is copied as it is again, wherever it
// lies in the text (in a run of four or in the last few bytes).
TEST_F(DocumentTest, CleanKeepsFollowsTheSessionEscape) {
  Object* doc = make_document();
  GenioDocData* d = genio_doc(doc);
  SessionControlBlock& session = textout_test::test_session_block();
  const uint8_t before = session.escape_char;
  const struct Case {
    uint8_t escape;
    std::string text;
    bool keeps;
  } cases[] = {
      {'#', "abcd#fgh", false}, {'#', "abcdefg#", false}, {'#', "abcd~fgh", true},
      {'~', "abcd#fgh", true},  {'~', "abcdefg~", false}, {'~', "a~b", false},
      {0, "abcdefg~", true},    {0, std::string("abcdefg\0", 8), false},  // no escape: a zero byte is one
      {'~', "abcd<fgh", false},  // mapped, whatever the escape
  };
  for (const Case& c : cases) {
    session.escape_char = c.escape;
    EXPECT_EQ(genio_clean_keeps(d, c.text, 0, false), c.keeps) << c.text << " escape " << int(c.escape);
    if (c.keeps) {
      EXPECT_EQ(cleaned(doc, c.text), c.text) << c.text;
    }
  }
  session.escape_char = before;
  finish(doc);
}

// Byte 3 is the session's escape character by default: in a data value it is
// still text, while an escape character the user set to another byte acts.
TEST_F(DocumentTest, AValueKeepsByteThreeThatIsTheSessionEscape) {
  Object* doc = make_document();
  SessionControlBlock& session = textout_test::test_session_block();
  const uint8_t before = session.escape_char;
  const AttributeItem value = item_i32(attr::data_value_text, 1);
  const struct Case {
    uint8_t escape;
    std::string text;
    std::vector<AttributeItem> items;
    std::string expect;
  } cases[] = {
      {3, "a\x03zb", {value}, "a\x03zb"},
      {3, "a\x03zb", {}, "ab"},  // a title's escape acts
      {'~', "a\x03zb~nc", {value}, "a\x03zb<br>c"},
  };
  for (const Case& c : cases) {
    session.escape_char = c.escape;
    EXPECT_EQ(cleaned(doc, c.text, c.items), c.expect) << c.text << " escape " << int(c.escape);
  }
  session.escape_char = before;
  finish(doc);
}

TEST_F(DocumentTest, FormattingFunctionsGetTheirArguments) {
  Object* doc = make_document();
  cleaned(doc,
          "\x03"
          "12n\x03-5n\x03_\x03{sub x y}");
  EXPECT_EQ(hooks().functions, (std::vector<std::string>{"Newline:12:69", "Newline::69", "nbspace::0", "sub:x y:-"}));
  finish(doc);
}

TEST_F(DocumentTest, PutStringSplitsAtBlanksAndJoinsWithTheSplitText) {
  hooks().split = "_";
  Object* doc = make_document();
  ASSERT_EQ(put(doc, "a  <b> c", {item_i32(attr::end_line, 1)}), 0);
  ASSERT_EQ(put(doc, "d e", {item_i32(attr::word_mode, -1)}), 0);  // -1: no split
  EXPECT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0);
  EXPECT_EQ(written(), "a_&lt;b&gt;_c\nd e");
  finish(doc);
}

TEST(RawText, EverythingAfterTheFirstRIsWritten) {
  EXPECT_EQ(genio_raw_payload("/HTML R<b>"), "<b>");
  EXPECT_EQ(genio_raw_payload("R<b>"), "R<b>");
  EXPECT_EQ(genio_raw_payload("<b>"), "<b>");  // no 'R': the whole text
  EXPECT_EQ(genio_raw_payload(""), "");
}
}  // namespace
