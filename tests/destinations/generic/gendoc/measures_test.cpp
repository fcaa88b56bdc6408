// Length values (get_size, un_get_measure, getDouble) and the results-window
// notice of an output file.
#include "destinations/generic/include/gendoc/length_value.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "gendoc_fixture.h"
#include "host/services/results.h"
#include "yol/include/file_notice.h"
#include "yol/include/string_services.h"

namespace testing_support {
namespace {

class Measures : public GendocTest {};

// Each text is read without a manager, and get_size answers 0 even for text it can't read, so the
// outcome shows in value and unit. The E in "1.5E2mm" is taken as an exponent, 1.5 times 100
// giving 150, while the e in "1em" and "3ex" starts a unit. A number without a unit and an unknown
// word both end with lunit::none.
TEST_F(Measures, GetSizeTable) {
  const struct {
    const char* text;
    double value;
    int32_t unit;
  } cases[] = {
      {"12pt", 12, lunit::pt},   {"50%", 50, lunit::percent}, {"3pct", 3, lunit::percent},
      {"1.5E2mm", 150, lunit::mm}, {"2in", 2, lunit::in},     {"1em", 1, lunit::em},
      {"3ex", 3, lunit::ex},     {"4spx", 4, lunit::spx},     {"10PT", 10, lunit::pt},
      {"7", 7, lunit::none},     {"", 0, lunit::none},        {"abc", 0, lunit::none},
      {"1-2pt", 0, lunit::pt},  // not a number: 0, with the diagnostic
  };
  for (const auto& c : cases) {
    LengthValue v{};
    // The length is passed separately, so the reading is bounded by the count and not by a
    // terminator.
    EXPECT_EQ(get_size(c.text, static_cast<int32_t>(std::strlen(c.text)), &v, nullptr), 0);
    EXPECT_DOUBLE_EQ(v.value, c.value) << c.text;
    EXPECT_EQ(v.unit, c.unit) << c.text;
  }
  EXPECT_DOUBLE_EQ(getDouble("2.5", 3), 2.5);
  EXPECT_DOUBLE_EQ(getDouble("x", 1), 0);
}

TEST_F(Measures, UnGetMeasure) {
  char buffer[32];
  LengthValue inches{1.5, lunit::in, nullptr};
  // The return value is the number of bytes written, and the string is built from that count, not
  // from a terminator in the buffer.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(un_get_measure(&inches, buffer, sizeof buffer))), "1.5in");
  // With room for 2 bytes, "1.5in" is cut to its first two characters, and the count is what was
  // written, not what was needed.
  EXPECT_EQ(un_get_measure(&inches, buffer, 2), 2) << "cut to the capacity";
  LengthValue written{};
  // Given a manager, get_size also keeps the text of the number. un_get_measure then prefers it:
  // formatting the value 12.5 would lose the trailing zero, and here the unit is left off.
  get_size("12.50pt", 7, &written, manager_);
  ASSERT_NE(written.text, nullptr);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(un_get_measure(&written, buffer, sizeof buffer, manager_))),
            "12.50") << "the number as written";
}

TEST_F(Measures, FileNoticeBytes) {
  // Empties the results window first, so that the count of one below covers this test's notice
  // alone.
  host_results_take();
  PageGlobals g{};
  g.kind = pgkind::pdf;
  g.flags = pgopt::path;
  append_gen_string(nullptr, nullptr, &g.file_path, "/tmp/a.pdf", 10, kNoSplit, genflag::verbatim);
  ASSERT_EQ(send_xam(&g, filenotice::opened), 0);
  g.kind = pgkind::unknown;
  ASSERT_EQ(send_xam(&g, filenotice::finished), 0) << "unknown kinds send nothing";
  const auto notices = host_results_take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].cls, filenotice::message_class);
  EXPECT_EQ(notices[0].kind, filenotice::pdf | filenotice::binary);
  EXPECT_EQ(notices[0].arg, filenotice::opened);
  const auto& b = notices[0].record;
  ASSERT_EQ(b.size(), 59u);
  // Copies four bytes out instead of casting, so any offset in the record can be read whatever its
  // alignment.
  auto word = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  // The record starts with its own total length. The path's length, 10, stands at offset 40 and
  // its bytes at 44 to 53, so offset 54 is the first byte after the path and 58 the last of the
  // 59.
  EXPECT_EQ(word(0), 59);
  EXPECT_EQ(word(32), 527);
  EXPECT_EQ(word(40), 10);
  EXPECT_EQ(std::string(b.begin() + 44, b.begin() + 54), "/tmp/a.pdf");
  for (size_t at : {4u, 20u, 36u, 54u, 58u}) EXPECT_EQ(b[at], 0) << at;
  int32_t kind = 0;
  std::string path;
  ASSERT_TRUE(file_notice_read(b, &kind, &path));
  EXPECT_EQ(kind, 527);
  EXPECT_EQ(path, "/tmp/a.pdf");
}

}  // namespace
}  // namespace testing_support
