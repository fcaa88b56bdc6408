// Moving, joining and editing texts inside fields, and numbers written into fields.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/status.h"
#include "hostcm/strings.h"

namespace {
// A heap buffer of exactly the given bytes, so a write or read past it is caught.
std::vector<char> buffer_of(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }
// Building from the iterators keeps zero bytes inside the buffer, which a construction from a
// plain char pointer would cut off.
std::string text_of(const std::vector<char>& buffer) { return {buffer.begin(), buffer.end()}; }
// A destination of |length| bytes, all '.' so that untouched bytes show.
std::vector<char> blank_buffer(int32_t length) {
  // The sign only tells that the buffer is terminated; its size is the magnitude, so -5 still
  // means five bytes including the terminator.
  return std::vector<char>(static_cast<size_t>(length < 0 ? -length : length), '.');
}
using namespace std::string_literals;

struct FieldCase {
  int32_t length;    // destination length: negative for a terminated buffer
  // -1 joins the pieces with nothing between them.
  int32_t separator;
  std::string field;  // the whole destination buffer afterwards ('.' = untouched)
  // Padding and terminator are not counted: a length of -5 holds "ab,c" and a zero byte and gives
  // 4.
  int32_t written;
};

TEST(TextJoin, StopsAtCapacityThenPadsOrTerminates) {
  const FieldCase cases[] = {
      {5, ',', "ab,cd", 5},     {-5, ',', "ab,c\0"s, 4}, {8, ',', "ab,cd   ", 5},
      {8, -1, "abcd    ", 4},   {3, ',', "ab,", 3},      {-2, ',', "a\0"s, 1},
      {0, ',', "", 0},          {-1, ',', "\0"s, 0},
  };
  for (const auto& c : cases) {
    auto out = blank_buffer(c.length);
    EXPECT_EQ(wzstcat(out.data(), c.length, c.separator, 2, "ab", int64_t{2}, "cd", int64_t{2}),
              c.written)
        << c.length;
    EXPECT_EQ(text_of(out), c.field) << c.length;
  }
}

TEST(TextJoin, EmptyAndNullPiecesStillGetSeparators) {
  auto out = buffer_of("..........");
  // A null piece counts as empty whatever its length says. One byte, three separators and two
  // bytes make 6, and the rest of the field is blanks.
  EXPECT_EQ(wzstcat(out.data(), 10, '/', 4, "a", int64_t{1}, nullptr, int64_t{3}, "", int64_t{0},
                    "bc", int64_t{2}),
            6);
  EXPECT_EQ(text_of(out), "a///bc    ");
}

struct MoveCase {
  const char* source;
  int32_t source_length;
  int32_t length;
  std::string field;
  int32_t copied;
};

TEST(TextMove, CopiesThenPadsOrTerminates) {
  // A negative length gives up one byte for the terminator, so -4 takes three bytes of "abcdef".
  // Bytes after the terminator are not padded: a null source into -3 changes only the first byte.
  const MoveCase cases[] = {
      {"abc", 3, 5, "abc  ", 3},   {"abcdef", 6, 4, "abcd", 4}, {"abcdef", 6, -4, "abc\0"s, 3},
      {nullptr, 3, 3, "   ", 0},   {nullptr, 3, -3, "\0.."s, 0}, {"abc", 0, 2, "  ", 0},
  };
  for (const auto& c : cases) {
    auto out = blank_buffer(c.length);
    EXPECT_EQ(wzstmov(c.source, c.source_length, out.data(), c.length), c.copied);
    EXPECT_EQ(text_of(out), c.field);
  }
}

TEST(TextMove, OverlappingRegionsKeepTheSource) {
  auto forward = buffer_of("abcdef");
  // The destination starts inside the source. Copying upwards byte by byte would read bytes
  // already overwritten and give "ababab".
  EXPECT_EQ(wzstmov(forward.data(), 4, forward.data() + 2, 4), 4);
  EXPECT_EQ(text_of(forward), "ababcd");
  auto backward = buffer_of("abcdef");
  // This is the opposite overlap, where copying downwards from the end would give "efefef".
  EXPECT_EQ(wzstmov(backward.data() + 2, 4, backward.data(), 4), 4);
  EXPECT_EQ(text_of(backward), "cdefef");
}

TEST(TextMove, FieldCopyPadsAndBlanksOnEmptySource) {
  auto out = buffer_of("....");
  vzmp("ab", 2, out.data(), 4);
  EXPECT_EQ(text_of(out), "ab  ");
  // A source length of 0 still fills the whole field, so old content does not survive an empty
  // value.
  vzmp("xyz", 0, out.data(), 4);
  EXPECT_EQ(text_of(out), "    ");
  auto inside = buffer_of("abcdef");
  // The six source bytes are cut to the field's three, and the source overlaps the field it is
  // copied into.
  vzmp(inside.data(), 6, inside.data() + 1, 3);
  EXPECT_EQ(text_of(inside), "aabcef");
}

struct EditCase {
  std::string data;  // the buffer before
  // A negative length marks terminated data. Such data gets a new terminator after the edit, while
  // counted data is filled up with blanks.
  int32_t length;
  std::string after;  // the whole buffer after: bytes past a terminator keep what they held
  int32_t result;
};

// Guard bytes after an edited buffer: compared with the rest, so that a write
// past the text shows in every build.
const std::string kGuard = "####";
std::vector<char> guarded(const std::string& bytes) { return buffer_of(bytes + kGuard); }

TEST(TextEdit, DeleteBytesOfASet) {
  const EditCase cases[] = {
      {"a,b;c", 5, "abc  ", 3},
      {"a,b;c\0"s, -1, "abc\0c\0"s, 3},
      {",,,", 3, "   ", 0},
      {"abc", 0, "abc", 0},
  };
  for (const auto& c : cases) {
    auto data = guarded(c.data);
    // The set is passed with length -1, so it needs the terminator written at the end of the
    // literal.
    EXPECT_EQ(wzstdel(data.data(), c.length, ",;\0"s.data(), -1), c.result) << c.data;
    EXPECT_EQ(text_of(data), c.after + kGuard) << c.data;
  }
  auto data = buffer_of("a,b");
  // An empty or null set deletes nothing, and the result is the unchanged length.
  EXPECT_EQ(wzstdel(data.data(), 3, "", 0), 3);
  EXPECT_EQ(wzstdel(data.data(), 3, nullptr, 2), 3);
  EXPECT_EQ(text_of(data), "a,b");
}

TEST(TextEdit, SqueezeRunsOfAByte) {
  // Only runs of the given byte shrink, so "xx" stays when '-' is squeezed. In that row the text
  // becomes "xx-y-" with a terminator at 5, and the old '-' at 6 remains behind it.
  const struct {
    EditCase edit;
    char byte;
  } cases[] = {
      {{"a  b   c", 8, "a b c   ", 5}, ' '},
      {{"xx--y--\0"s, -1, "xx-y-\0-\0"s, 5}, '-'},
      {{"a--", 3, "a- ", 2}, '-'},
      {{"---", 3, "-  ", 1}, '-'},
      {{"abc", 0, "abc", 0}, '-'},
  };
  for (const auto& c : cases) {
    auto data = guarded(c.edit.data);
    EXPECT_EQ(wzstsqz(data.data(), c.edit.length, static_cast<uint8_t>(c.byte)), c.edit.result)
        << c.edit.data;
    EXPECT_EQ(text_of(data), c.edit.after + kGuard) << c.edit.data;
  }
}

TEST(TextEdit, UnquoteOnlyMatchingQuotes) {
  // The length is counted, yet a terminator is written after the unquoted text. It always fits
  // because removing the enclosing pair frees two bytes: "'it''s'" goes from 7 bytes to 4 with the
  // terminator at offset 4.
  const EditCase cases[] = {
      {"'it''s'", 7, "it's\0s'"s, 4},
      {"\"a\"\"b\"", 6, "a\"b\0b\""s, 3},
      {"'say \"\"hi\"\"'", 12, "say \"\"hi\"\"\0'"s, 10},  // the other quote stays doubled
      {"''", 2, "\0'"s, 0},
      {"''''", 4, "'\0''"s, 1},
      // Not enclosed in one kind of quote: left untouched, nothing written past it.
      {"abc", 3, "abc", 3},
      {"'abc", 4, "'abc", 4},
      {"'abc\"", 5, "'abc\"", 5},
      {"'", 1, "'", 1},
  };
  for (const auto& c : cases) {
    auto data = guarded(c.data);
    EXPECT_EQ(wzstrpq(data.data(), c.length), c.result) << c.data;
    EXPECT_EQ(text_of(data), c.after + kGuard) << c.data;
  }
}

TEST(TextEdit, JustifyInsideTheField) {
  // When the blanks cannot be split evenly, centring puts the odd one on the right: "a" in four
  // bytes gets one blank before and two after. An unknown mode moves nothing but still reports
  // length and position, and an all-blank field reports 0 and 0.
  const struct {
    std::string field;
    char mode;
    std::string after;
    int32_t length, position;
  } cases[] = {
      {"a   ", 'C', " a  ", 1, 1},         {"a b     ", 'c', "  a b   ", 3, 2},
      {"  ab", 'l', "ab  ", 2, 0},         {"ab  ", 'R', "  ab", 2, 2},
      {" ab ", 'r', "  ab", 2, 2},         {" ab ", 'x', " ab ", 2, 1},
      {"    ", 'L', "    ", 0, 0},         {"ab", 'C', "ab", 2, 0},
  };
  for (const auto& c : cases) {
    auto data = buffer_of(c.field);
    int32_t length = -1, position = -1;
    EXPECT_EQ(wzstjls(data.data(), size32(data.size()), c.mode, &length, &position),
              data.data());
    EXPECT_EQ(text_of(data), c.after) << c.field << c.mode;
    EXPECT_EQ(length, c.length) << c.field << c.mode;
    EXPECT_EQ(position, c.position) << c.field << c.mode;
  }
  auto data = buffer_of(" a ");
  // Both outputs are optional; the field is justified without them.
  EXPECT_EQ(wzstjls(data.data(), 3, 'R', nullptr, nullptr), data.data());
  EXPECT_EQ(text_of(data), "  a");
}

// wzstjus justifies a cell in place by its justification letter; any other
// letter (a decimal column's "D") leaves it. Either way it answers the length
// of the content without its surrounding blanks.
TEST(TextEdit, JustifyByTheCellsLetter) {
  // Inner blanks belong to the content, so " a b " answers 3.
  const struct {
    std::string field;
    char justification;
    std::string after;
    int32_t content;
  } cases[] = {
      {"ab   ", 'C', " ab  ", 2}, {"ab   ", 'c', " ab  ", 2}, {"  ab ", 'L', "ab   ", 2},
      {"ab   ", 'r', "   ab", 2}, {" ab  ", 'D', " ab  ", 2}, {"     ", 'R', "     ", 0},
      {" a b ", 'l', "a b  ", 3}, {"", 'L', "", 0},
  };
  for (const auto& c : cases) {
    auto data = buffer_of(c.field);
    EXPECT_EQ(wzstjus(data.data(), size32(data.size()), c.justification), c.content)
        << c.field << c.justification;
    EXPECT_EQ(text_of(data), c.after) << c.field << c.justification;
  }
}

TEST(NumberField, DecimalRightAlignedOrStars) {
  // The sign takes a column of its own, so -12 does not fit in 2. INT64_MIN needs exactly 20
  // columns, and its magnitude is one more than an int64_t can hold, so it cannot simply be
  // negated.
  const struct {
    int64_t value;
    int32_t width;
    std::string field;
    Status status;
  } cases[] = {
      {-5, 1, "*", st::no_fit},
      {-5, 3, " -5", 0},
      {0, 1, "0", 0},
      {123, 3, "123", 0},
      {1234, 3, "***", st::no_fit},
      {-12, 2, "**", st::no_fit},
      {42, 0, "", st::no_fit},
      {INT64_MIN, 20, "-9223372036854775808", 0},
      {INT64_MAX, 21, "  9223372036854775807", 0},
  };
  for (const auto& c : cases) {
    // The buffer is exactly as wide as the field, so neither digits nor stars may be followed by a
    // terminator.
    auto out = buffer_of(std::string(static_cast<size_t>(c.width), '.'));
    EXPECT_EQ(wzclchr(c.value, out.data(), c.width), c.status) << c.value;
    EXPECT_EQ(text_of(out), c.field) << c.value;
  }
}
}  // namespace
