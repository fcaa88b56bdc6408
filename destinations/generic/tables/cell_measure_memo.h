// What the widths pass measured for the short plain texts of a table's
// columns. A column repeats the same few texts (a city, a category) and texts
// of the same shape (numbers formatted to one width), and measuring a cell
// costs far more than comparing its text with the last few of its column, so
// the widths pass remembers, per column, what the last texts measured: the
// lines' block and the parts before and after a decimal point.
//
// A remembered measure is taken only for the same text in the same
// conditions (the font's width table, its height, the scales, the indent, the
// cell's margins and justification), all compared by value: the answer is
// the one measuring would give. Where the font's digits measure alike, every
// digit is compared as "0", so that 1234.56 finds what 9876.54 measured.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/engine/line_records.h"

// A remembered measure.
struct MeasuredPlain {
  LineBox box{};             // the lines' block, as the widths pass measured it
  bool decimals = false;     // the parts around the decimal point are known
  int32_t before = 0, after = 0;
};

class CellMeasureMemo {
 public:
  static constexpr size_t kLongest = 40;   // longer texts are measured each time
  static constexpr size_t kConditions = 12;
  static constexpr size_t kColumns = 16;   // columns beyond share the places of those before
  static constexpr size_t kWays = 2;       // texts remembered per column
  using Conditions = std::array<int64_t, kConditions>;

  // A text in its conditions, as it is compared.
  struct Key {
    Conditions conditions{};
    uint32_t length = 0;
    std::array<char, kLongest> shape{};
    bool operator==(const Key& o) const;
  };

  // The key of `text`; false when it is too long to be remembered.
  static bool make_key(const Conditions& conditions, std::string_view text, bool digits_alike, Key* key);
  // What the text measured in its column, or null when it is not remembered.
  MeasuredPlain* find(const Key& key, int32_t column);
  // A fresh entry for the key (the column's oldest gives way).
  MeasuredPlain& keep(const Key& key, int32_t column);
  // Off, nothing is found (what measuring does without it, for comparison).
  void enable(bool on) { enabled_ = on; }
  // How many measures were found.
  int64_t found() const { return found_; }

 private:
  struct Entry {
    bool used = false;
    Key key;
    MeasuredPlain value;
  };
  std::array<std::array<Entry, kWays>, kColumns> entries_{};
  std::array<uint8_t, kColumns> next_{};  // the way replaced next, by column
  bool enabled_ = true;
  int64_t found_ = 0;
};

// The calling thread's memo (documents measure on their own threads).
CellMeasureMemo& cell_measure_memo();
