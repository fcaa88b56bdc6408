// How a table cell's value is made ready, the rule the markup and HTML cells
// share: the minus sign of a negative number, and the bytes that send the
// value through the document's split_string.
#include "destinations/generic/include/text/cell_clean.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "destinations/generic/include/text/document.h"

namespace {

TEST(CellClean, TheSignOfANegativeNumber) {
  const struct {
    const char* value;
    bool negative;
  } cases[] = {
      {"-5", true},     {"  - 5", true},  {"1E-5", true},   {"ab-5", true},    {"ab -5", false},
      {"abcd-5", false}, {"5 - 5", false}, {"ab x-5", true}, {"-", false},      {"- x", false},
      {"", false},      {"abcde-5", false}, {"    -  7", true},
  };
  for (const auto& c : cases) EXPECT_EQ(genio_cell_negative(c.value), c.negative) << '"' << c.value << '"';
}

TEST(CellClean, WhatSendsAValueThroughSplitString) {
  auto d = std::make_unique<GenioDocData>();
  d->map[static_cast<uint8_t>('<')] = 1;
  d->map[static_cast<uint8_t>(' ')] = 1;
  d->wrap_multiplier = 1;
  const CellSplitRule plain{'|', 0, false, false, '~'};
  const std::string with_nul("a\0b", 3);
  const std::string megabyte(size_t{1} << 20, 'x');
  const struct {
    std::string value;
    CellSplitRule rule;
    bool splits;
  } cases[] = {
      {"plain text", plain, false},
      {"a|b", plain, true},
      {with_nul, plain, true},
      {megabyte + '\0', plain, true},
      {megabyte, plain, false},
      {"50%", plain, false},
      {"50%", {'|', 0, true, false, '~'}, true},
      {"ends in ~", plain, true},
      {"ends in \x03", plain, true},
      {"ends in (*ESC*)", plain, false},
      {"(*ESC*)x", plain, true},
      {"a<b", plain, true},
      {"a b", {'|', 0, false, true, '~'}, true},
      {"a b c d e", {'|', 4, false, false, '~'}, true},
      {"a b", {'|', 4, false, false, '~'}, false},
      {"ab", {0x20000, 0, false, false, '~'}, true},
      // A data value: byte 3 and '%' are text; the session escape still acts.
      {"50% \x03n", {'|', 0, true, false, '~', true}, false},
      {"50% ~n", {'|', 0, true, false, '~', true}, true},
      {"a<b\x03", {'|', 0, true, false, '~', true}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(genio_cell_splits(d.get(), c.value, c.rule), c.splits) << c.value.substr(0, 20);
}

}  // namespace
