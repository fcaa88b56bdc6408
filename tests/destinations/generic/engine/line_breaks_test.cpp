// ok_break, next_line and get_leading with the fixed-metrics font (10 units a
// character): where lines end, what a break scores, never inside a command or
// a character, and the leading between stacked boxes.
#include "engine_fixture.h"

#include "host/core/narrowing.h"

namespace testing_support {
namespace {

// Checks where lines may end, where they do end, and how far apart stacked boxes are set. score()
// asks ok_break about one byte offset, line() lets next_line choose an end within a limit, and the
// last test calls get_leading on boxes built by hand. A score of -1 means the offset lies inside a
// command or a character, 0 means no break, and higher scores are better breaks. Each character is
// 10 units wide, so expected widths are ten times the characters shown, and a limit of 0 means no
// limit.
class Breaks : public EngineTest {
 protected:
  // The flags are a local copy here, so what ok_break sets in them is lost to the caller. A test
  // that needs them calls ok_break itself.
  int32_t score(const std::string& t, int32_t p, int32_t* skip = nullptr, int32_t flags = 0) {
    return ok_break(g_, t.data(), p, size32(t.size()), skip, &flags);
  }
  struct Line {
    int32_t length;
    int32_t position;
    LineBox box;
  };
  // The position goes in as the start of the line and comes back as the start of the next one,
  // past any blanks or command at the break. The length counts the bytes of the line itself, so
  // for "ab", a line break command and "cd" they are 2 and 4.
  Line line(const std::string& t, int32_t limit, int32_t flags = 0, int32_t start = 0) {
    Line l{0, start, {}};
    int32_t lead = 0;
    l.length = next_line(g_, t.data(), size32(t.size()), limit, nullptr, &l.position, &lead, &l.box,
                         &flags);
    return l;
  }
};

// Skip counts the bytes the break swallows: a hard space is two bytes, so two of them give 4, and
// "2n" with its lead byte and the blank after it also gives 4. A hard space scores 3 and a blank
// 5; one of each gives 8, but a run of one kind isn't counted twice.
TEST_F(Breaks, Scores) {
  const std::string hs = cmd("_");
  struct Case {
    const char* name;
    std::string text;
    int32_t position;
    int32_t score;
    int32_t skip;
    int32_t flags = 0;
  };
  const Case cases[] = {
      {"a blank", "ab cd", 2, 5, 1},
      {"blanks before an opening bracket", "ab  (c", 2, 7, 2},
      {"the same with caller bit 2", "ab  (c", 2, 5, 2, lineflag::bit2},
      {"hard spaces", "ab" + hs + hs + "cd", 2, 3, 4},
      {"hard spaces then a blank", "ab" + hs + " cd", 2, 8, 3},
      {"lower to upper case", "abCd", 2, 1, 0},
      {"after punctuation", "ab,cd", 3, 1, 0},
      {"a digit after punctuation", "1,5", 2, 0, 0},
      {"a blank before a dash and a blank", "a - b", 1, 0, 0},
      {"the blank after the dash", "a - b", 3, 6, 1},
      {"trailing blanks", "ab  ", 2, 5, 2},
      {"the end of the text", "ab  ", 4, 1000, 0},
      {"a wrap point", "ab" + cmd("w") + "cd", 2, 100, 2},
      {"a line break", "ab" + cmd("2n") + " cd", 2, 1000, 4},
      {"inside a command's number", "a" + cmd("12n"), 3, -1, 0},
      {"at a command's letter", "a" + cmd("12n"), 4, -1, 0},
      {"inside a reference", "a" + reference('S', 0xABCDEF), 9, -1, 0},
      {"a UTF-8 lead byte is a weak break", "a\xC3\xA9", 1, 1, 0},
      {"a UTF-8 trailing byte is no break", "a\xC3\xA9", 2, -1, 0},
      {"caller bit 1 scores only commands", "ab cd", 2, 0, 0, lineflag::no_skip},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a skip that was never written shows up as a failure.
    int32_t skip = -1;
    EXPECT_EQ(score(c.text, c.position, &skip, c.flags), c.score) << c.name;
    // Where no break is possible there is nothing to skip, so the value isn't compared.
    if (c.score >= 0) {
      EXPECT_EQ(skip, c.skip) << c.name;
    }
  }
  int32_t flags = 0;
  const std::string broken = "ab" + cmd("n") + "c";
  ok_break(g_, broken.data(), 2, size32(broken.size()), nullptr, &flags);
  EXPECT_EQ(flags & lineflag::line_broken, lineflag::line_broken) << "an n command tells the caller";
}

// In "abcDef ghi" the blank comes after 60 units. A room of 65 takes it, while 55 can't and falls
// back to the case break at 30. Command bytes count in the length but not in the width, so "abc"
// with a two-byte command has length 5 and width 30.
TEST_F(Breaks, LineEnds) {
  const std::string hs = cmd("_");
  struct Case {
    const char* name;
    std::string text;
    int32_t limit;
    int32_t length;
    int32_t position;
    int32_t width;
  };
  // The UTF-8 literal is split before "fgh" because a hex escape takes in every hex digit that
  // follows, and f is one.
  const Case cases[] = {
      {"the last blank break that fits", "aaa bbb ccc", 75, 7, 8, 70},
      {"everything fits", "aaa bbb", 0, 7, 7, 70},
      {"a blank break is preferred to hard spaces", "aa" + hs + "bb cc", 55, 6, 7, 50},
      {"hard spaces break when no blank break fits", "aa" + hs + "bb cc", 45, 2, 4, 20},
      {"a case break only when nothing better fits", "abcDef ghi", 55, 3, 3, 30},
      {"the blank break when it fits", "abcDef ghi", 65, 6, 7, 60},
      {"no break: cut after the last character that fits", "abcdefghij", 45, 4, 4, 40},
      {"a capital at the start is no place for an empty line", "Abcdefghij", 45, 4, 4, 40},
      {"never inside a command", "abc" + cmd("a") + "defgh", 35, 5, 5, 30},
      {"never inside a character", "abc\xC3\xA9" "fgh", 35, 3, 3, 30},
      {"an explicit line break", "ab" + cmd("n") + "cd", 0, 2, 4, 20},
      {"leading blanks are skipped", "   ab", 0, 2, 5, 20},
      {"the empty text", "", 0, 0, 0, 0},
      {"blanks only", "   ", 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    const Line l = line(c.text, c.limit);
    EXPECT_EQ(l.length, c.length) << c.name;
    EXPECT_EQ(l.position, c.position) << c.name;
    EXPECT_EQ(l.box.w[lbox::width], c.width) << c.name;
  }
}

TEST_F(Breaks, LineBoxAndWeakBreaks) {
  // "ab cdef" takes 70 of the 75 units, and its longest word, "cdef", sets the narrowest width of
  // 40. The box holds a single line, so both baselines equal the ascent.
  const Line l = line("ab cdef gh", 75);
  EXPECT_EQ(l.length, 7);
  EXPECT_EQ(l.box.w[lbox::min_width], 40) << "the widest unbreakable stretch";
  EXPECT_EQ(l.box.w[lbox::ascent], 8);
  EXPECT_EQ(l.box.w[lbox::depth], 2);
  EXPECT_EQ(l.box.w[lbox::first_baseline], 8);
  EXPECT_EQ(l.box.w[lbox::last_baseline], 8);
  // The sign only marks the kind of break: the line still has 3 bytes, and a caller that sets this
  // flag must take the absolute value.
  EXPECT_EQ(line("abcDef ghi", 55, lineflag::negate_weak).length, -3) << "a weak break is negative with bit 4";
  EXPECT_EQ(line("abcdefghij", 45, lineflag::negate_weak).length, -4) << "so is a character cut";
}

// A plain text that fits whole ends at its end without its breaks being
// weighed; the line's narrowest width is still its widest stretch between
// blank breaks, and a room one unit short breaks the line as before.
TEST_F(Breaks, PlainTextThatFitsWhole) {
  struct Case {
    const char* name;
    std::string text;
    int32_t flags;
    int32_t min_width;
    int32_t short_length;  // the line's length in a room one unit narrower
  };
  // The narrowest width splits only at blank breaks. In "ab - cd" the blank before the dash is
  // none, so "ab -" stays together at 40; in "abCd,ef" the case and punctuation breaks don't
  // count, so it is the full 70.
  const Case cases[] = {
      {"one word", "abcdef", 0, 60, 5},
      {"words", "ab cdef gh", 0, 40, 7},
      {"a run of blanks", "abc   de", 0, 30, 5},
      {"trailing blanks", "abcd  ", 0, 40, 5},
      {"a dash between blanks", "ab - cd", 0, 40, 4},
      {"case and punctuation breaks", "abCd,ef", 0, 70, 5},
      {"caller bit 1: no breaks", "ab cd", lineflag::no_skip, 50, 4},
  };
  for (const Case& c : cases) {
    const int32_t n = size32(c.text.size());
    const int32_t width = 10 * n;
    // An exact fit, spare room and no limit must all give the same line.
    for (int32_t limit : {width, width + 25, 0}) {
      const Line l = line(c.text, limit, c.flags);
      EXPECT_EQ(l.length, n) << c.name << " in " << limit;
      EXPECT_EQ(l.position, n) << c.name << " in " << limit;
      EXPECT_EQ(l.box.w[lbox::width], width) << c.name << " in " << limit;
      EXPECT_EQ(l.box.w[lbox::min_width], c.min_width) << c.name << " in " << limit;
    }
    EXPECT_EQ(line(c.text, width - 1, c.flags).length, c.short_length) << c.name;
  }
}

// A long paragraph breaks line by line as a short one does, and a line
// longer than the text looked through for commands beforehand still ends
// where it fits.
TEST_F(Breaks, LongPlainTexts) {
  std::string paragraph;
  for (int k = 0; k < 1000; ++k) paragraph += "abc ";
  int32_t position = 0, lines = 0;
  // The bound on lines ends the loop even if the position stops moving forward.
  while (position < size32(paragraph.size()) && lines < 600) {
    const Line l = line(paragraph, 75, 0, position);
    EXPECT_EQ(l.length, 7) << "line " << lines;
    EXPECT_EQ(l.box.w[lbox::width], 70) << "line " << lines;
    position = l.position;
    ++lines;
  }
  // The paragraph has 4000 bytes, and each line uses 8 of them: seven for "abc abc" and one for
  // the blank after it. That makes 500 lines.
  EXPECT_EQ(lines, 500);
  const std::string word(3000, 'x');
  const Line whole = line(word, 0);
  EXPECT_EQ(whole.length, 3000);
  EXPECT_EQ(whole.box.w[lbox::width], 30000);
  EXPECT_EQ(whole.box.w[lbox::min_width], 30000);
  const Line cut = line(word, 25005);
  EXPECT_EQ(cut.length, 2500);
  EXPECT_EQ(cut.box.w[lbox::width], 25000);
  // The whole text is 30030 units wide, 5 more than the room, so the line goes back to the blank
  // after the word and the next one starts behind it.
  const Line late = line(word + " yy", 30025);
  EXPECT_EQ(late.length, 3000) << "a blank break beyond the first bytes";
  EXPECT_EQ(late.position, 3001);
}

// The basic leading is the line height less the upper box's depth and the lower box's ascent: 12 -
// 2 - 8 = 2. An odd result goes down to even, so 3 becomes 2, and a negative one becomes 0. In the
// "clamped to the font" case the depth of 5 is cut to the font's 2, giving 12 - 2 - 3 = 7 and so
// 6.
TEST_F(Breaks, Leading) {
  // Both baselines are set to the ascent, as for a box holding one line of text.
  auto box = [](int32_t width, int32_t ascent, int32_t depth, int32_t flags) {
    LineBox b{};
    b.w[lbox::width] = width;
    b.w[lbox::ascent] = b.w[lbox::first_baseline] = b.w[lbox::last_baseline] = ascent;
    b.w[lbox::depth] = depth;
    b.w[lbox::flags] = flags;
    return b;
  };
  FontData font{};
  font.line_height = 12;
  font.ascent = 8;
  font.descent = 2;
  struct Case {
    const char* name;
    LineBox above, below;
    int32_t leading;
  };
  const Case cases[] = {
      {"two text lines", box(10, 8, 2, 0), box(10, 8, 2, 0), 2},
      {"an odd leading is made even", box(10, 8, 1, 0), box(10, 8, 2, 0), 2},
      {"zero-width boxes have none", box(0, 8, 2, 0), box(0, 8, 2, 0), 0},
      {"no leading below", box(10, 8, 2, lboxflag::no_leading), box(10, 8, 2, 0), 0},
      {"no leading above", box(10, 8, 2, 0), box(10, 8, 2, lboxflag::no_leading), 0},
      {"kept against a neighbour's no-leading", box(10, 8, 2, lboxflag::keep_leading),
       box(10, 8, 2, lboxflag::no_leading), 2},
      {"clamped boxes take half a line", box(10, 30, 30, lboxflag::clamp_bottom),
       box(10, 30, 30, lboxflag::clamp_top), 6},
      {"clamped to the font", box(10, 8, 5, lboxflag::clamp_bottom), box(10, 3, 2, 0), 6},
      {"tall boxes have none", box(10, 20, 20, 0), box(10, 20, 20, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(get_leading(&font, &c.above, &c.below), c.leading) << c.name;
}

}  // namespace
}  // namespace testing_support
