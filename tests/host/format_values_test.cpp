/*
 * Checks formatting and number reading against tables of exact expected text. A test looks up a
 * format's handle by name, fills a FormatRequest and passes both to xffmt, or passes the request
 * alone to zfmt, where the decimals field holds a form code instead. Numeric cases share one
 * helper that makes the request and returns status and text together, so padding, stars and status
 * are all compared. Other tests cover splitting a format description, the layout of handles,
 * character and hexadecimal output, and xfxin, which goes from text back to a number. Output
 * buffers are mostly prefilled with '#' to expose stray writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "host/formats/format_names.h"
#include "host/formats/format_values.h"

namespace {

// The expectation doesn't stop the test: a failed lookup is reported with the name, and the caller
// goes on with whatever handle was left, which is -1 when the name is not found.
int64_t handle_of(const char* name) {
  int64_t h = -1;
  EXPECT_EQ(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kFormatLookup, nullptr, &h), 0) << name;
  return h;
}

struct Field {
  Status status;
  std::string text;
};

// Formats one number into a 32-byte field inside a 40-byte array. With a null format the request
// goes to zfmt and decimals is read as a form code, so 99 there is not a count of decimals. The
// returned text is the first r.written bytes, leading blanks included, which is why the tables
// spell out the padding.
Field number(const char* format, double value, int32_t width, int32_t decimals, int32_t flags = 0) {
  char out[40];
  // The fill must come before the call: the check on out[32] proves something only if that byte
  // held a known mark beforehand.
  std::memset(out, '#', sizeof out);
  FormatRequest r;
  r.width = width;
  r.decimals = decimals;
  r.value = &value;
  r.out = out;
  r.out_length = 32;
  r.flags = flags;
  Status s = format ? xffmt(handle_of(format), &r) : zfmt(&r);
  EXPECT_EQ(out[32], '#');  // nothing past the field's buffer
  return {s, std::string(out, static_cast<size_t>(r.written))};
}

TEST(FormatNames, SplitsDescriptions) {
  // Digits straight before the point are the width and the rest is the name, so A1B2. splits into
  // A1B and width 2. A part that is absent comes back as -1, and so do both numbers when the
  // description is refused.
  struct Case {
    const char* text;
    Status status;
    const char* name;
    int32_t width, decimals;
  } cases[] = {
      {"COMMA12.2", 0, "COMMA", 12, 2},
      {"BEST12.", 0, "BEST", 12, -1},
      {"$CHAR8.  ", 0, "$CHAR", 8, -1},
      {"$8.", 0, "$", 8, -1},
      {"12.3", 0, "", 12, 3},
      {"F.", 0, "F", -1, -1},
      {"A1B2.", 0, "A1B", 2, -1},
      {"COMMA12", fmtst::bad_spec, "", -1, -1},
      {"9ABC.", fmtst::bad_spec, "", -1, -1},
      {"F123456.", fmtst::bad_spec, "", -1, -1},
      {"F8.2x", fmtst::bad_spec, "", -1, -1},
      {"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABC.", fmtst::bad_spec, "", -1, -1},
  };
  for (const auto& c : cases) {
    char name[32];
    // Both start at 0, a value no row expects, so a split that left them unwritten would fail even
    // in the rows that expect -1.
    int32_t w = 0, d = 0;
    EXPECT_EQ(zspltfm(c.text, static_cast<int32_t>(std::strlen(c.text)), name, &w, &d), c.status) << c.text;
    // The name comes back blank-padded to 32 bytes without a terminator, so the expected name is
    // padded to match; a refused description must give 32 blanks.
    std::string padded(c.name);
    padded.resize(32, ' ');
    EXPECT_EQ(std::string(name, 32), padded) << c.text;
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(d, c.decimals) << c.text;
  }
}

TEST(FormatNames, LooksUpAndShowsFormats) {
  int16_t info[fmtinfo::kCount];
  int64_t h = 0;
  // Lower case and trailing blanks in the name are accepted; the handle still shows as COMMA.
  ASSERT_EQ(xfrname(nullptr, "comma  ", 7, kFormatLookup, info, &h), 0);
  EXPECT_EQ(info[2], 6);  // default width: third int16
  EXPECT_EQ(info[6], 0);  // default decimals: seventh int16
  // Handles are multiples of 100, which leaves the last two digits free for decimals. Adding 2 to
  // the handle therefore still names the same format.
  EXPECT_EQ(h % 100, 0);
  EXPECT_EQ(std::string(xfrshow(nullptr, h), 32), "COMMA" + std::string(27, ' '));
  EXPECT_EQ(std::string(xfrshow(nullptr, h + 2), 5), "COMMA");  // decimals carried in the handle

  ASSERT_EQ(xfrname(nullptr, "PVALUE", 6, kFormatLookup, info, &h), 0);
  EXPECT_EQ(info[6], 4);
  EXPECT_EQ(xfrname(nullptr, " ", 1, kFormatLookup, nullptr, &h), 0);  // a blank name is w.d
  EXPECT_EQ(std::string(xfrshow(nullptr, h), 1), "F");

  EXPECT_EQ(xfrname(nullptr, "NOSUCH", 6, kFormatLookup, info, &h), fmtst::not_found);
  // h still held the handle of F from the lookup above, so -1 shows that a failed lookup
  // overwrites it.
  EXPECT_EQ(h, -1);
  EXPECT_EQ(xfrname(nullptr, "BEST", 4, 85, nullptr, &h), fmtst::not_found);  // no host functions
  EXPECT_EQ(xfrshow(nullptr, 0), nullptr);
  EXPECT_EQ(xfrshow(nullptr, 12345), nullptr);
  EXPECT_EQ(xfrshow(nullptr, -100), nullptr);
}

// The date rows check each other. 2081248331 seconds is 24088 days of 86400 seconds plus 45131
// seconds, and those two numbers reappear in the DATE and TIME rows as 13DEC2025 and 12:32:11. A
// narrower width drops parts instead of failing: DATETIME at 9 keeps the date, DATE at 7 a
// two-digit year, and DATE at 5 no year.
TEST(FormatValues, NumericFormats) {
  // A value too wide for its field gives stars and no_fit, but with the fit flag decimals are
  // given up first: 12345.6 with two decimals needs eight places, so width 6 yields 12346. HEX
  // keeps as many low digits of a negative number as the width holds, so -1 at width 4 is FFFF,
  // while 65536 needs five digits and is refused. A negative value that rounds to zero loses its
  // sign.
  struct Case {
    const char* format;  // null: zfmt with the code in decimals
    double value;
    int32_t width, decimals, flags;
    Status status;
    const char* text;
  } cases[] = {
      {"F", 3.14159, 8, 2, 0, 0, "    3.14"},
      {"F", -0.001, 6, 2, 0, 0, "  0.00"},
      {"F", 12345.6, 4, 1, 0, fmtst::no_fit, "****"},
      {"F", 12345.6, 6, 2, fmtreq::fit, 0, " 12346"},
      {"F", 12345.6, 5, 2, fmtreq::fit, 0, "12346"},
      {"BEST", 1234.5678, 12, -1, 0, 0, "   1234.5678"},
      {"BEST", 1e-20, 8, -1, 0, 0, "   1E-20"},
      {"BEST", 42, 5, -1, 0, 0, "   42"},
      {"BEST", 123456789, 6, -1, 0, 0, " 1E+08"},
      {"BEST", 123456, 5, -1, 0, 0, "1E+05"},
      {"E", 1234.5, 12, 2, 0, 0, "    1.23E+03"},
      {"COMMA", 1234567.891, 12, 2, 0, 0, "1,234,567.89"},
      {"COMMA", -1234, 8, 0, 0, 0, "  -1,234"},
      {"DOLLAR", 1234.5, 10, 2, 0, 0, " $1,234.50"},
      {"PERCENT", 0.125, 8, 1, 0, 0, "   12.5%"},
      {"Z", 42, 5, 0, 0, 0, "00042"},
      {"Z", -4.5, 6, 1, 0, 0, "-004.5"},
      {"HEX", 255, 4, 0, 0, 0, "00FF"},
      {"HEX", -1, 4, 0, 0, 0, "FFFF"},
      {"HEX", 65536, 4, 0, 0, fmtst::no_fit, "****"},
      {"PVALUE", 0.00001, 6, 4, 0, 0, "<.0001"},
      {"PVALUE", 0.0312, 6, 4, 0, 0, "0.0312"},
      // host date-times count seconds from 1 January 1960
      {"DATETIME", 2081248331, 18, 0, 0, 0, "13DEC2025:12:32:11"},
      {"DATETIME", -86400, 9, 0, 0, 0, "31DEC1959"},
      {"MDYAMPM", 2081248331, 19, 0, 0, 0, "12/13/2025 12:32 PM"},
      {"MDYAMPM", 0, 19, 0, 0, 0, "01/01/1960 12:00 AM"},
      {"MDYAMPM", 2081248331, 8, 0, 0, 0, "12/13/25"},
      // DATE counts days from 1 January 1960, TIME seconds (hours are not wrapped)
      {"DATE", 24088, 9, 0, 0, 0, "13DEC2025"},
      {"DATE", 24088, 7, 0, 0, 0, "13DEC25"},
      {"DATE", -1, 5, 0, 0, 0, "31DEC"},
      {"TIME", 45131, 8, 0, 0, 0, "12:32:11"},
      {"TIME", 45131, 5, 0, 0, 0, "12:32"},
      {"TIME", 90061, 8, 0, 0, 0, "25:01:01"},
      // ROMAN: the whole part in upper-case numerals; WORDS: lower-case English
      {"ROMAN", 2, 6, 0, 0, 0, "    II"},
      {"ROMAN", 7.9, 6, 0, 0, 0, "   VII"},
      {"ROMAN", 1994, 8, 0, 0, 0, " MCMXCIV"},
      {"ROMAN", 23999, 32, 0, 0, 0, "   MMMMMMMMMMMMMMMMMMMMMMMCMXCIX"},
      {"ROMAN", 32767, 6, 0, 0, fmtst::no_fit, "******"},
      {"ROMAN", 0, 6, 0, 0, fmtst::no_fit, "******"},
      {"WORDS", 12, 12, 0, 0, 0, "      twelve"},
      {"WORDS", 0, 5, 0, 0, 0, " zero"},
      {"WORDS", -2.5, 32, 0, 0, 0, "  minus two and fifty hundredths"},
      {"WORDS", 2001000, 32, 0, 0, 0, "        two million one thousand"},
      {"WORDS", 21.01, 28, 0, 0, 0, "twenty-one and one hundredth"},
      {"WORDS", 12, 5, 0, 0, fmtst::no_fit, "*****"},
      {"SIZEKMG", 20, 8, 0, 0, 0, "     20B"},
      {"SIZEKMG", 1536, 8, 1, 0, 0, "   1.5KB"},
      {"SIZEKMG", 5.5 * 1024 * 1024 * 1024, 8, 0, 0, 0, "     6GB"},
      {nullptr, 2.5, 6, 2, 0, 0, "  2.50"},
      {nullptr, 2.5, 6, 99, 0, 0, "   2.5"},
      {nullptr, 1234.5, 10, -2, 0, 0, "  1.23E+03"},
      {nullptr, 1234.5, 9, 72, 0, 0, " 1,234.50"},
      {nullptr, 2.5, 6, 83, 0, 0, "   2.5"},
      {nullptr, 123456, 3, 0, 0, fmtst::no_fit, "***"},
  };
  for (const auto& c : cases) {
    Field f = number(c.format, c.value, c.width, c.decimals, c.flags);
    EXPECT_EQ(f.status, c.status) << (c.format ? c.format : "zfmt") << " " << c.value;
    EXPECT_EQ(f.text, c.text) << (c.format ? c.format : "zfmt") << " " << c.value;
  }
}

// The best form at the widths where it changes shape: the whole number, the
// decimals the width leaves (with the carry of 9.995 and 9.9999999999999), the
// exponent form, no room at all; the sign takes a place; NaN never fits.
TEST(FormatValues, BestFormAcrossWidths) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The expected 9.99 for 9.995 at width 5 matches counting the whole part as 10, its rounded
  // value: two digits and the point leave two places for decimals. Width 6 leaves three, and the
  // full value appears.
  struct Case {
    double value;
    int32_t width;
    const char* text;  // all stars: does not fit
  } cases[] = {
      {9.995, 1, "*"},           {9.995, 2, "10"},          {9.995, 5, " 9.99"},       {9.995, 6, " 9.995"},
      {0.5, 2, "**"},            {0.5, 3, "0.5"},           {-0.5, 3, "***"},          {-0.5, 4, "-0.5"},
      {-0.0, 1, "0"},            {2.0 / 3, 1, "1"},         {2.0 / 3, 12, "0.6666666667"},
      {2.0 / 3, 32, "                0.66666666666667"},    {-2.0 / 3, 3, " -1"},      {-2.0 / 3, 12, "-0.666666667"},
      {9.9999999999999, 12, "          10"},                {9.9999999999999, 16, " 9.9999999999999"},
      {1e15, 12, "       1E+15"},                           {1e15, 16, "1000000000000000"},
      {-1e15, 5, "*****"},       {-1e15, 6, "-1E+15"},      {1e15 + 2, 16, "1000000000000002"},
      {1e20, 16, "           1E+20"},                       {1e20, 32, "           100000000000000000000"},
      {0.000123456, 5, "1E-04"}, {0.000123456, 6, "0.0001"}, {-0.000123456, 8, "-0.00012"},
      {123456789.125, 8, "1.23E+08"},                       {123456789.125, 12, "123456789.12"},
      {123456789.125, 16, "   123456789.125"},              {1e-10, 8, "   1E-10"},   {1e-10, 12, "0.0000000001"},
      {5e-324, 5, "*****"},      {5e-324, 8, "4.9E-324"},   {nan, 3, "***"},           {nan, 32, "********************************"},
  };
  for (const auto& c : cases) {
    // Every row asks for the fit flag and gives no decimals (-1), so the width alone decides the
    // shape.
    const Field f = number("BEST", c.value, c.width, -1, fmtreq::fit);
    EXPECT_EQ(f.text, c.text) << c.value << " width " << c.width;
    // The status is derived from the expected shape: a field of nothing but stars must come with
    // no_fit, any other text with 0.
    EXPECT_EQ(f.status, f.text.find_first_not_of('*') == std::string::npos ? fmtst::no_fit : 0) << c.value;
  }
}

// A form code of 100 or more is a handle plus decimals: comma + 1 means COMMA with one decimal.
// zfmtw returns the width widened for the commas a code adds, so 1,234,567 turns 8 into 10 under
// code 72 and stays 8 under code 2.
TEST(FormatValues, CodesOfOneHundredOrMoreCarryAFormat) {
  const int64_t comma = handle_of("COMMA");
  Field f = number(nullptr, 1234.5, 9, static_cast<int32_t>(comma + 1));
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.text, "  1,234.5");
  EXPECT_EQ(zfmtw(1234567.0, 8, 72), 10);  // two commas
  EXPECT_EQ(zfmtw(1234567.0, 8, 2), 8);
}

TEST(FormatValues, MissingValuesAndBadRequests) {
  EXPECT_EQ(number("COMMA", host_missing_value('.'), 6, 0).text, "     .");
  EXPECT_EQ(number(nullptr, host_missing_value('B'), 3, 99).text, "  B");
  EXPECT_EQ(host_missing_char(host_missing_value('Z')), 'Z');
  EXPECT_EQ(host_missing_char(1.0), 0);

  double v = 1;
  char out[8];
  // One request is reused and changed step by step, so the order matters: each check relies on the
  // fields set before it, and out is cleared last because no later call could write a field.
  FormatRequest r;
  r.value = &v;
  r.out = out;
  r.out_length = 8;
  r.width = 20;
  EXPECT_EQ(xffmt(handle_of("F"), &r), fmtst::bad_width);  // wider than the buffer
  r.width = 8;
  EXPECT_EQ(xffmt(handle_of("$CHAR"), &r), 0);  // eight bytes of text
  // A length marks the value as text, which the numeric format F refuses. Numeric requests leave
  // value_length at its default, as the number helper does.
  r.value_length = 3;
  EXPECT_EQ(xffmt(handle_of("F"), &r), fmtst::wrong_value);
  EXPECT_EQ(xffmt(12345, &r), fmtst::bad_handle);
  r.out = nullptr;
  EXPECT_EQ(zfmt(&r), fmtst::bad_request);
}

// Text is left-justified, cut at the width and padded with blanks up to it: AB is the bytes 41 and
// 42, so $HEX at width 6 gives 4142 and two blanks.
TEST(FormatValues, CharacterFormats) {
  struct Case {
    const char* format;
    const char* text;
    int32_t width;
    const char* result;
  } cases[] = {
      {"$", "abc", 5, "abc  "},
      {"$CHAR", "abcdef", 4, "abcd"},
      {"$UPCASE", "abc", 3, "ABC"},
      {"$HEX", "AB", 6, "4142  "},
  };
  for (const auto& c : cases) {
    char out[24];
    std::memset(out, '#', sizeof out);
    FormatRequest r;
    r.width = c.width;
    r.value = c.text;
    r.value_length = static_cast<int32_t>(std::strlen(c.text));
    r.out = out;
    // The buffer is declared as 16 of the 24 bytes, so the comparison covers both the unused part
    // of the buffer and the bytes beyond it.
    r.out_length = 16;
    ASSERT_EQ(xffmt(handle_of(c.format), &r), 0) << c.format;
    // The whole buffer: the field, then the bytes it must not touch.
    EXPECT_EQ(std::string(out, sizeof out), c.result + std::string(sizeof out - std::strlen(c.result), '#'))
        << c.format;
  }
}

// Each byte takes two digits and the return value counts the characters written. Room for 5
// therefore holds two bytes and returns 4, leaving the fifth place untouched; a null source writes
// nothing and returns 0.
TEST(FormatValues, HexadecimalText) {
  const unsigned char bytes[] = {0x0A, 0xFF, 0x10};
  char out[12];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(wzfmhc(bytes, 3, out, 8), 6);
  EXPECT_EQ(std::string(out, sizeof out), "0AFF10######");
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(wzfmhc(bytes, 3, out, 5), 4);  // whole pairs only
  EXPECT_EQ(std::string(out, sizeof out), "0AFF########");
  EXPECT_EQ(wzfmhc(nullptr, 3, out, 8), 0);
}

TEST(FormatValues, ReadsNumbers) {
  struct Case {
    const char* text;
    Status status;
    double value;  // NAN: the missing value
  } cases[] = {
      {" 12.5 ", 0, 12.5}, {"-3", 0, -3},    {"1e3", 0, 1000}, {".5", 0, 0.5},
      {"", 0, NAN},        {"  ", 0, NAN},   {".", 0, NAN},    {"12a", fmtst::not_a_number, NAN},
      {"inf", fmtst::not_a_number, NAN},     {"1e", fmtst::not_a_number, NAN},
  };
  for (const auto& c : cases) {
    // Starting from 0 shows that the missing value is really stored, for blank text and also for
    // text refused as not_a_number.
    double v = 0;
    EXPECT_EQ(xfxin(c.text, static_cast<int32_t>(std::strlen(c.text)), 0, 0, &v), c.status) << c.text;
    // NaN never compares equal, even to itself, so these rows check which missing value came back
    // instead of comparing numbers.
    if (std::isnan(c.value))
      EXPECT_EQ(host_missing_char(v), '.') << c.text;
    else
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  double v = 0;
  // A point followed by a letter reads as that letter's missing value, with lower case folded to
  // upper.
  EXPECT_EQ(xfxin(".a", 2, 0, 0, &v), 0);
  EXPECT_EQ(host_missing_char(v), 'A');
}

}  // namespace
