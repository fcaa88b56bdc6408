// get_piece: how a formatted string is cut into pieces, what each command
// contributes, and the commands that cannot be read.
#include <memory>

#include "destinations/generic/include/gendoc/environment.h"
#include "engine_fixture.h"

namespace testing_support {
namespace {

// What one get_piece call yields. For an image only its presence is kept, because the tests know
// which record they registered.
struct Piece {
  std::string text;
  int32_t flags;
  int32_t hard;
  bool image;
  // The defaulted comparison covers every field, so a field added here takes part in all the
  // expected lists.
  bool operator==(const Piece&) const = default;
};

// Lets a failed comparison print readable pieces. The stream goes back to decimal after the flags,
// or the hard space count would come out in hexadecimal.
std::ostream& operator<<(std::ostream& o, const Piece& p) {
  return o << "{\"" << p.text << "\", 0x" << std::hex << p.flags << std::dec << ", " << p.hard << ", " << p.image << "}";
}

class Pieces : public EngineTest {
 protected:
  // Walks the string as a caller of get_piece would: the returned pointer is the start of the next
  // piece, until end is reached. The outputs are declared anew in each round because flags is also
  // read on entry, so old bits must not carry over.
  std::vector<Piece> cut(const std::string& s) {
    std::vector<Piece> out;
    const char* end = s.data() + s.size();
    for (const char* p = s.data(); p && p < end;) {
      int32_t n = 0, hard = 0, flags = 0;
      const char* text = nullptr;
      ImageRecord* image = nullptr;
      const char* next = get_piece(g_, p, end, &n, &hard, &flags, &text, &image);
      EXPECT_GT(next, p) << "a piece always moves on";
      // The expectation above does not stop the test, so this break is what prevents an endless
      // loop when a call returns null or the same position.
      if (next <= p) break;
      // A piece without text may leave the pointer null, which a std::string cannot be built from,
      // so an empty literal takes its place.
      out.push_back({std::string(text ? text : "", static_cast<size_t>(n)), flags, hard, image != nullptr});
      p = next;
    }
    return out;
  }
};

TEST_F(Pieces, CommandsAttachToTextOrStandAlone) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Piece> pieces;
  };
  // In the first case the byte \1 alone becomes the symbol; the octal escape ends there because
  // "c" is no octal digit. Counts before R are bytes: "2R" takes "xy" and leaves "zw" as ordinary
  // text, while "9R" with two bytes left gives one empty piece and drops them. An unknown command
  // uses up just the escape byte, so its letter stays in the text that follows. Where a command
  // cannot be read, the text before it survives as a piece of its own and an empty piece closes
  // the list.
  const Case cases[] = {
      {"text runs end at a special character", "ab\1cd",
       {{"ab", 0, 0, false}, {"\xC2\xA9", piece::symbol, 0, false}, {"cd", 0, 0, false}}},
      {"hard spaces attach to the text before them", "ab" + cmd("_") + cmd("_") + "c",
       {{"ab", 0, 2, false}, {"c", 0, 0, false}}},
      {"P ends the piece it attaches to", "a" + cmd("3P") + "b",
       {{"a", piece::third, 0, false}, {"b", 0, 0, false}}},
      {"P 0 ends without a flag", "a" + cmd("0P") + "b", {{"a", 0, 0, false}, {"b", 0, 0, false}}},
      {"raw text takes the count of bytes after R", cmd("2R") + "xyzw",
       {{"xy", piece::raw, 0, false}, {"zw", 0, 0, false}}},
      {"raw text after text starts its own piece", "a" + cmd("1R") + "x",
       {{"a", 0, 0, false}, {"x", piece::raw, 0, false}}},
      {"a line break ends the piece", "a" + cmd("n") + "b",
       {{"a", piece::line_break, 0, false}, {"b", 0, 0, false}}},
      {"n -2 is no line break", "a" + cmd("-2n") + "b", {{"a", 0, 0, false}, {"b", 0, 0, false}}},
      {"marks attach", "a" + cmd("m") + cmd("a") + "b" + cmd("h"),
       {{"a", piece::indent_here | piece::a, 0, false}, {"b", piece::h, 0, false}}},
      {"z is a blank and the indent position", cmd("z") + "b",
       {{" ", piece::indent_here, 0, false}, {"b", 0, 0, false}}},
      {"a percent command is a percent sign", cmd("%") + "b", {{"%", 0, 0, false}, {"b", 0, 0, false}}},
      {"\"<\" takes the next character along", "a" + cmd("<") + "xb",
       {{"a", 0, 0, false}, {"\3<x", 0, 0, false}, {"b", 0, 0, false}}},
      {"an unknown command is the escape character, the rest text", cmd("Q") + "b",
       {{"^", 0, 0, false}, {"Qb", 0, 0, false}}},
      {"a number that cannot be read ends the piece there", "a" + cmd("-"), {{"a", 0, 0, false}, {"", 0, 0, false}}},
      {"a command running past the end ends the text", "a" + cmd("12"), {{"a", 0, 0, false}, {"", 0, 0, false}}},
      {"raw text running past the end ends the text", cmd("9R") + "xy", {{"", 0, 0, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(cut(c.text), c.pieces) << c.name;
}

TEST_F(Pieces, LineCountAndShifts) {
  // The pieces are ignored here; what counts is what the commands leave in the page globals. The
  // number before n may have a fraction.
  cut("a" + cmd("1.25n"));
  EXPECT_DOUBLE_EQ(g_->line_count, 1.25);
  cut(cmd("3n"));
  EXPECT_DOUBLE_EQ(g_->line_count, 3.0);
  // The shifts are kept in the globals between calls, so both start from zero to make the expected
  // values exact.
  g_->pending_x = g_->pending_y = 0;
  cut(cmd("-5x") + cmd("7y"));
  EXPECT_EQ(g_->pending_x, -5);
  EXPECT_EQ(g_->pending_y, 7);
}

TEST_F(Pieces, SingleCommandModeEndsAtEveryCommand) {
  const std::string s = cmd("_") + cmd("n") + "x";
  // The flags carry a request on entry: with piece::single set, the call stops after one command.
  // Without it, hard spaces in a row are gathered into one piece, as the case with two of them
  // above shows.
  int32_t n = 0, hard = 0, flags = piece::single;
  const char* text = nullptr;
  ImageRecord* image = nullptr;
  const char* next = get_piece(g_, s.data(), s.data() + s.size(), &n, &hard, &flags, &text, &image);
  // Two bytes are the escape character and "_", so the line break and "x" are left for the next
  // call.
  EXPECT_EQ(next - s.data(), 2);
  EXPECT_EQ(hard, 1);
}

TEST_F(Pieces, ReferencesFindOnlyLiveRecords) {
  // An environment object's memory, so that its resolved record can be named.
  alignas(16) static char environment[sizeof(Object) + sizeof(EnvironmentData)];
  std::memset(environment, 0, sizeof environment);
  auto* env = reinterpret_cast<Object*>(environment);
  TestRecord record;
  // The record's self slot points at the prepared memory, which ties the record to an environment
  // object before a handle is asked for.
  record.slots[envslot::self] = item_obj(0, env);
  const uint64_t live = gen_ref_of_record(record.slots);
  ASSERT_NE(live, 0u);
  ImageRecord picture{};
  // The registered picture is a local variable, so its handle must be forgotten before the test
  // returns.
  const uint64_t image = gen_ref_add_image(&picture);

  EXPECT_EQ(cut(reference('S', live) + "a"), (std::vector<Piece>{{"", piece::environment, 0, false}, {"a", 0, 0, false}}));
  EXPECT_EQ(g_->last_record, record.slots);
  // Cleared so that the later check for null shows that neither the forged handle nor the image's
  // handle set it again.
  g_->last_record = nullptr;
  // A forged or stale handle is skipped, never followed.
  EXPECT_EQ(cut(reference('S', live + 1) + "a"), (std::vector<Piece>{{"", 0, 0, false}, {"a", 0, 0, false}}));
  EXPECT_EQ(cut(reference('S', image) + "a"), (std::vector<Piece>{{"", 0, 0, false}, {"a", 0, 0, false}}));
  EXPECT_EQ(g_->last_record, nullptr);
  EXPECT_EQ(cut(reference('I', image) + "a"), (std::vector<Piece>{{"", 0, 0, true}, {"a", 0, 0, false}}));
  EXPECT_EQ(cut(reference('I', live) + "a"), (std::vector<Piece>{{"", 0, 0, false}, {"a", 0, 0, false}}));
  gen_ref_forget(live);
  gen_ref_forget_image(image);
  // The handle that gave an image a moment ago now gives a bare piece; the reference is still
  // consumed, so the walk goes on.
  EXPECT_EQ(cut(reference('I', image)), (std::vector<Piece>{{"", 0, 0, false}}));
}

}  // namespace
}  // namespace testing_support
