// The parts a markup document is made of, each against its table: the file
// code of an output type, the HTML 4 name test, the special characters of
// MAP and MAPSUB, the date and release texts, the environment flag stack with
// the rule that ends a call, and the numbered event table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/markup/document/byte_rule.h"
#include "destinations/markup/document/document_stamps.h"
#include "destinations/markup/document/event_end.h"
#include "destinations/markup/document/event_table.h"
#include "destinations/markup/document/flag_stack.h"
#include "destinations/markup/document/output_type.h"
#include "destinations/markup/document/special_chars.h"
#include "host/core/log.h"
#include "yol/include/tagset_vocabulary.h"

namespace {

TEST(MarkupOutputType, FirstWordFoundDecides) {
  const struct {
    const char* type;
    int32_t code;
    int64_t flags;
    bool latex;
  } cases[] = {
      {"csv", 15, 0x200000, false},    {"html-csv", 1, 2, false},   {"PRINTER", 16, 0x800000, false},
      {"", 9, 0x8000, false},          {"XML", 9, 0x8000, false},   {"wml", 17, 0x1000000, false},
      {"LaTeX", 7, 16, true},          {"rtf", 13, 0x80000, false}, {"troff", 19, 0x8000, false},
      {"csvtroff", 15, 0x200000, false},
  };
  for (const auto& c : cases) {
    const OutputKind k = output_kind(c.type);
    EXPECT_EQ(k.file_code, c.code) << c.type;
    EXPECT_EQ(k.content_flags, c.flags) << c.type;
    EXPECT_EQ(k.latex, c.latex) << c.type;
  }
}

TEST(MarkupOutputType, Html4IsALeadingPartOfTheName) {
  for (const char* yes : {"HTML4", "HTML", "H"}) EXPECT_TRUE(names_html4(yes)) << yes;
  for (const char* no : {"html4", "HTML45", "", "HTML3", "tagsets.html4"}) EXPECT_FALSE(names_html4(no)) << no;
}

// What a format cannot hold is written as its replacement; what it can is
// left byte for byte (CSV and the other formats keep every byte).
TEST(MarkupByteRule, EachFormatWritesWhatItCannotHoldAsItsReplacement) {
  EXPECT_EQ(byte_rule_of("xml"), ByteRule::xml);
  EXPECT_EQ(byte_rule_of("WML"), ByteRule::xml);
  EXPECT_EQ(byte_rule_of("html"), ByteRule::xml);
  EXPECT_EQ(byte_rule_of("latex"), ByteRule::latex);
  for (const char* keep : {"csv", "rtf", "troff", ""}) EXPECT_EQ(byte_rule_of(keep), ByteRule::keep) << keep;
  const std::string fffd = "&#xFFFD;";
  const struct {
    std::string text, xml, latex;
  } cases[] = {
      {"plain <text> \t\r\n", "plain <text> \t\r\n", "plain <text> \t\r\n"},
      {std::string("a\0b", 3), "a" + fffd + "b", "a?b"},
      {"\x01\x08\x0B\x1F", fffd + fffd + fffd + fffd, "????"},
      {"del\x7F", "del\x7F", "del?"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\x80", fffd, "?"},                                  // a stray continuation byte
      {"\xC3", fffd, "?"},                                  // cut at the end
      {"\xE2\x82x", fffd + fffd + "x", "??x"},             // cut before another character
      {"\xC0\xAF", fffd + fffd, "??"},                     // an overlong slash
      {"\xED\xA0\x80", fffd + fffd + fffd, "???"},        // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, "????"},  // past U+10FFFF
      {"\xFF\xFE", fffd + fffd, "??"},
      {"\xEF\xBF\xBF", fffd, "?"},                               // U+FFFF: no character
      {"\xC2\x85 \xC2\xA0", "\xC2\x85 \xC2\xA0", "? \xC2\xA0"},  // a C1 control, a no-break space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(held_form(ByteRule::xml, c.text), c.xml) << c.text;
    EXPECT_EQ(held_form(ByteRule::latex, c.text), c.latex) << c.text;
    EXPECT_EQ(held_form(ByteRule::keep, c.text), c.text);
    EXPECT_EQ(bytes_held(ByteRule::xml, c.text) == c.text.size(), c.xml == c.text) << c.text;
    EXPECT_EQ(bytes_held(ByteRule::keep, c.text), c.text.size());
  }
}

// Every byte value at every place of a 20-byte text stops the run where it
// stands when the rule cannot hold it, and a character of two or three bytes
// is held whole wherever it stands.
TEST(MarkupByteRule, EveryByteAtEveryPlaceOfALongText) {
  const auto held = [](ByteRule rule, unsigned char b) {
    if (b == '\t' || b == '\n' || b == '\r') return true;
    if (b < 0x20 || b >= 0x80) return false;  // a lone byte above 0x7F is no character
    return b != 0x7F || rule == ByteRule::xml;
  };
  for (const ByteRule rule : {ByteRule::xml, ByteRule::latex}) {
    for (int32_t b = 0; b < 256; ++b) {
      for (size_t at = 0; at < 20; ++at) {
        std::string text(20, 'a');
        text[at] = static_cast<char>(b);
        const size_t expected = held(rule, static_cast<unsigned char>(b)) ? text.size() : at;
        ASSERT_EQ(bytes_held(rule, text), expected) << "byte " << b << " at " << at;
      }
    }
    for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC"}) {
      for (size_t at = 0; at + character.size() <= 20; ++at) {
        std::string text(20, 'b');
        text.replace(at, character.size(), character);
        ASSERT_EQ(bytes_held(rule, text), text.size()) << "at " << at;
      }
    }
  }
}

class MarkupSpecialChars : public ::testing::Test {
 protected:
  void SetUp() override { host_log_capture(&log_); }
  void TearDown() override { host_log_capture(nullptr); }
  std::string log_;
};

TEST_F(MarkupSpecialChars, MapsubSegmentsReplaceTheMapCharacters) {
  const std::string long_text(40, 'x');  // kept whole, however long
  const std::string long_list = "|&lt;|" + long_text + "|&amp;|";
  const struct {
    const char* what;
    std::string mapsub;
    bool blank;
    std::string chars;
    std::vector<std::string> replacements;
  } cases[] = {
      {"n segments", "/&lt;/&gt;/&amp;/", false, "<>&\x01\x02\x04", {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)"}},
      {"n + 2 segments", "/&lt;/&gt;/&amp;/x/y/", false, "<>&\x01\x02\x04", {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)"}},
      {"no closing separator", "/&lt;/&gt;/&amp;", false, "<>&\x01\x02\x04", {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)"}},
      {"the blank asked for", "/&lt;/&gt;/&amp;/", true, "<>&\x01\x02\x04 ",
       {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)", "&nbsp;"}},
      {"a long replacement", long_list, false, "<>&\x01\x02\x04", {"&lt;", long_text, "&amp;", "(c)", "(r)", "(tm)"}},
  };
  for (const auto& c : cases) {
    SpecialCharSet set;
    ASSERT_EQ(special_char_set({"<>&", c.mapsub, "(c)", "(r)", "(tm)", "&nbsp;"}, c.blank, &set), 0) << c.what;
    EXPECT_EQ(set.chars, c.chars) << c.what;
    EXPECT_EQ(set.replacements, c.replacements) << c.what;
  }
  // Without a NOBREAKSPACE text the blank is not added.
  SpecialCharSet set;
  ASSERT_EQ(special_char_set({"<", "/&lt;/", "(c)", "(r)", "(tm)", ""}, true, &set), 0);
  EXPECT_EQ(set.chars.size(), 4u);
  EXPECT_TRUE(log_.empty()) << log_;
}

TEST_F(MarkupSpecialChars, InternalCharactersWithoutATextAreKept) {
  const struct {
    const char* what;
    std::string_view copyright, registered, trademark;
    std::string chars;
    std::vector<std::string> replacements;
  } cases[] = {
      {"no texts", "", "", "", "<", {"&lt;"}},
      {"the registered text only", "", "(r)", "", "<\x02", {"&lt;", "(r)"}},
      {"copyright and trademark", "(c)", "", "(tm)", "<\x01\x04", {"&lt;", "(c)", "(tm)"}},
  };
  for (const auto& c : cases) {
    SpecialCharSet set;
    ASSERT_EQ(special_char_set({"<", "/&lt;/", c.copyright, c.registered, c.trademark, "&nbsp;"}, true, &set), 0)
        << c.what;
    EXPECT_EQ(set.chars, c.chars + " ") << c.what;
    std::vector<std::string> replacements = c.replacements;
    replacements.emplace_back("&nbsp;");
    EXPECT_EQ(set.replacements, replacements) << c.what;
  }
}

TEST_F(MarkupSpecialChars, FewerSegmentsThanCharactersFail) {
  SpecialCharSet set;
  EXPECT_EQ(special_char_set({"<>&", "/&lt;/&gt;/", "", "", "", ""}, false, &set), st::reported);
  EXPECT_NE(log_.find("MAPSUB /&lt;/&gt;/ (11 characters) has fewer replacements than the tagset's 6 special"),
            std::string::npos)
      << log_;
  EXPECT_TRUE(set.chars.empty());
}

TEST(MarkupStamps, GenericModeAndZones) {
  const StampClock clock{[] { return StampClock::Local{2024, 3, 7, 9, 5, 2}; }, [] { return -5 * 3600; }};
  const DocumentStamps fixed = document_stamps(true, clock, "V9.4    ", "9.04.01M8P12345678");
  EXPECT_EQ(fixed.date, "YYYY-MM-DD");
  EXPECT_EQ(fixed.time, "HH:MM:SS");
  EXPECT_EQ(fixed.release, "X");
  EXPECT_EQ(fixed.long_release, "X.XX.XXLXDXXXXXXXX");
  EXPECT_TRUE(fixed.zoned_date.empty());
  EXPECT_TRUE(fixed.zoned_time.empty());

  const DocumentStamps s = document_stamps(false, clock, "V9.4    ", "9.04.01M8P12345678");
  EXPECT_EQ(s.date, "2024-03-07");
  EXPECT_EQ(s.time, "09:05:02");
  EXPECT_EQ(s.release, "V9.4");
  EXPECT_EQ(s.long_release, "9.04.01M8P12345678");
  EXPECT_EQ(s.zoned_date, "2024-03-07");
  EXPECT_EQ(s.zoned_time, "09:05:02-05:00");
  const StampClock east{clock.now, [] { return 5 * 3600 + 30 * 60; }};
  EXPECT_EQ(document_stamps(false, east, "", "").zoned_time, "09:05:02+05:30");
}

TEST(MarkupFlagStack, HoldsAHundredEntries) {
  EnvironmentFlagStack stack;
  bool opened = true;
  EXPECT_FALSE(stack.pop(&opened));  // a finish with no start
  EXPECT_EQ(stack.depth(), 0);
  for (int32_t i = 0; i < EnvironmentFlagStack::kDepth; ++i) ASSERT_TRUE(stack.push(i % 2 == 0));
  EXPECT_FALSE(stack.push(true));  // the 101st start is not tracked
  EXPECT_EQ(stack.depth(), 100);
  EXPECT_FALSE(stack.top_opened());
  ASSERT_TRUE(stack.pop(&opened));  // its finish pops the enclosing entry
  EXPECT_FALSE(opened);
  EXPECT_TRUE(stack.top_opened());
}

TEST(MarkupFlagStack, WhenACallPops) {
  EventCallEnd start;  // a start event with both lists, which pushed
  start.has_start = start.has_finish = true;
  start.pushed = true;
  EventCallEnd finish = start;
  finish.finish = true;
  finish.pushed = false;
  const struct {
    const char* what;
    EventCallEnd call;
    bool pops;
  } cases[] = {
      {"a start waits for its finish", start, false},
      {"its finish pops", finish, true},
      {"an empty element pops at once", [&] { auto c = start; c.empty_element = true; return c; }(), true},
      {"a start-only event pops at once", [&] { auto c = start; c.has_finish = false; return c; }(), true},
      {"a start with the current style pops", [&] { auto c = start; c.current_style = true; return c; }(), true},
      {"a finish with the current style leaves it", [&] { auto c = finish; c.current_style = true; return c; }(), false},
      {"a finish-only event leaves it", [&] { auto c = finish; c.has_start = false; return c; }(), false},
      {"2442 = 0 leaves it", [&] { auto c = finish; c.stack_handling = 0; return c; }(), false},
      {"2442 > 0 pops", [&] { auto c = start; c.stack_handling = 1; return c; }(), true},
      {"failed output pops even with 2442 = 0", [&] { auto c = start; c.stack_handling = 0; c.output_failed = true; return c; }(), true},
      // A start that stopped before it pushed leaves its caller's entry.
      {"a start that pushed nothing", [&] { auto c = start; c.pushed = false; c.has_finish = false; return c; }(), false},
      {"an empty element that pushed nothing", [&] { auto c = start; c.pushed = false; c.empty_element = true; return c; }(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(pops_at_end(c.call), c.pops) << c.what;
}

TEST(MarkupEventTable, NumbersFindTheirEventsOnce) {
  EventTable table;
  EXPECT_EQ(table.count(), 223);
  Object* const kTable = reinterpret_cast<Object*>(0x10);
  Object* const kDefault = reinterpret_cast<Object*>(0x20);
  std::vector<std::string> asked;
  const EventTable::Lookup lookup = [&](std::string_view name) {
    asked.emplace_back(name);
    return name == "table" ? kTable : nullptr;
  };
  std::string_view name;
  EXPECT_EQ(table.find(-1, lookup, nullptr, &name), nullptr);
  EXPECT_EQ(table.find(223, lookup, nullptr, &name), nullptr);
  EXPECT_EQ(table.find(tev::table, lookup, nullptr, &name), kTable);
  EXPECT_EQ(name, "table");
  EXPECT_EQ(table.find(tev::table, lookup, nullptr, &name), kTable);
  // An event the tagset lacks, without a default event, is asked for once.
  EXPECT_EQ(table.find(tev::doc, lookup, nullptr, &name), nullptr);
  EXPECT_EQ(table.find(tev::doc, lookup, kDefault, &name), nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"table", "doc"}));
  // With a default event it stands in under the number's name.
  EXPECT_EQ(table.find(tev::row, lookup, kDefault, &name), kDefault);
  EXPECT_EQ(name, "row");
  table.reset();
  EXPECT_EQ(table.find(tev::doc, lookup, kDefault, &name), kDefault);
}

}  // namespace
