// Markup tables through the generic table protocol on a document without an
// adapter, written by the trace tagset: the part events of each kind of
// table, the column, row and cell descriptions at the place reserved right
// after the table's event, row- and column-span fills, and the cell event's
// value, raw value and missing letter.
#include <bit>
#include <cstdio>
#include <cstring>

#include "destinations/markup/tables/cell_raw.h"
#include "host/core/big_endian.h"
#include "tests/destinations/markup/table_fixture.h"

using namespace testing_support;

namespace {

class MarkupTable : public MarkupFileTest {
 protected:
  // Three columns, the first a stub when `stub`.
  void columns(int32_t count, int32_t stub = 0) {
    ASSERT_EQ(call(sel::colspec_start, {item_i32(attr::repeat_columns, stub)}), 0) << log_;
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(colspec(4 + i, i == 0 ? 'L' : 'R', i == 0 ? 2 : 5), 0) << log_;
    ASSERT_EQ(call(sel::colspec_end), 0) << log_;
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The lines that start with `event`.
  static std::vector<std::string> of(const std::string& text, const std::string& event) {
    std::vector<std::string> out;
    for (const std::string& l : lines(text))
      if (l.rfind(event + " ", 0) == 0) out.push_back(l);
    return out;
  }
  static size_t line_of(const std::string& text, const std::string& start) {
    const auto all = lines(text);
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].rfind(start, 0) == 0) return i;
    return std::string::npos;
  }
};

// A head row, a row span from above, a cell across three columns: the
// column descriptions stand right after the table's event, the head row's
// row and cell descriptions after them.
TEST_F(MarkupTable, ATableThroughTheGenericProtocolMatchesItsTrace) {
  ASSERT_NE(open(), nullptr);
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  columns(3);
  ASSERT_EQ(call(sel::head_start), 0) << log_;
  ASSERT_EQ(call(sel::row_start), 0) << log_;
  ASSERT_EQ(cell("H", {item_i32(attr::heading_cell, 1)}), 0) << log_;
  ASSERT_EQ(cell("Both", {item_i32(attr::heading_cell, 1), item_i32(attr::cell_col_span, 2)}), 0) << log_;
  ASSERT_EQ(call(sel::row_end), 0) << log_;
  ASSERT_EQ(call(sel::head_end), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  ASSERT_EQ(call(sel::row_start), 0) << log_;
  ASSERT_EQ(cell("a", {item_i32(attr::cell_row_span, 2)}), 0) << log_;
  ASSERT_EQ(cell("b"), 0) << log_;
  ASSERT_EQ(cell("c"), 0) << log_;
  ASSERT_EQ(call(sel::row_end), 0) << log_;
  ASSERT_EQ(call(sel::row_start), 0) << log_;
  ASSERT_EQ(cell("d"), 0) << log_;  // column 2: column 1 is covered from above
  ASSERT_EQ(cell("e"), 0) << log_;
  ASSERT_EQ(call(sel::row_end), 0) << log_;
  ASSERT_EQ(call(sel::row_start), 0) << log_;
  ASSERT_EQ(cell("wide", {item_i32(attr::cell_col_span, 3)}), 0) << log_;
  ASSERT_EQ(call(sel::row_end), 0) << log_;
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  expect_golden(text, "table_trace.txt");
  const size_t table = line_of(text, "table start:");
  ASSERT_NE(table, std::string::npos) << text;
  // The head row's descriptions, then the columns', at the reserved place
  // (in the order they were written there).
  EXPECT_EQ(line_of(text, "rowspec start:"), table + 1) << text;
  EXPECT_LT(line_of(text, "colspecs finish:"), line_of(text, "table_head start:")) << text;
  // The row span's one fill (one column covered: one place) stands before
  // "d"; the wide cell's column fills after it. (An empty event writes its
  // line twice: its start and finish lists.)
  EXPECT_EQ(of(text, "rowspanfill").size(), 1u * 2) << text;
  EXPECT_LT(line_of(text, "rowspanfill"), line_of(text, "data start: type=string colstart=2 row=3")) << text;
  EXPECT_EQ(of(text, "colspanfill").size(), 3u * 2) << text;  // "Both" one, "wide" two
  std::vector<std::string> wide;
  for (const std::string& l : of(text, "data"))
    if (l.rfind("data start:", 0) == 0) wide.push_back(l);
  ASSERT_FALSE(wide.empty());
  EXPECT_NE(wide.back().find("colend=3"), std::string::npos) << wide.back();
  EXPECT_NE(wide.back().find("colspan=3"), std::string::npos) << wide.back();
  EXPECT_TRUE(host_step_conditions().empty());
}

// What each kind of table writes of its descriptions.
TEST_F(MarkupTable, DescriptionsByKindOfTable) {
  struct Case {
    const char* what;
    std::vector<AttributeItem> start;
    bool body;
    int32_t stub;
    const char* golden;
  };
  const Case cases[] = {
      {"no reserved place: no descriptions", {item_i32(attr::no_insert_position, 1)}, true, 0, "table_no_specs.txt"},
      {"no body: the descriptions come at the end", {}, false, 0, "table_no_body.txt"},
      {"a stub column splits the column group", {}, true, 1, "table_stub.txt"},
      {"a stacked cell writes no group and no fills", {item_i32(attr::table_kind, 2)}, true, 0, "table_stacked.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(call(sel::table_start, c.start), 0) << log_;
    columns(2, c.stub);
    if (c.body) {
      ASSERT_EQ(call(sel::body_start), 0) << log_;
    }
    ASSERT_EQ(call(sel::row_start), 0) << log_;
    ASSERT_EQ(cell("x", {item_i32(attr::cell_row_span, 2)}), 0) << log_;
    ASSERT_EQ(cell("y"), 0) << log_;
    ASSERT_EQ(call(sel::row_end), 0) << log_;
    ASSERT_EQ(call(sel::row_start), 0) << log_;
    ASSERT_EQ(call(sel::row_end), 0) << log_;
    if (c.body) {
      ASSERT_EQ(call(sel::body_end), 0) << log_;
    }
    ASSERT_EQ(call(sel::table_end), 0) << log_;
    const std::string text = close();
    expect_golden(text, c.golden);
    const bool specs = text.find("colspec") != std::string::npos;
    EXPECT_EQ(specs, c.start.empty() || c.start[0].id == attr::table_kind) << text;
    EXPECT_EQ(text.find("-1"), std::string::npos) << text;
  }
}

// The cell event's value: cleaned, cut, or marked not to wrap.
TEST_F(MarkupTable, TheValueOfACell) {
  ASSERT_NE(open("OUTPUT_TYPE='xml' DEFAULT_EVENT='x' MAP='<' MAPSUB='/&lt;/' NOBREAKSPACE='&nbsp;';"
                 "DEFINE EVENT x; END;"
                 "DEFINE EVENT data; PUT '[' VALUE '|' NO_WRAP ']' NL; END;"),
            nullptr);
  const struct {
    std::string value;
    const char* written;
  } cases[] = {
      {"     ", "[&nbsp;|0]"},  // one blank, cleaned as a special character
      {"-5", "[-5|1]"},
      {"  - 5", "[  - 5|1]"},
      {"1E-5", "[1E-5|1]"},
      {"abcd-5", "[abcd-5|0]"},
      {"5 - 5", "[5 - 5|0]"},
      {"a<b", "[a&lt;b|0]"},
      {"a b", "[a b|0]"},              // a blank is special only with the blank switch
      {"x (*ESC*)", "[x (*ESC*)|0]"},  // nothing after the marker: written as it is
  };
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  ASSERT_EQ(colspec(40), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  for (const auto& c : cases) {
    ASSERT_EQ(call(sel::row_start), 0) << log_;
    ASSERT_EQ(cell(c.value), 0) << log_;
    ASSERT_EQ(call(sel::row_end), 0) << log_;
  }
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const auto written = lines(close());
  ASSERT_EQ(written.size(), std::size(cases));
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], cases[i].written) << cases[i].value;
}

// A value of a megabyte goes through split_string (a blank in a value too
// long for its column) and reaches the cell's event whole, not cut.
TEST_F(MarkupTable, AMegabyteValueIsSplitNotCut) {
  ASSERT_NE(open("OUTPUT_TYPE='xml' DEFAULT_EVENT='x' SPLIT='/'; DEFINE EVENT x; END;"
                 "DEFINE EVENT data; PUT VALUE NL; END;"),
            nullptr);
  const std::string half(size_t{1} << 19, 'x');
  const std::string value = half + " " + half;  // far too long for its column
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  ASSERT_EQ(colspec(40), 0) << log_;
  ASSERT_EQ(call(sel::row_start), 0) << log_;
  ASSERT_EQ(cell(value), 0) << log_;
  ASSERT_EQ(call(sel::row_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  // No split character: split_string cleans the value whole.
  EXPECT_EQ(text.size(), value.size() + 1) << text.substr(0, 80);
  EXPECT_TRUE(text == value + "\n");
}

double missing_with(uint8_t third) { return std::bit_cast<double>(0xFFFF000000000000ull | (uint64_t{third} << 40)); }

TEST(MarkupCellRaw, MissingLettersAndTheKeptText) {
  const struct {
    uint8_t third;
    char letter;
  } cases[] = {{0xFD, 'A'}, {0xE4, 'Z'}, {0xFE, '.'}, {0xFF, '_'}};
  for (const auto& c : cases) {
    const double v = missing_with(c.third);
    EXPECT_EQ(markup_missing_letter(v), c.letter) << int(c.third);
    const CellRaw raw = markup_cell_raw(5, 0, &v, 8);
    EXPECT_EQ(raw.missing, std::string(1, c.letter));
    EXPECT_EQ(raw.rawvalue, "");
    EXPECT_EQ(raw.kept, std::string(reinterpret_cast<const char*>(&v), 8));
  }
  EXPECT_EQ(markup_missing_letter(1.5), 0);
  // Not a double: nothing; no raw value: the usual missing value's letter.
  const double one = 1;
  EXPECT_EQ(markup_cell_raw(2, 0, &one, 8).rawvalue, "");
  EXPECT_EQ(markup_cell_raw(2, 5, &one, 8).rawvalue.size(), 12u);
  EXPECT_EQ(markup_cell_raw(5, 0, nullptr, 0).missing, ".");
  // 2660 holds what the source holds: a width beyond the Base64 text or the
  // raw bytes reads no further.
  const double v = 2.5;
  EXPECT_EQ(markup_cell_raw(5, 0, &v, 8).kept.size(), 8u);
  EXPECT_EQ(markup_cell_raw(5, 0, &v, 64).kept, markup_cell_raw(5, 0, &v, 8).rawvalue);
  const double m = missing_with(0xFD);
  EXPECT_EQ(markup_cell_raw(5, 0, &m, 64).kept.size(), 8u);
  // A shortened double of 4 bytes is widened.
  char four[4];
  std::memcpy(four, reinterpret_cast<const char*>(&v) + 4, 4);  // the high half on this little-endian machine
  EXPECT_EQ(markup_cell_raw(5, 0, four, 4).rawvalue, markup_cell_raw(5, 0, &v, 8).rawvalue);
  EXPECT_EQ(markup_cell_raw(5, 0, four, 4).kept.size(), 4u);
  // Not encoded (no event reads it): no Base64 text, the missing letter and
  // a missing value's bytes as before.
  EXPECT_EQ(markup_cell_raw(5, 0, &v, 8, false).rawvalue, "");
  EXPECT_EQ(markup_cell_raw(5, 0, &v, 8, false).kept, "");
  EXPECT_EQ(markup_cell_raw(5, 0, &m, 8, false).missing, markup_cell_raw(5, 0, &m, 8).missing);
  EXPECT_EQ(markup_cell_raw(5, 0, &m, 8, false).kept, markup_cell_raw(5, 0, &m, 8).kept);
  EXPECT_EQ(markup_cell_raw(5, 0, nullptr, 0, false).missing, ".");
}

// python's base64 and struct read the raw value back as the double.
TEST(MarkupCellRaw, TheBase64TextIsTheBigEndianDouble) {
  if (std::system("python3 -c 'import base64, struct' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  for (double v : {2.5, -1e300, 0.1, 123456789.0}) {
    const std::string text = markup_cell_raw(5, 0, &v, 8).rawvalue;
    ASSERT_EQ(text.size(), 12u);
    const std::string command =
        "python3 -c \"import base64,struct,sys; print(repr(struct.unpack('>d', base64.b64decode(sys.argv[1]))[0]))\" " +
        text;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[64] = {};
    ASSERT_NE(fgets(out, sizeof out, p), nullptr);
    pclose(p);
    EXPECT_EQ(std::strtod(out, nullptr), v) << text << " " << out;
  }
}

// Missing values and raw values reach the cell event.
TEST_F(MarkupTable, ACellTellsItsRawValueAndMissingLetter) {
  ASSERT_NE(open("OUTPUT_TYPE='xml' DEFAULT_EVENT='x'; DEFINE EVENT x; END;"
                 "DEFINE EVENT data; PUT '['; PUT MISSING; PUT '|'; PUT RAWVALUE; PUT ']' NL; END;"),
            nullptr);
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  columns(1);
  ASSERT_EQ(call(sel::row_start), 0) << log_;
  for (uint8_t third : {0xFD, 0xFE, 0xFF}) {
    double m = missing_with(third);
    ASSERT_EQ(cell("", {item_i32(attr::value_type, 5), item_ptr(attr::raw_value, &m), item_i32(attr::raw_length, 8)}),
              0);
  }
  double v = 2.5;
  ASSERT_EQ(cell("2.5", {item_i32(attr::value_type, 5), item_ptr(attr::raw_value, &v), item_i32(attr::raw_length, 8)}),
            0);
  ASSERT_EQ(call(sel::row_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  EXPECT_EQ(close(), "[A|]\n[.|]\n[_|]\n[|QAQAAAAAAAA=]\n");
}

// The raw value, the first column and the row are made only for an event
// that can read them: one a trigger reaches reads them as the cell's own
// event would; one that reads none of them writes as before.
TEST_F(MarkupTable, TextsMadeOnAReadReachTheEventATriggerRuns) {
  struct Case {
    const char* events;
    const char* written;
  };
  const Case cases[] = {
      {"DEFINE EVENT data; START: TRIGGER v; END;"
       "DEFINE EVENT v; PUT '['; PUT COLSTART; PUT '|'; PUT ROW; PUT '|'; PUT RAWVALUE; PUT ']' NL; END;",
       "[1|1|QAQAAAAAAAA=]\n[2|1|]\n"},
      {"DEFINE EVENT data; START: PUT '[' VALUE ']' NL; END;", "[2.5]\n[x]\n"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(open(std::string("OUTPUT_TYPE='xml' DEFAULT_EVENT='x'; DEFINE EVENT x; END;") + c.events), nullptr);
    ASSERT_EQ(call(sel::table_start), 0) << log_;
    columns(2);
    ASSERT_EQ(call(sel::row_start), 0) << log_;
    double v = 2.5;
    ASSERT_EQ(
        cell("2.5", {item_i32(attr::value_type, 5), item_ptr(attr::raw_value, &v), item_i32(attr::raw_length, 8)}),
        0);
    ASSERT_EQ(cell("x"), 0) << log_;
    ASSERT_EQ(call(sel::row_end), 0) << log_;
    ASSERT_EQ(call(sel::table_end), 0) << log_;
    EXPECT_EQ(close(), c.written) << c.events;
  }
}

}  // namespace
