// Reads a whole data set back with the host's reader, for tests of what was
// written: the variables' names and every observation as texts (numbers as
// "%g", a missing value as "."; characters as stored, blanks kept).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/datasets.h"
#include "host/formats/format_values.h"

namespace testing_support {

// Each row has one text per variable, in the order of `names`, so rows[i][j] belongs to names[j].
struct DataSetContents {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

inline std::string data_set_cell(const VariableDescriptor& d, const std::vector<char>& slot) {
  if (d.type == ds_type::character) return std::string(slot.data(), slot.size());
  // The slot is a plain char buffer, so the eight bytes are copied out rather than read through a
  // cast pointer.
  double v;
  std::memcpy(&v, slot.data(), sizeof v);
  if (host_missing_char(v)) return ".";
  char text[32];
  // "%g" keeps six significant digits: 1234567 becomes "1.23457e+06", so smaller differences do
  // not show in the text.
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

inline DataSetContents read_data_set(std::string_view library, std::string_view member) {
  DataSetContents out;
  MemberDescriptor m{};
  EXPECT_EQ(host_member_descriptor(library, member, "DATA", &m), 0) << member;
  DsHandle ds = 0, reader = 0;
  if (xoopen(&ds, &m, ds_open::input) != 0) {
    ADD_FAILURE() << member << " cannot be read";
    return out;
  }
  DataSetInfo info;
  EXPECT_EQ(xoinfo(ds, ds_info::variables, &info), 0);
  const auto n = static_cast<size_t>(info.value);
  std::vector<VariableDescriptor> d(n);
  // Both vectors get their full size before any slot is bound, since the reader keeps writing to
  // the slot addresses and a reallocation would leave them dangling.
  std::vector<std::vector<char>> slots(n);
  EXPECT_EQ(xvgeti(ds, static_cast<int32_t>(n), 0, &reader), 0);
  for (size_t i = 0; i < n; ++i) {
    // Variables are numbered from 1, the vectors from 0.
    EXPECT_EQ(xvname(ds, static_cast<int32_t>(i) + 1, &d[i]), 0);
    out.names.emplace_back(d[i].name, static_cast<size_t>(d[i].name_length));
    // A numeric slot is always 8 bytes, whatever length the descriptor gives, because
    // data_set_cell reads a whole double from it.
    slots[i].resize(d[i].type == ds_type::numeric ? 8 : static_cast<size_t>(d[i].length));
    EXPECT_EQ(xvgetd(reader, &d[i], 0, slots[i].data(), size32(slots[i].size())), 0);
  }
  EXPECT_EQ(xvgete(reader), 0);
  while (xoget(ds) == 0) {
    // Refills the same slots for every observation, so the cells are turned into strings before
    // the next xoget.
    EXPECT_EQ(xyvget(reader, 0), 0);
    std::vector<std::string> row;
    for (size_t i = 0; i < n; ++i) row.push_back(data_set_cell(d[i], slots[i]));
    out.rows.push_back(row);
  }
  // The reader is released before the data set it was made from is closed.
  EXPECT_EQ(xvgett(reader), 0);
  EXPECT_EQ(xoclose(ds, 0), 0);
  return out;
}

}  // namespace testing_support
