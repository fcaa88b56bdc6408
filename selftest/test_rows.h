// The fixed rows of the data-object cases: three values a row (an int32, a
// 10-character text and a double) held as arrays, as 32-byte row records, or
// through arrays of pointers to either.
#pragma once
#include <array>
#include <cstdint>

constexpr int32_t kRows = 10;
constexpr int32_t kTextWidth = 10;

struct TestRecord {
  int32_t unused;
  int32_t ii;       // offset 4
  double dd;        // offset 8
  char cc[kTextWidth];  // offset 16
  char pad[6];
};
static_assert(sizeof(TestRecord) == 32);
constexpr int32_t kOffsetII = 4;
constexpr int32_t kOffsetDD = 8;
constexpr int32_t kOffsetCC = 16;

// Formats a row's text into exactly `width` characters (no end byte).
void format_text(char* out, int32_t width, const char* format, int32_t row);

struct ArrayRows {
  std::array<int32_t, kRows> ii{};
  std::array<char, kRows * kTextWidth> cc{};
  std::array<double, kRows> dd{};
  std::array<void*, kRows> ii_at{}, cc_at{}, dd_at{};

  // First fill: every row; second fill: the odd rows only.
  void first_fill(double a, const char* text = "Row %d+++++++++++");
  void second_fill(double b, const char* text);
  void point();  // the pointer arrays at the elements
};

struct RecordRows {
  std::array<TestRecord, kRows> rec{};
  std::array<void*, kRows> at{};
  // `base` is 100 (ii + 100, dd + 1000 + a): the second fill adds 100 and uses b.
  void first_fill(int32_t int_base, double a);
  void second_fill(int32_t int_base, double b, const char* text);
  void point();
};
